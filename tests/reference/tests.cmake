# The fast paths against the general paths: a reference build of the module (the same sources with
# TPP_REFERENCE_PATHS=1, libquilla60_reference.so, a test artifact only) loaded beside the normal
# one, and a test that gives both the same texts. Native builds only.
if(NOT CMAKE_CROSSCOMPILING)
  get_target_property(TPP_REFERENCE_SOURCES quilla_objects SOURCES)
  add_library(quilla60_reference SHARED ${TPP_REFERENCE_SOURCES} $<TARGET_OBJECTS:quilla_registry>)
  target_link_libraries(quilla60_reference PRIVATE quilla_build)
  target_compile_definitions(quilla60_reference PRIVATE TPP_REFERENCE_PATHS=1)
  target_link_options(quilla60_reference PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/interface/quilla60.map -Wl,--no-undefined)
  get_target_property(TPP_REFERENCE_DEPENDS quilla_objects MANUALLY_ADDED_DEPENDENCIES)
  if(TPP_REFERENCE_DEPENDS)
    add_dependencies(quilla60_reference ${TPP_REFERENCE_DEPENDS})
  endif()

  # The record of what a host sees, and the reference build resolved by dlopen.
  add_library(tpp_reference_host STATIC tests/reference/host_record.cpp tests/reference/reference_module.cpp)
  target_link_libraries(tpp_reference_host PUBLIC tpp_test_host)
  target_compile_definitions(tpp_reference_host PRIVATE TPP_REFERENCE_LIBRARY_NAME="$<TARGET_FILE:quilla60_reference>")
  add_dependencies(tpp_reference_host quilla60_reference)

  add_executable(reference_paths_tests tests/reference/differential.cpp tests/reference/differential_test.cpp
    tests/reference/differential_spelling_test.cpp
    tests/reference/differential_abbreviations_test.cpp
    tests/reference/differential_dictionary_test.cpp
    tests/reference/differential_messages_test.cpp
    tests/reference/differential_prose_test.cpp
    tests/reference/differential_sentence_ends_test.cpp
    tests/reference/differential_tags_test.cpp
    tests/reference/differential_segmenter_test.cpp
    fuzz/fuzz_driver.cpp fuzz/fuzz_input.cpp)
  target_link_libraries(reference_paths_tests PRIVATE tpp_reference_host gtest_main)
  target_compile_definitions(reference_paths_tests PRIVATE
    TPP_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TPP_CORPUS_DIR="${CMAKE_BINARY_DIR}/corpus")
  add_dependencies(reference_paths_tests quilla60)
  tpp_register_test(reference_paths_tests reference_paths_tests)
endif()
