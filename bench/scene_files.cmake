# Scene files: loading and saving a large scene through the document (upgrade passes, file
# references, save-time state, caches) against the container's own read and write of the same
# tree, which is the limit.
if(TARGET scene_files)
  moltrave_benchmark(scene_files_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/scene_files_bench.cc
                     DEPS scene_files)
endif()
