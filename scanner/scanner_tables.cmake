# The scanner's tables from its rules file: a generator built for the build machine reads
# scanner/scanner.l and writes the byte classes and rule numbers that the matchers beside flex's
# automaton use (scanner/scanner_tables.h in the generated folder). Needs TPP_GENERATOR_WARNINGS from
# dictionaries/dictionaries.cmake.
set(TPP_SCANNER_TABLES_GENERATOR ${TPP_GENERATED}/make_scanner_tables)
set(TPP_SCANNER_TABLES ${TPP_GENERATED}/scanner/scanner_tables.h)
file(MAKE_DIRECTORY ${TPP_GENERATED}/scanner)
add_custom_command(
  OUTPUT ${TPP_SCANNER_TABLES_GENERATOR}
  COMMAND ${TPP_HOST_CXX} -std=c++17 -O2 ${TPP_GENERATOR_WARNINGS}
          -o ${TPP_SCANNER_TABLES_GENERATOR} ${CMAKE_SOURCE_DIR}/scanner/generator/make_scanner_tables.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/scanner/generator/make_scanner_tables.cpp
  COMMENT "Building the scanner's table generator for the build machine")
add_custom_command(
  OUTPUT ${TPP_SCANNER_TABLES}
  COMMAND ${TPP_SCANNER_TABLES_GENERATOR} ${CMAKE_SOURCE_DIR}/scanner/scanner.l ${TPP_SCANNER_TABLES}
  DEPENDS ${TPP_SCANNER_TABLES_GENERATOR} ${CMAKE_SOURCE_DIR}/scanner/scanner.l
  COMMENT "The scanner's byte classes and rule numbers from scanner/scanner.l")
add_custom_target(quilla_scanner_tables DEPENDS ${TPP_SCANNER_TABLES})
list(APPEND TPP_GENERATED_DEPENDS quilla_scanner_tables)
