# Dense linear algebra against Eigen and LAPACK from OpenBLAS (the optimised build users'
# machines run, not the reference one): the SVD and least squares (linalg_bench), the blocked
# matrix kernels (blocked_kernels_bench), square solves, large SVDs, pseudo-inverses and ranks
# (decompositions_bench), and the vector kernels against plain loops and Eigen
# (vector_kernels_bench). The peers are linked into these benchmarks only, never into the
# program. The matrix benchmarks are compiled with AVX, the instruction set of the program's
# own kernels.
find_package(Eigen3 3.3 NO_MODULE QUIET)
find_library(MOLTRAVE_OPENBLAS NAMES openblas
             PATHS /usr/lib/x86_64-linux-gnu/openblas-pthread NO_DEFAULT_PATH)
if(NOT MOLTRAVE_OPENBLAS)
  find_library(MOLTRAVE_OPENBLAS NAMES openblas)
endif()
if(Eigen3_FOUND AND MOLTRAVE_OPENBLAS)
  foreach(name linalg_bench blocked_kernels_bench decompositions_bench)
    moltrave_benchmark(${name} SOURCES ${CMAKE_SOURCE_DIR}/bench/${name}.cc
                       DEPS foundation Eigen3::Eigen ${MOLTRAVE_OPENBLAS})
    if(TARGET ${name})
      target_compile_options(${name} PRIVATE -mavx)
    endif()
  endforeach()
endif()
if(Eigen3_FOUND AND TARGET solver_kernels)
  moltrave_benchmark(vector_kernels_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/vector_kernels_bench.cc
                     DEPS solver_kernels foundation Eigen3::Eigen)
endif()
