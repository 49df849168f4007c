# The single-precision kernels against their scalar twins (the plain loops, built for the
# baseline instruction set as the rest of the program).
moltrave_benchmark(float_kernels_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/float_kernels_bench.cc
                   DEPS solver_kernels foundation)
