# Built-in dictionaries: a generator built for the build machine packs the word lists into tables.

set(TPP_DICTIONARY_LISTS
  ${CMAKE_SOURCE_DIR}/dictionaries/neosnbs.txt
  ${CMAKE_SOURCE_DIR}/dictionaries/spellmap.txt)
set(TPP_DICTIONARY_GENERATOR ${TPP_GENERATED}/make_dictionaries)
set(TPP_DICTIONARY_TABLES ${TPP_GENERATED}/dictionary_tables.cpp)

# A host tool even when cross-building: compiled by the build machine's compiler, not the target's,
# with the same warnings.
set(TPP_GENERATOR_WARNINGS -Wall -Wextra)
if(CMAKE_COMPILE_WARNING_AS_ERROR)
  list(APPEND TPP_GENERATOR_WARNINGS -Werror)
endif()
add_custom_command(
  OUTPUT ${TPP_DICTIONARY_GENERATOR}
  COMMAND ${TPP_HOST_CXX} -std=c++17 -O2 ${TPP_GENERATOR_WARNINGS} -I${CMAKE_SOURCE_DIR}
          -o ${TPP_DICTIONARY_GENERATOR} ${CMAKE_SOURCE_DIR}/dictionaries/generator/make_dictionaries.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/dictionaries/generator/make_dictionaries.cpp
          ${CMAKE_SOURCE_DIR}/dictionaries/packed_format.h
  COMMENT "Building the dictionary generator for the build machine")

add_custom_command(
  OUTPUT ${TPP_DICTIONARY_TABLES}
  COMMAND ${TPP_DICTIONARY_GENERATOR} ${TPP_DICTIONARY_LISTS} ${TPP_DICTIONARY_TABLES}
  DEPENDS ${TPP_DICTIONARY_GENERATOR} ${TPP_DICTIONARY_LISTS}
  COMMENT "Packing the NEOSNBS and SPELLMAP lists")

list(APPEND TPP_GENERATED_SOURCES ${TPP_DICTIONARY_TABLES})
