# The operating-system demo (demo/os), booted headless by the real program
# and, for its state and sound, in the test's own machine.
add_executable(os_demo_test ${CMAKE_CURRENT_LIST_DIR}/os_demo_test.cpp)
target_link_libraries(os_demo_test PRIVATE embercove_cli GTest::gtest_main)
target_include_directories(os_demo_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(os_demo_test PRIVATE TILTWORKSAGA_BIN="$<TARGET_FILE:tiltworksaga>"
                                                OS_DEMO_DIR="${EMBERCOVE_OS_DEMO_DIR}")
add_dependencies(os_demo_test tiltworksaga os_demo_disks)
gtest_discover_tests(os_demo_test)
