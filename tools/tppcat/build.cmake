# tppcat: the host tool that loads the module at run time and shows its messages.
# It includes only the public headers and never links the internal library; the input layer
# (input/) is linked in statically.

# CLI11 is header-only; its folder is copied into the build tree so that the cross compiler never
# sees the build machine's whole include folder. It is the build machine's, found where its other
# packages are (the host compiler's prefix, TPP_HOST_PREFIX, which the host kit's build file
# settles). nlohmann-json comes with the host kit's decoding.
find_path(TPP_CLI11_INCLUDE CLI/CLI.hpp HINTS ${TPP_HOST_PREFIX}/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(TPPCAT_INCLUDE ${CMAKE_BINARY_DIR}/tppcat-include)
file(COPY ${TPP_CLI11_INCLUDE}/CLI DESTINATION ${TPPCAT_INCLUDE})

add_executable(tppcat
  ${CMAKE_SOURCE_DIR}/tools/tppcat/base64.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/charset.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/end_reason.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/file_identity.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/host.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/html_page.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/input_layer.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/main.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/module_loader.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/output_sink.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/page_layout.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/page_rows.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/progress.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/render.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/session.cpp
  ${CMAKE_SOURCE_DIR}/tools/tppcat/user_dictionary_file.cpp)
target_include_directories(tppcat SYSTEM PRIVATE ${TPPCAT_INCLUDE})
target_link_libraries(tppcat PRIVATE tpp_host_decode quilla60_input_static)
# --speak, where the speech back end is built (native, with libespeak-ng-dev).
if(TARGET tpp_speech)
  target_sources(tppcat PRIVATE ${CMAKE_SOURCE_DIR}/tools/tppcat/speech_output.cpp)
  target_link_libraries(tppcat PRIVATE tpp_speech)
  target_compile_definitions(tppcat PRIVATE TPPCAT_SPEECH=1)
  # The WAV, the times in --json, and the spoken page in headless Chromium at a given time
  # (its page checks skipped without Chromium, all of it without espeak-ng at run time).
  add_test(NAME tppcat_speech COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/tppcat/tests/speech_page_check.py
                                      ${CMAKE_BINARY_DIR}/tppcat-speech $<TARGET_FILE:tppcat>
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(tppcat_speech PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
# --version prints the project's version, the one the packages and the manual page carry.
target_compile_definitions(tppcat PRIVATE TPPCAT_VERSION="${PROJECT_VERSION}")
add_dependencies(tppcat quilla60)

# Stand-in modules for the tests: one that delivers a fixed set of messages with every kind of
# event and in-band sequence, and one that lacks an export.
set(TPPCAT_TEST_OUTPUT ${CMAKE_BINARY_DIR}/tppcat-tests)
foreach(variant tppcat_fake_module tppcat_fake_incomplete)
  add_library(${variant} SHARED ${CMAKE_SOURCE_DIR}/tools/tppcat/tests/fake_module.cpp)
  target_link_libraries(${variant} PRIVATE tpp_options)
  set_target_properties(${variant} PROPERTIES PREFIX ""
                        LIBRARY_OUTPUT_DIRECTORY ${TPPCAT_TEST_OUTPUT}
                        RUNTIME_OUTPUT_DIRECTORY ${TPPCAT_TEST_OUTPUT})
  if(WIN32)
    target_link_options(${variant} PRIVATE -Wl,--kill-at)
  endif()
endforeach()
target_compile_definitions(tppcat_fake_incomplete PRIVATE FAKE_WITHOUT_COMMAND)

# The test driver runs the program (under Wine when cross-built) on the examples and the errors.
set(TPPCAT_DRIVER ${CMAKE_SOURCE_DIR}/tools/tppcat/tests/run-tests.sh)
if(CMAKE_CROSSCOMPILING)
  set(TPPCAT_RUNNER ${TPP_WINE})
else()
  set(TPPCAT_RUNNER "")
endif()
foreach(group examples pieces errors fake files)
  add_test(NAME tppcat_${group}
           COMMAND bash ${TPPCAT_DRIVER} ${group} $<TARGET_FILE:tppcat>
                   $<TARGET_FILE:tppcat_fake_module> $<TARGET_FILE:tppcat_fake_incomplete> ${TPPCAT_RUNNER}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(tppcat_${group} PROPERTIES ENVIRONMENT "${TPP_WINE_ENVIRONMENT}"
                         FIXTURES_REQUIRED wine)
  endif()
endforeach()
