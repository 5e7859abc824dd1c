# The documents against the module: the diagrams drawn from their sources, and the examples of
# docs/tags.md run through tppcat.
find_program(TPP_DOT dot NO_CMAKE_FIND_ROOT_PATH)
if(TPP_DOT)
  add_test(NAME docs_diagrams COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make-diagrams --check ${CMAKE_SOURCE_DIR})
  set_tests_properties(docs_diagrams PROPERTIES SKIP_RETURN_CODE 77)
endif()

# Every example of the tag reference through tppcat (the .exe under Wine), against the output
# written under it.
if(CMAKE_CROSSCOMPILING)
  add_test(NAME docs_tag_examples COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/docs/tag_examples.py
                                          $<TARGET_FILE:tppcat> ${TPP_WINE}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(docs_tag_examples PROPERTIES ENVIRONMENT "${TPP_WINE_ENVIRONMENT}" FIXTURES_REQUIRED wine)
else()
  add_test(NAME docs_tag_examples COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/docs/tag_examples.py
                                          $<TARGET_FILE:tppcat>
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
endif()
