# Declarations of the portable core: libraries, GoogleTest programs and benchmarks.
#
#   moltrave_core_library(<name> SOURCES <files...> [DEPS <targets...>])
#   moltrave_core_test(<name> SOURCES <files...> [DEPS <targets...>] [LABELS <labels...>])
#   moltrave_benchmark(<name> SOURCES <files...> [DEPS <targets...>])
#   moltrave_fuzz_target(<name> SOURCES <files...> [DEPS <targets...>])
#
# Every target sees the checkout root as its include root, so headers are included as
# "foundation/string_buf.h".

configure_file(${CMAKE_CURRENT_LIST_DIR}/ccache-launch.sh ${CMAKE_BINARY_DIR}/tools/ccache-launch.sh
               COPYONLY)
set(MOLTRAVE_LAUNCHER env MOLTRAVE_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    ${CMAKE_BINARY_DIR}/tools/ccache-launch.sh)
set(CMAKE_C_COMPILER_LAUNCHER ${MOLTRAVE_LAUNCHER})
set(CMAKE_CXX_COMPILER_LAUNCHER ${MOLTRAVE_LAUNCHER})

# Results must not depend on whether the compiler fused a multiply and an add.
add_compile_options(-ffp-contract=off -fno-strict-aliasing)
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-sign-compare -Wno-missing-field-initializers)

set(MOLTRAVE_SANITIZE "" CACHE STRING "Sanitizer build: thread, address or empty")
if(MOLTRAVE_SANITIZE)
  add_compile_options(-fsanitize=${MOLTRAVE_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${MOLTRAVE_SANITIZE})
endif()

function(moltrave_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

function(moltrave_core_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT MOLTRAVE_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES LABELS "core;${ARG_LABELS}" TIMEOUT 300)
endfunction()

function(moltrave_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT MOLTRAVE_BENCH)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# A libFuzzer program, built only with MOLTRAVE_FUZZ (scripts/checks/fuzz.sh runs every one).
function(moltrave_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT MOLTRAVE_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
