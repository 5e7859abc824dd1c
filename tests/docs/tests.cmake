# The documents against the module: the diagrams drawn from their sources, and the examples of
# docs/tags.md run through tppcat.
find_program(TPP_DOT dot NO_CMAKE_FIND_ROOT_PATH)
if(TPP_DOT)
  add_test(NAME docs_diagrams COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make-diagrams --check ${CMAKE_SOURCE_DIR})
  set_tests_properties(docs_diagrams PROPERTIES SKIP_RETURN_CODE 77)
endif()
