# The bundle adjustment on synthetic solves against Ceres Solver (Debian's libceres-dev, linked
# into this benchmark only), and the bundle step benchmark.
if(TARGET solver_bundle_test_support)
  moltrave_benchmark(bundle_step_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/bundle_step_bench.cc
                     DEPS solver_bundle)
  find_package(Ceres QUIET)
  if(Ceres_FOUND)
    moltrave_benchmark(bundle_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/bundle_bench.cc
                       DEPS solver_bundle_test_support Ceres::ceres)
  endif()
endif()
