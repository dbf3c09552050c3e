# Audio benchmark: Paula's channel engine with four channels playing (and
# with the worst-case period and with all channels idle), fed line by line as
# the scheduler does; prints colour clocks per second as a multiple of real
# time (3,546,895 colour clocks per second).
add_executable(audio_bench ${CMAKE_CURRENT_LIST_DIR}/audio/audio_bench.cpp)
target_link_libraries(audio_bench PRIVATE embercove_core)
add_custom_target(bench_audio
  COMMAND audio_bench
  DEPENDS audio_bench
  USES_TERMINAL
  VERBATIM)
