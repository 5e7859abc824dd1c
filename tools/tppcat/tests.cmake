# tppcat's --html page opened in headless Chromium for every example (skipped without Chromium;
# the tour's page and its screenshot stay in tppcat-html/), and its options said alike by
# --help, the manual page and the README.
set(TPPCAT_HTML_OUTPUT ${CMAKE_BINARY_DIR}/tppcat-html)
if(CMAKE_CROSSCOMPILING)
  add_test(NAME tppcat_html COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/tppcat/tests/html_check.py
                                    ${TPPCAT_HTML_OUTPUT} ${TPP_WINE} $<TARGET_FILE:tppcat>
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(tppcat_html PROPERTIES ENVIRONMENT "${TPP_WINE_ENVIRONMENT}" FIXTURES_REQUIRED wine)
else()
  add_test(NAME tppcat_html COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/tppcat/tests/html_check.py
                                    ${TPPCAT_HTML_OUTPUT} $<TARGET_FILE:tppcat>
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
endif()
set_tests_properties(tppcat_html PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

if(CMAKE_CROSSCOMPILING)
  add_test(NAME tppcat_options COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/tppcat/tests/options_check.py
                                       ${TPP_WINE} $<TARGET_FILE:tppcat>
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(tppcat_options PROPERTIES ENVIRONMENT "${TPP_WINE_ENVIRONMENT}" FIXTURES_REQUIRED wine)
else()
  add_test(NAME tppcat_options COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/tppcat/tests/options_check.py
                                       $<TARGET_FILE:tppcat>
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
endif()

# The JSON Lines against their schema, with Debian's python3-jsonschema (so the system's Python,
# not whichever python3 comes first on the path).
find_program(TPP_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(TPP_SYSTEM_PYTHON AND CMAKE_CROSSCOMPILING)
  add_test(NAME tppcat_schema COMMAND ${TPP_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tools/tppcat/tests/schema_check.py
                                      $<TARGET_FILE:tppcat_fake_module> ${TPP_WINE} $<TARGET_FILE:tppcat>
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(tppcat_schema PROPERTIES ENVIRONMENT "${TPP_WINE_ENVIRONMENT}" FIXTURES_REQUIRED wine)
elseif(TPP_SYSTEM_PYTHON)
  add_test(NAME tppcat_schema COMMAND ${TPP_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tools/tppcat/tests/schema_check.py
                                      $<TARGET_FILE:tppcat_fake_module> $<TARGET_FILE:tppcat>
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
endif()
if(TPP_SYSTEM_PYTHON)
  set_tests_properties(tppcat_schema PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The progress line on a terminal (a pseudo-terminal: the Linux program only).
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME tppcat_progress COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/tppcat/tests/progress_check.py
                                        $<TARGET_FILE:tppcat>
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
endif()

# Where the page puts messages and marks, and why it says each ended, from hand-made messages.
add_executable(tppcat_page_tests ${CMAKE_SOURCE_DIR}/tools/tppcat/tests/page_layout_test.cpp
               ${CMAKE_SOURCE_DIR}/tools/tppcat/tests/end_reason_test.cpp ${CMAKE_SOURCE_DIR}/tools/tppcat/end_reason.cpp
               ${CMAKE_SOURCE_DIR}/tools/tppcat/page_layout.cpp)
target_link_libraries(tppcat_page_tests PRIVATE tpp_host_decode gtest_main)
tpp_register_test(tppcat_page_tests tppcat_page_tests)
