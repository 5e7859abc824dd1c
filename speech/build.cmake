# The speech back end: a host-side library that speaks the module's messages with libespeak-ng,
# which it loads at run time. Native only; it includes only the public header.
if(WIN32)
  return()
endif()
find_path(TPP_ESPEAK_INCLUDE espeak-ng/speak_lib.h)
if(NOT TPP_ESPEAK_INCLUDE)
  message(WARNING "espeak-ng/speak_lib.h not found (Debian package libespeak-ng-dev): the speech back end is left out")
  return()
endif()

add_library(tpp_speech STATIC
  ${CMAKE_SOURCE_DIR}/speech/espeak_library.cpp
  ${CMAKE_SOURCE_DIR}/speech/message_plan.cpp
  ${CMAKE_SOURCE_DIR}/speech/speaker.cpp
  ${CMAKE_SOURCE_DIR}/speech/voice_settings.cpp
  ${CMAKE_SOURCE_DIR}/speech/wav_writer.cpp
  ${CMAKE_SOURCE_DIR}/speech/word_timing.cpp)
target_link_libraries(tpp_speech PUBLIC tpp_host_kit ${CMAKE_DL_LIBS})

# The pieces and times of hand-made messages and the WAV file, without espeak-ng.
add_executable(speech_unit_tests ${CMAKE_SOURCE_DIR}/speech/tests/plan_test.cpp
               ${CMAKE_SOURCE_DIR}/speech/tests/wav_test.cpp)
target_link_libraries(speech_unit_tests PRIVATE tpp_speech gtest_main)
tpp_register_test(speech_unit_tests speech_unit_tests)

# Texts spoken through the module and espeak-ng; the WAV and the times checked by a script.
add_executable(speech_speak_text ${CMAKE_SOURCE_DIR}/speech/tests/speak_text.cpp)
target_link_libraries(speech_speak_text PRIVATE tpp_speech quilla60)
add_test(NAME speech_audio
         COMMAND python3 ${CMAKE_SOURCE_DIR}/speech/tests/audio_check.py $<TARGET_FILE:speech_speak_text>
                 ${CMAKE_BINARY_DIR}/speech-tests
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(speech_audio PROPERTIES TIMEOUT 600)
