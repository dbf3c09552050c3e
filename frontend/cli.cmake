# The command line, the headless run, the services both run modes share and
# screenshots.
add_library(embercove_cli STATIC ${CMAKE_CURRENT_LIST_DIR}/cli.cpp ${CMAKE_CURRENT_LIST_DIR}/png.cpp)
target_include_directories(embercove_cli PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(embercove_cli PUBLIC embercove_disks SDL3::SDL3)
