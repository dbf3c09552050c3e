# Window-run benchmark: the demo disks in a window on a private Xvfb screen
# for 1,000 frames at the real frame rate; prints the main thread's share of a
# core, the other threads' (the software GL driver), and the loop period's
# median and 99th percentile.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND TARGET demo_disks)
  add_custom_target(bench_window
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/window/run.py
            --program $<TARGET_FILE:tiltworksaga>
            --disks ${CMAKE_BINARY_DIR}/demo/TW1.adf ${CMAKE_BINARY_DIR}/demo/TW2.adf --frames 1000
    DEPENDS tiltworksaga demo_disks
    USES_TERMINAL
    VERBATIM)
endif()

# Fast forward in a window: frames advanced while Page Down is held for two
# seconds, as a multiple of real time, beside the headless run's speed on the
# same host, and the pace after it is let go.
if(Python3_Interpreter_FOUND AND TARGET demo_disks)
  add_custom_target(bench_fastforward
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/window/fastforward.py
            --program $<TARGET_FILE:tiltworksaga>
            --disks ${CMAKE_BINARY_DIR}/demo/TW1.adf ${CMAKE_BINARY_DIR}/demo/TW2.adf
    DEPENDS tiltworksaga demo_disks
    USES_TERMINAL
    VERBATIM)
endif()
