# Whole-machine benchmark: each workload's disks headless for 3,000 frames (a
# minute of PAL time) -- the demo, the busy workload (the CPU working all
# frame long, as in a game) and the operating-system demo; prints frames per
# second as a multiple of real time, instructions per second and per frame,
# library calls per frame and peak memory, then the CPU loop against
# qemu-m68k. `bench` is the one command for all of it.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND TARGET demo_disks AND TARGET m68k-run)
  add_custom_target(bench
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/machine/run.py
            --program $<TARGET_FILE:tiltworksaga>
            --workload demo ${CMAKE_BINARY_DIR}/demo/TW1.adf ${CMAKE_BINARY_DIR}/demo/TW2.adf
            --workload busy ${CMAKE_BINARY_DIR}/bench/busy/TW1.adf ${CMAKE_BINARY_DIR}/bench/busy/TW2.adf
            --workload os ${EMBERCOVE_OS_DEMO_DIR}/TW1.adf ${EMBERCOVE_OS_DEMO_DIR}/TW2.adf
            --m68k-run $<TARGET_FILE:m68k-run>
    DEPENDS tiltworksaga demo_disks busy_disks os_demo_disks m68k-run
    USES_TERMINAL
    VERBATIM)
endif()
