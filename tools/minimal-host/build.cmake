# The minimal C host of the README, built against the library like any engine's own code, so
# that the example in the README keeps compiling and working.
add_executable(minimal_host ${CMAKE_SOURCE_DIR}/tools/minimal-host/minimal_host.c)
target_link_libraries(minimal_host PRIVATE tpp_options)
if(WIN32)
  add_dependencies(minimal_host quilla60_import)
  target_link_libraries(minimal_host PRIVATE ${TPP_IMPORT_LIBRARY})
else()
  target_link_libraries(minimal_host PRIVATE quilla60)
endif()
tpp_register_test(minimal_host minimal_host ${CMAKE_SOURCE_DIR}/examples/hello.txt)
set_tests_properties(minimal_host PROPERTIES PASS_REGULAR_EXPRESSION "message 1: \"Hello, world[.]\"")
