# Test programs: GoogleTest built from Debian's sources with the target's compiler, run by
# ctest natively or under a private Wine prefix inside the build folder.

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
# Debian's libgtest-dev puts the sources in /usr/src/googletest; -DTPP_GTEST_SOURCE_DIR=DIR names
# another tree.
find_path(TPP_GTEST_SOURCE_DIR googletest/src/gtest-all.cc PATH_SUFFIXES src/googletest
          NO_CMAKE_FIND_ROOT_PATH DOC "GoogleTest's source tree" REQUIRED)
add_subdirectory(${TPP_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Built with the tree's warnings, sanitizers and runtime like every other target.
target_link_libraries(gtest PRIVATE tpp_options)
target_link_libraries(gtest_main PRIVATE tpp_options)

if(CMAKE_CROSSCOMPILING)
  find_program(TPP_WINE wine REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  set(TPP_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(TPP_WINE_ENVIRONMENT "WINEPREFIX=${TPP_WINE_PREFIX};WINEARCH=win32;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
  find_program(TPP_WINESERVER wineserver REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  # The prefix, with one server for it while the tests run; stopped after the last of them.
  add_test(NAME wine_prefix COMMAND sh ${CMAKE_SOURCE_DIR}/tests/wine-prefix.sh ${TPP_WINE} ${TPP_WINESERVER})
  set_tests_properties(wine_prefix PROPERTIES ENVIRONMENT "${TPP_WINE_ENVIRONMENT}"
                       FIXTURES_SETUP wine TIMEOUT 300)
  add_test(NAME wine_server_stop COMMAND ${TPP_WINESERVER} -k)
  set_tests_properties(wine_server_stop PROPERTIES ENVIRONMENT "${TPP_WINE_ENVIRONMENT}"
                       FIXTURES_CLEANUP wine)
endif()

# Registers a test command: target is a program of this build, run under Wine when cross-built.
function(tpp_register_test name target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${TPP_WINE} $<TARGET_FILE:${target}> ${ARGN}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${TPP_WINE_ENVIRONMENT}"
                         FIXTURES_REQUIRED wine)
  else()
    add_test(NAME ${name} COMMAND $<TARGET_FILE:${target}> ${ARGN}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
endfunction()

# The test host: allocator, reader, event allocator and user dictionary of a host engine.
add_library(tpp_test_host STATIC tests/host/module.cpp tests/host/test_host.cpp)
target_link_libraries(tpp_test_host PUBLIC tpp_host_kit gtest)

# The unit tests of one folder, linked with the internal library.
function(tpp_unit_tests folder)
  add_executable(${folder}_tests ${ARGN})
  target_link_libraries(${folder}_tests PRIVATE quilla_core tpp_test_host gtest_main)
  tpp_register_test(${folder}_tests ${folder}_tests)
endfunction()

tpp_unit_tests(core core/tests/containers_test.cpp)
tpp_unit_tests(scanner
  scanner/tests/input_stream_test.cpp
  scanner/tests/plain_text_test.cpp
  scanner/tests/scan_driver.cpp
  scanner/tests/scanner_test.cpp
  scanner/tests/tag_test.cpp)
# The plain-text matcher's test reads the flex definitions out of scanner/scanner.l.
target_compile_definitions(scanner_tests PRIVATE TPP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The table generator and the skeleton's version check stop the build where they should.
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME scanner_build_guards
           COMMAND bash ${CMAKE_SOURCE_DIR}/scanner/tests/build_guards.sh ${TPP_SCANNER_TABLES_GENERATOR}
                   ${CMAKE_SOURCE_DIR} ${FLEX_EXECUTABLE})
endif()
tpp_unit_tests(dictionaries
  dictionaries/tests/abbreviation_table_test.cpp
  dictionaries/tests/packed_dictionary_test.cpp
  dictionaries/tests/user_dictionary_test.cpp)
tpp_unit_tests(output
  output/tests/encoding_test.cpp
  output/tests/events_test.cpp
  output/tests/segmenter_test.cpp
  output/tests/short_cut_test.cpp
  output/tests/spell_expansion_test.cpp)
# The registration tests have their own registry: registration/tests.cmake.

# Behaviour through the exports of the real library, loaded as a host loads it.
add_executable(module_tests
  tests/commands_test.cpp
  tests/lifecycle_test.cpp
  tests/long_runs_test.cpp
  tests/registration_exports_test.cpp
  tests/retrieval_test.cpp
  tests/robustness_test.cpp)
target_link_libraries(module_tests PRIVATE tpp_test_host gtest_main)
add_dependencies(module_tests quilla60)
tpp_register_test(module_tests module_tests)

# The library's export surface against its checked-in list (names, and ordinals on Windows), and a
# test that the comparison finds an export beyond the list.
# The library as hosts name it: QUILLA60.DLL, or libquilla60.so (the link to the versioned file).
if(WIN32)
  set(TPP_EXPORT_TOOL ${CMAKE_OBJDUMP})
  set(TPP_EXPORT_LIBRARY $<TARGET_FILE:quilla60>)
  set(TPP_EXPORT_LIST $<TARGET_FILE_NAME:quilla60>.txt)
else()
  set(TPP_EXPORT_TOOL ${CMAKE_NM})
  set(TPP_EXPORT_LIBRARY $<TARGET_LINKER_FILE:quilla60>)
  set(TPP_EXPORT_LIST $<TARGET_LINKER_FILE_NAME:quilla60>.txt)
endif()
if(NOT TPP_EXPORT_TOOL)
  message(FATAL_ERROR "no nm or objdump for the export surface test")
endif()
foreach(mode check self-test)
  set(name export_surface)
  set(option)
  if(mode STREQUAL "self-test")
    set(name export_surface_self_test)
    set(option --self-test)
  endif()
  add_test(NAME ${name}
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/exports/check-exports.sh ${option} ${TPP_EXPORT_TOOL}
                   ${TPP_EXPORT_LIBRARY} ${CMAKE_SOURCE_DIR}/tests/exports/${TPP_EXPORT_LIST})
endforeach()

include(dictionaries/tests.cmake)
include(registration/tests.cmake)
include(fuzz/tests.cmake)
include(tools/tppcat/tests.cmake)
include(tests/host-kit/tests.cmake)
include(input/tests.cmake)
include(tests/threads/tests.cmake)
include(tests/imports/tests.cmake)
include(tests/docs/tests.cmake)

# The build lists its sources: every source file of the tree is named by a build file. The host
# kit and tppcat include only the public header and their own files.
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME sources_listed COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-sources ${CMAKE_SOURCE_DIR})
  add_test(NAME host_kit_includes
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/host-kit/check-includes.sh ${CMAKE_SOURCE_DIR})
endif()

# No include runs up the layers (the allowed targets of each folder are in the script).
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME layers COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-layers ${CMAKE_SOURCE_DIR})
endif()

# The module's sources are laid out as .clang-format says (Debian's clang-format, which
# scripts/setup installs).
find_program(TPP_CLANG_FORMAT clang-format NO_CMAKE_FIND_ROOT_PATH)
if(NOT CMAKE_CROSSCOMPILING AND TPP_CLANG_FORMAT)
  add_test(NAME format COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-format ${CMAKE_SOURCE_DIR})
  set_tests_properties(format PROPERTIES ENVIRONMENT CLANG_FORMAT=${TPP_CLANG_FORMAT})
endif()

# The normal library against its reference build.
include(tests/reference/tests.cmake)
