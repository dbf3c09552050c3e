# Machine core tests: one program per core file.
find_package(ZLIB REQUIRED)
foreach(name mem_test amiga_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE embercove_core GTest::gtest_main)
  gtest_discover_tests(${name})
endforeach()
# CRC-32 is checked against zlib's.
target_link_libraries(amiga_test PRIVATE ZLIB::ZLIB)
