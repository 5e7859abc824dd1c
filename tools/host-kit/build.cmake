# The host kit: the callback table and its trampolines, the module loader, the buffer-offering
# message loop, the byte escapes and the character sets that the test host, tppcat, the speech
# back end and the benchmark tools share. It includes only the public header.
add_library(tpp_host_kit STATIC
  ${CMAKE_SOURCE_DIR}/tools/host-kit/characters.cpp
  ${CMAKE_SOURCE_DIR}/tools/host-kit/module_loader.cpp
  ${CMAKE_SOURCE_DIR}/tools/host-kit/offering_host.cpp
  ${CMAKE_SOURCE_DIR}/tools/host-kit/visible.cpp)
target_link_libraries(tpp_host_kit PUBLIC tpp_options ${CMAKE_DL_LIBS})
