# The demo disk set (demo/), booted headless by the real program.
add_executable(demo_test ${CMAKE_CURRENT_LIST_DIR}/demo_test.cpp)
target_link_libraries(demo_test PRIVATE GTest::gtest_main)
target_include_directories(demo_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(demo_test PRIVATE TILTWORKSAGA_BIN="$<TARGET_FILE:tiltworksaga>"
                                             DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
add_dependencies(demo_test tiltworksaga demo_disks)
gtest_discover_tests(demo_test)
