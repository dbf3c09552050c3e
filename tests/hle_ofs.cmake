# The volume reader's tests build their images with the ADF builder.
target_link_libraries(hle_ofs_test PRIVATE adf_builder)
