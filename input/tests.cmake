# The input layer's tests: through the layer and the real module, as a host uses them.
add_executable(input_tests
  ${CMAKE_SOURCE_DIR}/input/tests/layer_host.cpp
  ${CMAKE_SOURCE_DIR}/input/tests/positions_test.cpp
  ${CMAKE_SOURCE_DIR}/input/tests/ssml_cases.cpp
  ${CMAKE_SOURCE_DIR}/input/tests/ssml_test.cpp
  ${CMAKE_SOURCE_DIR}/input/tests/text_test.cpp)
target_link_libraries(input_tests PRIVATE quilla60_input_static tpp_test_host gtest_main)
add_dependencies(input_tests quilla60)
tpp_register_test(input_tests input_tests)
