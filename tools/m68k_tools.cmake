# m68k-run: runs a flat 68k binary on the interpreter until ILLEGAL and prints
# the registers (the differential test and the CPU benchmark use it).
add_executable(m68k-run ${CMAKE_CURRENT_LIST_DIR}/m68k_run_main.cpp)
target_link_libraries(m68k-run PRIVATE m68k_flatmem)
set_target_properties(m68k-run PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
