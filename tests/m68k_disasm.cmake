# Disassembler test: m68k_disassemble against binutils' objdump. A corpus of
# every instruction group and addressing mode, and a sweep of every first
# word, are assembled or generated at build time and listed by
# `objdump -b binary -m m68k:68020`; the test compares each line.

# Script mode: runs objdump on a raw image and writes its listing.
#   cmake -DOBJDUMP=<objdump> -DIMAGE=<bin> -DVMA=<address> -DLISTING=<lst> -P m68k_disasm.cmake
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED LISTING)
  execute_process(
    COMMAND ${OBJDUMP} -b binary -m m68k:68020 -D -z --adjust-vma=${VMA} ${IMAGE}
    OUTPUT_FILE ${LISTING}.tmp
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${IMAGE}: ${result}")
  endif()
  file(RENAME ${LISTING}.tmp ${LISTING})
  return()
endif()

find_program(EMBERCOVE_M68K_AS m68k-linux-gnu-as)
find_program(EMBERCOVE_M68K_OBJCOPY m68k-linux-gnu-objcopy)
find_program(EMBERCOVE_M68K_OBJDUMP m68k-linux-gnu-objdump)
if(NOT EMBERCOVE_M68K_AS OR NOT EMBERCOVE_M68K_OBJCOPY OR NOT EMBERCOVE_M68K_OBJDUMP)
  message(WARNING "m68k binutils not found: the disassembler test is not built")
  return()
endif()

set(disasm_src ${CMAKE_CURRENT_SOURCE_DIR}/m68k_disasm)
set(disasm_out ${CMAKE_CURRENT_BINARY_DIR}/m68k_disasm)
set(disasm_corpus_vma 0x10000)
file(MAKE_DIRECTORY ${disasm_out})

add_custom_command(
  OUTPUT ${disasm_out}/corpus.bin
  COMMAND ${EMBERCOVE_M68K_AS} -m68020 -o ${disasm_out}/corpus.o ${disasm_src}/corpus.s
  COMMAND ${EMBERCOVE_M68K_OBJCOPY} -O binary ${disasm_out}/corpus.o ${disasm_out}/corpus.bin
  DEPENDS ${disasm_src}/corpus.s
  COMMENT "Assembling the disassembler corpus"
  VERBATIM)

add_executable(m68k_disasm_sweepgen ${disasm_src}/sweepgen.cpp)

set(disasm_data ${disasm_out}/corpus.bin)
set(disasm_listings ${disasm_out}/corpus.lst)
add_custom_command(
  OUTPUT ${disasm_out}/corpus.lst
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${EMBERCOVE_M68K_OBJDUMP} -DIMAGE=${disasm_out}/corpus.bin
          -DVMA=${disasm_corpus_vma} -DLISTING=${disasm_out}/corpus.lst
          -P ${CMAKE_CURRENT_SOURCE_DIR}/m68k_disasm.cmake
  DEPENDS ${disasm_out}/corpus.bin ${CMAKE_CURRENT_SOURCE_DIR}/m68k_disasm.cmake
  COMMENT "Listing the disassembler corpus with objdump"
  VERBATIM)
foreach(pattern 0 1)
  add_custom_command(
    OUTPUT ${disasm_out}/sweep${pattern}.bin
    COMMAND m68k_disasm_sweepgen ${pattern} ${disasm_out}/sweep${pattern}.bin
    DEPENDS m68k_disasm_sweepgen
    VERBATIM)
  add_custom_command(
    OUTPUT ${disasm_out}/sweep${pattern}.lst
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${EMBERCOVE_M68K_OBJDUMP} -DIMAGE=${disasm_out}/sweep${pattern}.bin
            -DVMA=0 -DLISTING=${disasm_out}/sweep${pattern}.lst
            -P ${CMAKE_CURRENT_SOURCE_DIR}/m68k_disasm.cmake
    DEPENDS ${disasm_out}/sweep${pattern}.bin ${CMAKE_CURRENT_SOURCE_DIR}/m68k_disasm.cmake
    COMMENT "Listing disassembler sweep ${pattern} with objdump"
    VERBATIM)
  list(APPEND disasm_data ${disasm_out}/sweep${pattern}.bin)
  list(APPEND disasm_listings ${disasm_out}/sweep${pattern}.lst)
endforeach()
add_custom_target(m68k_disasm_data DEPENDS ${disasm_data} ${disasm_listings})

add_executable(m68k_disasm_test ${CMAKE_CURRENT_SOURCE_DIR}/m68k_disasm_test.cpp)
add_dependencies(m68k_disasm_test m68k_disasm_data)
target_link_libraries(m68k_disasm_test PRIVATE m68k_flatmem GTest::gtest_main)
target_include_directories(m68k_disasm_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/m68k)
target_compile_definitions(m68k_disasm_test PRIVATE
  M68K_DISASM_DATA_DIR="${disasm_out}"
  M68K_DISASM_CORPUS_VMA=${disasm_corpus_vma})
gtest_discover_tests(m68k_disasm_test DISCOVERY_TIMEOUT 30)
