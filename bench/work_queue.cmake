# Work queue against oneTBB's concurrent queue served by plain threads. oneTBB is linked into
# this benchmark only, never into the program.
find_package(TBB QUIET)
if(TBB_FOUND)
  moltrave_benchmark(work_queue_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/work_queue_bench.cc
                     DEPS foundation TBB::tbb)
endif()
