# dos.library's tests build their disks with the ADF builder.
if(TARGET hle_dos_test)
  target_link_libraries(hle_dos_test PRIVATE adf_builder)
endif()
