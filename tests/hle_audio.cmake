# audio.device's tests boot DOS on a disk made with the ADF builder.
if(TARGET hle_audio_test)
  target_link_libraries(hle_audio_test PRIVATE adf_builder)
endif()
