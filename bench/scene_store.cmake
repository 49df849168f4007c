# Scene store: the reads every subsystem makes (copies and direct pointers) and the cost of
# recording changes, including a long continued operation.
if(TARGET scene)
  moltrave_benchmark(scene_store_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/scene_store_bench.cc
                     DEPS scene)
endif()
