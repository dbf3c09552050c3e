# input.device's tests boot DOS on a disk made with the ADF builder.
if(TARGET hle_input_test)
  target_link_libraries(hle_input_test PRIVATE adf_builder)
endif()
