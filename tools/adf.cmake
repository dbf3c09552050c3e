# ADF disk-image builder: the library the tests link, and the adf-build command.
add_library(adf_builder STATIC ${CMAKE_CURRENT_LIST_DIR}/adf_builder.cpp)
target_include_directories(adf_builder PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_executable(adf-build ${CMAKE_CURRENT_LIST_DIR}/adf_build_main.cpp)
target_link_libraries(adf-build PRIVATE adf_builder host_file)
set_target_properties(adf-build PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
