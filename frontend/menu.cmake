# The in-game menu, built into embercove_cli: Dear ImGui from the system
# (libimgui-dev, with its FreeType rasterizer) and its OpenGL 3 renderer,
# compiled from the copy the package ships, with GL functions through
# libepoxy; Lato (fonts-lato) and the floppy picture, drawn at build time by
# menu_floppy, are embedded into the program.
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
find_package(Freetype REQUIRED)
find_file(EMBERCOVE_IMGUI_OPENGL3 imgui_impl_opengl3.cpp
          PATHS /usr/share/doc/libimgui-dev/examples/backends NO_DEFAULT_PATH REQUIRED)
find_file(EMBERCOVE_LATO_REGULAR Lato-Regular.ttf PATHS /usr/share/fonts/truetype/lato NO_DEFAULT_PATH REQUIRED)
find_file(EMBERCOVE_LATO_BOLD Lato-Bold.ttf PATHS /usr/share/fonts/truetype/lato NO_DEFAULT_PATH REQUIRED)

# The package's renderer as it is: its warnings are not ours to fix.
add_library(embercove_imgui_gl3 STATIC ${EMBERCOVE_IMGUI_OPENGL3})
target_compile_definitions(embercove_imgui_gl3 PRIVATE IMGUI_IMPL_OPENGL_LOADER_CUSTOM)
target_compile_options(embercove_imgui_gl3 PRIVATE -include epoxy/gl.h -w)
target_include_directories(embercove_imgui_gl3 PRIVATE /usr/include/imgui/backends)
target_link_libraries(embercove_imgui_gl3 PUBLIC PkgConfig::IMGUI PkgConfig::EPOXY Freetype::Freetype)

add_executable(menu_floppy ${CMAKE_CURRENT_LIST_DIR}/menu_floppy_main.cpp)
target_link_libraries(menu_floppy PRIVATE stb)
set(EMBERCOVE_MENU_FLOPPY ${CMAKE_CURRENT_BINARY_DIR}/floppy.png)
add_custom_command(OUTPUT ${EMBERCOVE_MENU_FLOPPY}
  COMMAND menu_floppy ${EMBERCOVE_MENU_FLOPPY}
  DEPENDS menu_floppy
  COMMENT "Drawing the menu's floppy picture"
  VERBATIM)

set(menu_shared_src ${CMAKE_CURRENT_LIST_DIR}/menu_shared.cpp)
target_sources(embercove_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/menu.cpp ${CMAKE_CURRENT_LIST_DIR}/menu_model.cpp
               ${menu_shared_src} ${EMBERCOVE_MENU_FLOPPY})
set_source_files_properties(${menu_shared_src} PROPERTIES
  COMPILE_DEFINITIONS "MENU_FONT_REGULAR=\"${EMBERCOVE_LATO_REGULAR}\";MENU_FONT_BOLD=\"${EMBERCOVE_LATO_BOLD}\";MENU_FLOPPY_PNG=\"${EMBERCOVE_MENU_FLOPPY}\""
  OBJECT_DEPENDS "${EMBERCOVE_LATO_REGULAR};${EMBERCOVE_LATO_BOLD};${EMBERCOVE_MENU_FLOPPY}")
target_link_libraries(embercove_cli PUBLIC embercove_imgui_gl3)
