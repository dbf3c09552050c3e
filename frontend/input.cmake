# Host input of a window run: the bindings table with the keyboard's fixed
# translation, and game controllers.
add_library(embercove_input STATIC ${CMAKE_CURRENT_LIST_DIR}/bindings.cpp ${CMAKE_CURRENT_LIST_DIR}/pad.cpp)
target_include_directories(embercove_input PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(embercove_input PUBLIC embercove_disks SDL3::SDL3)
