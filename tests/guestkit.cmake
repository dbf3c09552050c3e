# Tests of the guest-code kit: hunk conversion, boot blocks, flat images and
# embedding, on small sources in tests/guest.
set(_kit ${CMAKE_CURRENT_SOURCE_DIR}/guest)
embercove_guest(NAME kit_hunks SOURCE ${_kit}/kit_hunks.s KIND hunk)
embercove_guest(NAME kit_hunks_obj SOURCE ${_kit}/kit_hunks.s KIND object)
embercove_guest(NAME kit_hunks_elf SOURCE ${_kit}/kit_hunks.s KIND elf)
embercove_guest(NAME kit_chip SOURCE ${_kit}/kit_chip.s KIND hunk)
embercove_guest(NAME kit_flat SOURCE ${_kit}/kit_flat.s KIND flat ORG 0x1000)
embercove_guest(NAME kit_boot SOURCE ${_kit}/kit_boot.s KIND bootblock)
embercove_guest(NAME kit_boot_ffs SOURCE ${_kit}/kit_boot.s KIND bootblock FFS)
# Inputs elf2hunk must reject; built as ELF only.
embercove_guest(NAME kit_abs16 SOURCE ${_kit}/kit_abs16.s KIND elf)
embercove_guest(NAME kit_pccross SOURCE ${_kit}/kit_pccross.s KIND elf)
embercove_guest(NAME kit_undef SOURCE ${_kit}/kit_undef.s KIND object)

add_executable(guestkit_test ${CMAKE_CURRENT_SOURCE_DIR}/guestkit_test.cpp)
target_link_libraries(guestkit_test PRIVATE elf2hunk_lib bootblock_lib GTest::gtest_main)
target_compile_definitions(guestkit_test PRIVATE GUESTKIT_DIR="${EMBERCOVE_GUEST_DIR}")
foreach(guest kit_hunks kit_hunks_obj kit_hunks_elf kit_chip kit_flat kit_boot kit_boot_ffs
        kit_abs16 kit_pccross kit_undef)
  add_dependencies(guestkit_test guest_${guest})
endforeach()
embercove_guest_embed(TARGET guestkit_test NAMES kit_flat kit_boot kit_hunks)
gtest_discover_tests(guestkit_test)
