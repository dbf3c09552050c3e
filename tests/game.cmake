# The game definition test builds its disk images with the ADF builder.
target_link_libraries(game_test PRIVATE adf_builder)
