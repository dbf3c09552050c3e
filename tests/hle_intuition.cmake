# intuition.library's tests boot DOS on a disk made with the ADF builder.
if(TARGET hle_intuition_test)
  target_link_libraries(hle_intuition_test PRIVATE adf_builder)
endif()
