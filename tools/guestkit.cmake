# Guest-code kit tools: elf2hunk (ELF to hunk executable) and bootblock
# (boot-block padding and checksum). Both are run at build time by
# cmake/Guest.cmake; their logic lives in libraries the tests link.
add_library(elf2hunk_lib STATIC ${CMAKE_CURRENT_SOURCE_DIR}/elf2hunk.cpp)
target_include_directories(elf2hunk_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(elf2hunk_lib PRIVATE host_file)

add_executable(elf2hunk ${CMAKE_CURRENT_SOURCE_DIR}/elf2hunk_main.cpp)
target_link_libraries(elf2hunk PRIVATE elf2hunk_lib)
set_target_properties(elf2hunk PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

add_library(bootblock_lib STATIC ${CMAKE_CURRENT_SOURCE_DIR}/bootblock.cpp)
target_include_directories(bootblock_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(bootblock_lib PRIVATE host_file)

add_executable(bootblock ${CMAKE_CURRENT_SOURCE_DIR}/bootblock_main.cpp)
target_link_libraries(bootblock PRIVATE bootblock_lib)
set_target_properties(bootblock PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# hunk-overlay joins a root hunk file and one overlay node into an overlaid
# program (elf2hunk makes no overlays).
add_executable(hunk-overlay ${CMAKE_CURRENT_SOURCE_DIR}/hunk_overlay_main.cpp)
target_link_libraries(hunk-overlay PRIVATE host_file)
set_target_properties(hunk-overlay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
