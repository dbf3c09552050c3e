# Menu benchmark: frames of the demo's picture with the in-game menu closed,
# showing its welcome panel, and open on three pages, drawn on a private Xvfb
# screen; prints each mode's frame time and processor time against the
# closed menu's (bench/menu/main.cpp says how).
# Window tests run on a private Xvfb screen each (tools/xvfb_run.sh).
find_program(XVFB Xvfb)
if(XVFB)
  set(XVFB_RUN bash ${CMAKE_SOURCE_DIR}/tools/xvfb_run.sh)
endif()
add_executable(menu-bench ${CMAKE_CURRENT_LIST_DIR}/menu/main.cpp)
target_link_libraries(menu-bench PRIVATE embercove_cli)
if(XVFB AND TARGET demo_disks)
  add_custom_target(bench_menu
    COMMAND ${XVFB_RUN} $<TARGET_FILE:menu-bench>
            --disks ${CMAKE_BINARY_DIR}/demo/TW1.adf ${CMAKE_BINARY_DIR}/demo/TW2.adf
    DEPENDS menu-bench demo_disks
    USES_TERMINAL
    VERBATIM)
endif()
