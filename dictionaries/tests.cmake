# The dictionary tests read the lists themselves, to check every entry against the tables.
target_compile_definitions(dictionaries_tests PRIVATE TPP_DICTIONARY_DIR="${CMAKE_SOURCE_DIR}/dictionaries")

# Tests of the dictionary generator: each list that breaks a rule of the format stops the build.
foreach(case long_word no_code bad_first duplicate full_section name_without_code key_not_a_code
             name_too_long value_area_full)
  add_test(NAME dictionary_generator_rejects_${case}
           COMMAND ${CMAKE_COMMAND} -DGENERATOR=${TPP_DICTIONARY_GENERATOR} -DCASE=${case}
                   -DWORK_DIR=${CMAKE_BINARY_DIR}/generator_cases
                   -DNEOSNBS=${CMAKE_SOURCE_DIR}/dictionaries/neosnbs.txt
                   -DSPELLMAP=${CMAKE_SOURCE_DIR}/dictionaries/spellmap.txt
                   -P ${CMAKE_SOURCE_DIR}/dictionaries/tests/generator_rejects.cmake)
endforeach()
