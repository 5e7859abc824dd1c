# Replays the fuzzer's kept regressions and seeds through the real library's exports, without
# libFuzzer. Included by the top-level build; the fuzzer itself is fuzz/CMakeLists.txt.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(quilla_fuzz_replay
    fuzz/replay_main.cpp fuzz/replay_inputs.cpp fuzz/fuzz_target.cpp fuzz/fuzz_driver.cpp fuzz/fuzz_input.cpp fuzz/seed_corpus.cpp)
  target_link_libraries(quilla_fuzz_replay PRIVATE tpp_test_host tpp_reference_host)
  add_dependencies(quilla_fuzz_replay quilla60)
  tpp_register_test(fuzz_regressions quilla_fuzz_replay
    ${CMAKE_SOURCE_DIR}/fuzz/regressions ${CMAKE_SOURCE_DIR}/fuzz/corpus)
endif()
