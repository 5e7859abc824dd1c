# The host kit: the callback table and its trampolines, the module loader, the buffer-offering
# message loop, the byte escapes and the character sets that the test host, tppcat, the speech
# back end and the benchmark tools share. It includes only the public header.
add_library(tpp_host_kit STATIC
  ${CMAKE_SOURCE_DIR}/tools/host-kit/characters.cpp
  ${CMAKE_SOURCE_DIR}/tools/host-kit/module_loader.cpp
  ${CMAKE_SOURCE_DIR}/tools/host-kit/offering_host.cpp
  ${CMAKE_SOURCE_DIR}/tools/host-kit/visible.cpp)
target_link_libraries(tpp_host_kit PUBLIC tpp_options ${CMAKE_DL_LIBS})

# The decoding of the module's output that tppcat and the Python binding share: events in words
# and fields, in-band sequences, the message text made visible. Its fields are nlohmann-json's,
# a header-only library whose folder is copied into the build tree so that the cross compiler
# never sees the build machine's whole include folder; it is the build machine's, found where its
# other packages are (the host compiler's prefix).
get_filename_component(TPP_HOST_PREFIX ${TPP_HOST_CXX} DIRECTORY)
get_filename_component(TPP_HOST_PREFIX ${TPP_HOST_PREFIX} DIRECTORY)
find_path(TPP_JSON_INCLUDE nlohmann/json.hpp HINTS ${TPP_HOST_PREFIX}/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(TPP_HOST_KIT_INCLUDE ${CMAKE_BINARY_DIR}/host-kit-include)
file(COPY ${TPP_JSON_INCLUDE}/nlohmann DESTINATION ${TPP_HOST_KIT_INCLUDE})
add_library(tpp_host_decode STATIC ${CMAKE_SOURCE_DIR}/tools/host-kit/decode.cpp)
target_include_directories(tpp_host_decode SYSTEM PUBLIC ${TPP_HOST_KIT_INCLUDE})
target_link_libraries(tpp_host_decode PUBLIC tpp_host_kit)
