# The busy workload for the machine benchmark: TW1 boots a program that
# keeps the CPU working the whole frame and polls the beam for each vertical
# blank, with copper, 8 AGA planes, sprites and four audio channels running.
# TW2 is an empty disk, there because the program wants both.
#
#   cmake --build <dir> --target busy_disks   ->   <dir>/bench/busy/TW1.adf, TW2.adf

set(BUSY_PROG_BLOCKS 16)   # PROG_BLOCKS in busy/layout.i

embercove_guest(NAME busy_boot SOURCE busy/boot.s KIND bootblock)
embercove_guest(NAME busy_main SOURCE busy/main.s KIND flat ORG 0x20000)

set(BUSY_DIR "${CMAKE_CURRENT_BINARY_DIR}/busy")
set(BUSY_TW1 "${BUSY_DIR}/TW1.adf")
set(BUSY_TW2 "${BUSY_DIR}/TW2.adf")
file(MAKE_DIRECTORY "${BUSY_DIR}")

add_custom_command(OUTPUT "${BUSY_TW1}"
  COMMAND $<TARGET_FILE:adf-build> --name TW1 --boot "${GUEST_busy_boot_FILE}"
          --reserve "2:${BUSY_PROG_BLOCKS}:${GUEST_busy_main_FILE}" "${BUSY_TW1}"
  DEPENDS adf-build guest_busy_boot guest_busy_main "${GUEST_busy_boot_FILE}" "${GUEST_busy_main_FILE}"
  COMMENT "Building busy disk TW1"
  VERBATIM)
add_custom_command(OUTPUT "${BUSY_TW2}"
  COMMAND $<TARGET_FILE:adf-build> --name TW2 "${BUSY_TW2}"
  DEPENDS adf-build
  COMMENT "Building busy disk TW2"
  VERBATIM)

add_custom_target(busy_disks ALL DEPENDS "${BUSY_TW1}" "${BUSY_TW2}")
