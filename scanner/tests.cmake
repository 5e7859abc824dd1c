# The plain-text matcher's test reads the flex definitions out of scanner/scanner.l.
if(TARGET scanner_tests)
  target_compile_definitions(scanner_tests PRIVATE TPP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
