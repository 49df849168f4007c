# Thread pool, parallel-for and work queue. OpenMP's "parallel for" on the same loop bodies is
# the yardstick; it is linked into this benchmark only, never into the program.
moltrave_benchmark(thread_pool_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/thread_pool_bench.cc
                   DEPS foundation)
if(TARGET thread_pool_bench)
  find_package(OpenMP COMPONENTS CXX)
  if(OpenMP_CXX_FOUND)
    target_link_libraries(thread_pool_bench PRIVATE OpenMP::OpenMP_CXX)
  endif()
endif()
