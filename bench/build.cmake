# The benchmark: the whole pipeline through the exports against two anchors (Linux only), and
# tpp_trace, which records what a host sees so that two builds can be compared.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(tpp_trace bench/trace.cpp)
  target_link_libraries(tpp_trace PRIVATE quilla60 tpp_host_kit)

  find_package(ICU COMPONENTS uc i18n)
  if(ICU_FOUND)
    add_custom_command(
      OUTPUT ${TPP_GENERATED}/floor.cpp
      COMMAND ${FLEX_EXECUTABLE} -o ${TPP_GENERATED}/floor.cpp ${CMAKE_SOURCE_DIR}/bench/floor.l
      DEPENDS ${CMAKE_SOURCE_DIR}/bench/floor.l
      COMMENT "flex bench/floor.l")
    add_executable(tpp_bench bench/anchors.cpp bench/bench.cpp bench/bench_host.cpp bench/cpu_choice.cpp bench/dense_text.cpp bench/inputs.cpp
                             bench/scaling.cpp bench/worst_case.cpp ${TPP_GENERATED}/floor.cpp)
    target_include_directories(tpp_bench PRIVATE ${TPP_GENERATED})
    find_package(Threads REQUIRED)
    target_link_libraries(tpp_bench PRIVATE quilla60 tpp_host_kit ICU::uc ICU::i18n Threads::Threads)
    set_source_files_properties(${TPP_GENERATED}/floor.cpp PROPERTIES COMPILE_OPTIONS "-Wno-unused-function;-Wno-sign-compare")
  endif()
endif()
