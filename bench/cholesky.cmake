# Cholesky solves of the bundle's reduced systems against Eigen's LLT and LAPACK's dpotrf from
# OpenBLAS, linked into this benchmark only, never into the program. The file is compiled with
# AVX, the instruction set of the program's kernels; Eigen runs its products on OpenMP threads.
find_package(Eigen3 3.3 NO_MODULE QUIET)
find_library(MOLTRAVE_OPENBLAS NAMES openblas
             PATHS /usr/lib/x86_64-linux-gnu/openblas-pthread NO_DEFAULT_PATH)
if(NOT MOLTRAVE_OPENBLAS)
  find_library(MOLTRAVE_OPENBLAS NAMES openblas)
endif()
find_package(OpenMP COMPONENTS CXX)
if(Eigen3_FOUND AND MOLTRAVE_OPENBLAS AND OpenMP_CXX_FOUND)
  moltrave_benchmark(cholesky_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/cholesky_bench.cc
                     DEPS solver Eigen3::Eigen ${MOLTRAVE_OPENBLAS} OpenMP::OpenMP_CXX)
  if(TARGET cholesky_bench)
    target_compile_options(cholesky_bench PRIVATE -mavx)
  endif()
endif()
