# Differential test of the interpreter against qemu-m68k -cpu m68020: a
# fixed-seed sample over every instruction group (tests/m68k_diff/run.py --ci).
# Skipped (code 77) when qemu-m68k or the m68k cross binutils are missing.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND TARGET m68k-run)
  add_test(NAME m68k_diff
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/m68k_diff/run.py --ci
                   --m68k-run $<TARGET_FILE:m68k-run>)
  set_tests_properties(m68k_diff PROPERTIES LABELS diff SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
