# Machine core tests: one program per core file.
find_package(ZLIB REQUIRED)
foreach(name mem_test amiga_test custom_test sched_test interp_test run_test cia_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE embercove_core GTest::gtest_main)
  gtest_discover_tests(${name})
endforeach()
# CRC-32 is checked against zlib's.
target_link_libraries(amiga_test PRIVATE ZLIB::ZLIB)

# Guest programs the frame-loop tests run.
foreach(guest run_vertb run_delay run_loop)
  embercove_guest(NAME ${guest} SOURCE ${CMAKE_CURRENT_LIST_DIR}/guest/${guest}.s KIND flat ORG 1000)
endforeach()
embercove_guest_embed(TARGET run_test NAMES run_vertb run_delay run_loop)
