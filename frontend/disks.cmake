# The disk-image side of the front end: containers (ADF, gzip, ZIP), the
# game's disk roles, and the settings file that remembers their paths. Plain C
# file reading for images; zlib inflates gzip, libzip reads ZIP; the settings
# file is read through SDL.
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

add_library(embercove_disks STATIC ${CMAKE_CURRENT_LIST_DIR}/image.cpp ${CMAKE_CURRENT_LIST_DIR}/disks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp)
target_include_directories(embercove_disks PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(embercove_disks PUBLIC embercove_core ZLIB::ZLIB PkgConfig::LIBZIP SDL3::SDL3)
