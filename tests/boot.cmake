# The boot tests build their floppy images with the ADF builder and check
# boot-block checksums with the boot-block tool's library.
if(TARGET boot_test)
  target_link_libraries(boot_test PRIVATE adf_builder bootblock_lib)
endif()
