# Display benchmark: a full 8-plane lores AGA screen with all 8 sprites and a
# colour change in the middle of every line; prints frames per second and the
# multiple of real time (50 frames/s), for the display alone and through the
# scheduler (caught up once per change, and every 4 units as the CPU does),
# and with the changes made by a copper list.
add_executable(display-bench ${CMAKE_CURRENT_LIST_DIR}/display/main.cpp)
target_link_libraries(display-bench PRIVATE embercove_core)
add_custom_target(bench_display
  COMMAND display-bench
  DEPENDS display-bench
  USES_TERMINAL
  VERBATIM)
