# keyboard.device's tests boot DOS on a disk made with the ADF builder.
if(TARGET hle_kbd_test)
  target_link_libraries(hle_kbd_test PRIVATE adf_builder)
endif()
