# Drawing benchmark: graphics' RectFill, BltBitMap and BltBitMapRastPort over a
# whole 5-plane 320 x 256 bitmap, called through the trap range as a program
# would; prints full-screen operations per emulated frame, by host time at
# real-time speed and by the emulated time each call is charged.
add_executable(draw-bench ${CMAKE_CURRENT_LIST_DIR}/draw/main.cpp)
target_link_libraries(draw-bench PRIVATE embercove_core)
add_custom_target(bench_draw
  COMMAND draw-bench
  DEPENDS draw-bench
  USES_TERMINAL
  VERBATIM)
