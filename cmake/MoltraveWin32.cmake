# Declarations of Win32 code, compiled and linked with wineg++ (Winelib) and run on Wine.
#
#   moltrave_win32_library(<name> SOURCES <files...> [DEPS <targets...>])
#   moltrave_win32_program(<name> SOURCES <files...> [RESOURCES <.rc files>] [DEPS <targets...>]
#                          [CONSOLE])
#   moltrave_win32_test(<name> SOURCES <files...> [RESOURCES <.rc files>] [DEPS <targets...>])
#
# Every program embeds the UTF-8 active-code-page manifest. A program's ELF image goes to
# <build>/winelib/<name>.exe.so and a PE stub of the same name to <build>/winebin/<name>.exe,
# so that one Win32 program can start another with CreateProcess. Run them with
# cmake/wine-run.sh, which sets up the private Wine prefix of the build tree.

# Debian's wine64-tools keeps the tools in /usr/lib/wine; the wine package adds them to PATH.
function(_moltrave_find_wine_tool var package)
  find_program(${var} NAMES ${ARGN} PATHS /usr/lib/wine NO_CACHE)
  if(NOT ${var})
    list(GET ARGN 0 tool)
    message(FATAL_ERROR "${tool} was not found. It comes with the Debian package ${package}: "
                        "run scripts/install-deps, or build without the Win32 front ends "
                        "(-DMOLTRAVE_WIN32=OFF).")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()
_moltrave_find_wine_tool(MOLTRAVE_WINEGXX wine64-tools wineg++ wineg++-stable)
_moltrave_find_wine_tool(MOLTRAVE_WRC wine64-tools wrc)
_moltrave_find_wine_tool(MOLTRAVE_WINEBUILD wine64-tools winebuild)

set(MOLTRAVE_WINELIB_DIR ${CMAKE_BINARY_DIR}/winelib)
set(MOLTRAVE_WINEBIN_DIR ${CMAKE_BINARY_DIR}/winebin)
set(MOLTRAVE_WINE_RUN ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh)
set(MOLTRAVE_LINK_DIR ${CMAKE_BINARY_DIR}/winelink)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wineg++-launch.sh ${CMAKE_BINARY_DIR}/tools/wineg++-launch.sh
               @ONLY)
set(MOLTRAVE_WIN32_LAUNCHER env MOLTRAVE_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    ${CMAKE_BINARY_DIR}/tools/wineg++-launch.sh)

# The Win32 import libraries every Win32 target may call; libraries pass them on to programs.
set(MOLTRAVE_WIN32_SYSLIBS -luser32 -lgdi32 -lcomdlg32 -lcomctl32 -lshell32 -lole32 -lopengl32
    -lglu32 -lws2_32 -lwinmm)

function(_moltrave_win32_target name)
  set_target_properties(${name} PROPERTIES
    CXX_COMPILER_LAUNCHER "${MOLTRAVE_WIN32_LAUNCHER}"
    C_COMPILER_LAUNCHER "${MOLTRAVE_WIN32_LAUNCHER}")
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE NOMINMAX STRICT)
  target_compile_options(${name} PRIVATE -fPIC)  # a Winelib program is a shared object
endfunction()

# Compiles .rc files with wrc; returns the .res files, marked as objects for the linker.
function(_moltrave_compile_resources name out_var)
  set(res_files)
  foreach(rc ${ARGN})
    get_filename_component(rc_abs ${rc} ABSOLUTE)
    get_filename_component(rc_dir ${rc_abs} DIRECTORY)
    get_filename_component(rc_name ${rc} NAME_WE)
    set(res ${CMAKE_CURRENT_BINARY_DIR}/${name}_${rc_name}.res)
    add_custom_command(OUTPUT ${res}
      COMMAND ${MOLTRAVE_WRC} -I${rc_dir} -I${CMAKE_SOURCE_DIR} -I${CMAKE_SOURCE_DIR}/cmake/win32
              -o ${res} ${rc_abs}
      DEPENDS ${rc_abs}
      IMPLICIT_DEPENDS CXX ${rc_abs}
      COMMENT "Compiling resources ${rc}")
    set_source_files_properties(${res} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
    list(APPEND res_files ${res})
  endforeach()
  set(${out_var} ${res_files} PARENT_SCOPE)
endfunction()

function(moltrave_win32_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  _moltrave_win32_target(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${MOLTRAVE_WIN32_SYSLIBS})
endfunction()

function(moltrave_win32_program name)
  cmake_parse_arguments(ARG "CONSOLE" "" "SOURCES;RESOURCES;DEPS" ${ARGN})
  set(manifest_rc ${CMAKE_SOURCE_DIR}/cmake/win32/manifest.rc)
  _moltrave_compile_resources(${name} res_files ${manifest_rc} ${ARG_RESOURCES})
  add_executable(${name} ${ARG_SOURCES} ${res_files})
  _moltrave_win32_target(${name})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name}.exe SUFFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${MOLTRAVE_LINK_DIR}
    RULE_LAUNCH_LINK ${CMAKE_BINARY_DIR}/tools/wineg++-launch.sh)
  if(ARG_CONSOLE)
    target_link_options(${name} PRIVATE -mconsole)
  else()
    target_link_options(${name} PRIVATE -mwindows)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${MOLTRAVE_WIN32_SYSLIBS})
  # wineg++ links <winelink>/X.exe (its loader script, the output Ninja tracks) and X.exe.so.
  # Wine must find the ELF image in winelib/ with no loader script beside it (the script would be
  # found first), so the image is hard-linked there; the script stays where Ninja expects it,
  # so a second build links nothing. The PE stub in winebin/ lets CreateProcess start it.
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MOLTRAVE_WINELIB_DIR}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${MOLTRAVE_WINELIB_DIR}/${name}.exe.so
    COMMAND ${CMAKE_COMMAND} -E create_hardlink ${MOLTRAVE_LINK_DIR}/${name}.exe.so
            ${MOLTRAVE_WINELIB_DIR}/${name}.exe.so
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MOLTRAVE_WINEBIN_DIR}
    COMMAND ${MOLTRAVE_WINEBUILD} --fake-module --exe -m64
            --subsystem $<IF:$<BOOL:${ARG_CONSOLE}>,console,windows>
            -E ${CMAKE_SOURCE_DIR}/cmake/win32/empty.spec -F ${name}.exe
            -o ${MOLTRAVE_WINEBIN_DIR}/${name}.exe
    VERBATIM)
endfunction()

function(moltrave_win32_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;RESOURCES;DEPS" ${ARGN})
  if(NOT MOLTRAVE_TESTS)
    return()
  endif()
  moltrave_win32_program(${name} CONSOLE SOURCES ${ARG_SOURCES} RESOURCES ${ARG_RESOURCES}
                         DEPS ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name}
           COMMAND ${MOLTRAVE_WINE_RUN} run ${CMAKE_BINARY_DIR} ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS win32 FIXTURES_REQUIRED wine TIMEOUT 600)
endfunction()

if(MOLTRAVE_TESTS AND NOT TEST wine_setup)
  add_test(NAME wine_setup COMMAND ${MOLTRAVE_WINE_RUN} setup ${CMAKE_BINARY_DIR})
  add_test(NAME wine_cleanup COMMAND ${MOLTRAVE_WINE_RUN} cleanup ${CMAKE_BINARY_DIR})
  set_tests_properties(wine_setup PROPERTIES FIXTURES_SETUP wine LABELS win32 TIMEOUT 300)
  set_tests_properties(wine_cleanup PROPERTIES FIXTURES_CLEANUP wine LABELS win32)
endif()
