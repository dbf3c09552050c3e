# The command line, the headless and window runs, the services both run modes
# share, screenshots, the desktop entry, the session recorder and the rewind
# ring; menu.cmake adds the menu.
add_library(embercove_cli STATIC ${CMAKE_CURRENT_LIST_DIR}/cli.cpp ${CMAKE_CURRENT_LIST_DIR}/png.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp ${CMAKE_CURRENT_LIST_DIR}/desktop.cpp ${CMAKE_CURRENT_LIST_DIR}/record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rewind.cpp)
target_include_directories(embercove_cli PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(embercove_cli PUBLIC embercove_disks embercove_video embercove_stereo embercove_input stb
  SDL3::SDL3)
# Xlib, for an error handler that keeps an X error from ending the program.
find_package(X11 REQUIRED)
target_link_libraries(embercove_cli PRIVATE X11::X11)
# A thread compresses the rewind ring's states.
find_package(Threads REQUIRED)
target_link_libraries(embercove_cli PRIVATE Threads::Threads)
