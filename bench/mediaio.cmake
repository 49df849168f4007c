# Still-image decoding: a 4K frame per format through our reader against the library's own
# decode of the same file into plain memory (the limit our reader can reach).
moltrave_benchmark(still_decode_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/still_decode_bench.cc
                   DEPS mediaio)
