# Tree file container: writing and reading a large scene file against zlib's own gzip file
# functions on the same bytes, with the peak memory of reading.
if(TARGET scene)
  moltrave_benchmark(tree_file_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/tree_file_bench.cc
                     DEPS scene)
endif()
