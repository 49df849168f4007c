# Colour LUT application on a 4K 16-bit frame against a plain per-channel table lookup of the
# same frame (the limit); the BAFF disk cache's frame reads against plain reads of the same
# bytes.
moltrave_benchmark(lut_apply_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/lut_apply_bench.cc
                   DEPS mediaio_luts)
moltrave_benchmark(baff_read_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/baff_read_bench.cc
                   DEPS mediaio_baff)
