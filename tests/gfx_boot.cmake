# graphics end to end: the graphics guests of tests/guest (hle_gfx_*.s) as
# AmigaDOS commands on boot disks the test builds, run by the real program
# headless under a script whose shots are compared with their bitmaps.
set(_gfx ${CMAKE_CURRENT_LIST_DIR}/guest)
embercove_guest(NAME gfx_boot_bootblock SOURCE ${CMAKE_SOURCE_DIR}/demo/os/boot.s KIND bootblock)
embercove_guest(NAME gfx_boot_display SOURCE ${_gfx}/hle_gfx_display.s KIND hunk)
embercove_guest(NAME gfx_boot_ucop SOURCE ${_gfx}/hle_gfx_ucop.s KIND hunk)

add_executable(gfx_boot_test ${CMAKE_CURRENT_LIST_DIR}/gfx_boot_test.cpp)
target_link_libraries(gfx_boot_test PRIVATE adf_builder GTest::gtest_main)
target_include_directories(gfx_boot_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(gfx_boot_test PRIVATE TILTWORKSAGA_BIN="$<TARGET_FILE:tiltworksaga>"
                                                 GUEST_DIR="${EMBERCOVE_GUEST_DIR}")
add_dependencies(gfx_boot_test tiltworksaga guest_gfx_boot_bootblock guest_gfx_boot_display guest_gfx_boot_ucop)
gtest_discover_tests(gfx_boot_test)
