# The window run's audio output: the ring reader and the stereo mix.
add_library(embercove_stereo STATIC ${CMAKE_CURRENT_LIST_DIR}/stereo.cpp)
target_include_directories(embercove_stereo PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(embercove_stereo PUBLIC embercove_core)
