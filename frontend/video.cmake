# The window run's picture: geometry, the GL objects (functions through
# libepoxy) and the plain and CRT shaders.
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
add_library(embercove_video STATIC ${CMAKE_CURRENT_LIST_DIR}/video.cpp ${CMAKE_CURRENT_LIST_DIR}/video_shaders.cpp)
target_include_directories(embercove_video PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(embercove_video PUBLIC embercove_disks PkgConfig::EPOXY SDL3::SDL3)
