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

# The fuzz target of the layer, replayed without libFuzzer on its seeds and kept regressions
# (the fuzzer itself: fuzz/input_fuzzer.cmake, run by scripts/fuzz input).
add_executable(quilla_input_fuzz_replay ${CMAKE_SOURCE_DIR}/fuzz/input_replay.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_inputs.cpp
               ${CMAKE_SOURCE_DIR}/fuzz/input_target.cpp)
target_link_libraries(quilla_input_fuzz_replay PRIVATE quilla60_input_static)
tpp_register_test(input_fuzz_regressions quilla_input_fuzz_replay
  ${CMAKE_SOURCE_DIR}/fuzz/input-regressions ${CMAKE_SOURCE_DIR}/fuzz/input-corpus)
