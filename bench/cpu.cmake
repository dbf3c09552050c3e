# CPU benchmark: the same integer loop on the interpreter (m68k-run) and on
# qemu-m68k, timed in one run; prints our MIPS, qemu's and the ratio.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND TARGET m68k-run)
  add_custom_target(bench_cpu
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/cpu/run.py --m68k-run $<TARGET_FILE:m68k-run>
    DEPENDS m68k-run
    USES_TERMINAL
    VERBATIM)
endif()
