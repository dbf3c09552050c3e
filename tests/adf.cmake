# ADF builder tests; they also run the adf-build command end to end.
add_executable(adf_builder_test ${CMAKE_CURRENT_LIST_DIR}/adf_builder_test.cpp)
target_link_libraries(adf_builder_test PRIVATE adf_builder GTest::gtest_main)
target_compile_definitions(adf_builder_test PRIVATE ADF_BUILD_EXE="$<TARGET_FILE:adf-build>")
add_dependencies(adf_builder_test adf-build)
gtest_discover_tests(adf_builder_test)
