# Dense linear algebra (SVD, least squares, blocked matrix kernels) against Eigen and LAPACK.
# Both peers are linked into this benchmark only, never into the program. The benchmark file
# is compiled with AVX, the instruction set of the program's own kernels.
find_package(Eigen3 3.3 NO_MODULE QUIET)
find_package(LAPACK QUIET)
if(Eigen3_FOUND AND LAPACK_FOUND)
  moltrave_benchmark(linalg_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/linalg_bench.cc
                     DEPS foundation Eigen3::Eigen ${LAPACK_LIBRARIES})
  if(TARGET linalg_bench)
    target_compile_options(linalg_bench PRIVATE -mavx)
  endif()
endif()
