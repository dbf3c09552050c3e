# Front-end modules that need no window: disk images and disk roles.
add_executable(frontend_disks_test ${CMAKE_CURRENT_LIST_DIR}/frontend_disks_test.cpp)
target_link_libraries(frontend_disks_test PRIVATE embercove_disks adf_builder GTest::gtest_main)
gtest_discover_tests(frontend_disks_test)
