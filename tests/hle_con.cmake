# The console's tests boot DOS on a disk made with the ADF builder.
if(TARGET hle_con_test)
  target_link_libraries(hle_con_test PRIVATE adf_builder)
endif()
