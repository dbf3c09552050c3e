# Interpreter tests: every tests/m68k_*_test.cpp is one test program.
file(GLOB M68K_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/m68k_*_test.cpp)
foreach(src ${M68K_TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE m68k_flatmem GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/m68k)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
endforeach()
