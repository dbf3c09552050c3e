# Booting through the CLI, end to end: a boot disk made from the standard
# boot block and the guest programs tests/guest/cli_*.s (a Startup-Sequence
# and hunk commands, one of them overlaid, and a library in LIBS:), run by
# the real program headless. The test also builds variants of the disk for
# the CLI's fatal ends, from the same programs.
set(_cli ${CMAKE_CURRENT_LIST_DIR}/guest)
# The standard boot block, the operating-system demo's.
embercove_guest(NAME cli_bootblock SOURCE ${CMAKE_SOURCE_DIR}/demo/os/boot.s KIND bootblock)
set(_cli_hunks args echo caller callee ovl_root ovl_node lib uselib forever)
foreach(prog IN LISTS _cli_hunks)
  embercove_guest(NAME cli_${prog} SOURCE ${_cli}/cli_${prog}.s KIND hunk)
endforeach()

# elf2hunk makes no overlays: hunk-overlay joins the root and its node.
set(CLI_OVERLAID ${EMBERCOVE_GUEST_DIR}/cli_overlaid.hunk)
add_custom_command(OUTPUT ${CLI_OVERLAID}
  COMMAND hunk-overlay ${GUEST_cli_ovl_root_FILE} ${GUEST_cli_ovl_node_FILE} ${CLI_OVERLAID}
  DEPENDS hunk-overlay guest_cli_ovl_root guest_cli_ovl_node ${GUEST_cli_ovl_root_FILE} ${GUEST_cli_ovl_node_FILE}
  COMMENT "Joining the overlaid command"
  VERBATIM)
add_custom_target(cli_overlaid DEPENDS ${CLI_OVERLAID})

# TW1 boots; TW2 is an empty volume for DF1, which the game needs as well.
set(CLI_DISK_DIR ${CMAKE_CURRENT_BINARY_DIR}/cli_boot)
set(_cli_files
  s/Startup-Sequence=${_cli}/cli_startup_sequence.txt
  c/Args=${GUEST_cli_args_FILE}
  c/Echo=${GUEST_cli_echo_FILE}
  bin/Caller=${GUEST_cli_caller_FILE}
  c/Callee=${GUEST_cli_callee_FILE}
  c/Overlaid=${CLI_OVERLAID}
  c/UseLib=${GUEST_cli_uselib_FILE}
  c/Forever=${GUEST_cli_forever_FILE}
  libs/tally.library=${GUEST_cli_lib_FILE})
set(_cli_inputs ${_cli}/cli_startup_sequence.txt ${GUEST_cli_bootblock_FILE} ${CLI_OVERLAID})
foreach(prog IN LISTS _cli_hunks)
  list(APPEND _cli_inputs ${GUEST_cli_${prog}_FILE})
endforeach()
add_custom_command(OUTPUT ${CLI_DISK_DIR}/TW1.adf ${CLI_DISK_DIR}/TW2.adf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CLI_DISK_DIR}
  COMMAND $<TARGET_FILE:adf-build> --name TW1 --boot ${GUEST_cli_bootblock_FILE} ${CLI_DISK_DIR}/TW1.adf ${_cli_files}
  COMMAND $<TARGET_FILE:adf-build> --name TW2 ${CLI_DISK_DIR}/TW2.adf
  DEPENDS adf-build guest_cli_bootblock cli_overlaid ${_cli_inputs}
  COMMENT "Building the CLI boot disks"
  VERBATIM)
add_custom_target(cli_boot_disks DEPENDS ${CLI_DISK_DIR}/TW1.adf ${CLI_DISK_DIR}/TW2.adf)
foreach(prog IN LISTS _cli_hunks)
  add_dependencies(cli_boot_disks guest_cli_${prog})
endforeach()

add_executable(cli_boot_test ${CMAKE_CURRENT_LIST_DIR}/cli_boot_test.cpp)
target_link_libraries(cli_boot_test PRIVATE adf_builder GTest::gtest_main)
target_include_directories(cli_boot_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(cli_boot_test PRIVATE TILTWORKSAGA_BIN="$<TARGET_FILE:tiltworksaga>"
                                                 CLI_DISK_DIR="${CLI_DISK_DIR}"
                                                 GUEST_DIR="${EMBERCOVE_GUEST_DIR}")
add_dependencies(cli_boot_test tiltworksaga cli_boot_disks)
gtest_discover_tests(cli_boot_test)
