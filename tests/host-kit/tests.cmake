# The host kit's tests: the buffer-offering host through the real module, and its character sets.
add_executable(host_kit_tests ${CMAKE_SOURCE_DIR}/tests/host-kit/characters_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/host-kit/offering_host_test.cpp)
target_compile_definitions(host_kit_tests PRIVATE TPP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(host_kit_tests PRIVATE tpp_test_host gtest_main)
add_dependencies(host_kit_tests quilla60)
tpp_register_test(host_kit_tests host_kit_tests)
