# Front-end modules that need no window: disk images and disk roles.
add_executable(frontend_disks_test ${CMAKE_CURRENT_LIST_DIR}/frontend_disks_test.cpp)
target_link_libraries(frontend_disks_test PRIVATE embercove_disks adf_builder GTest::gtest_main)
gtest_discover_tests(frontend_disks_test)

# The settings file.
add_executable(frontend_settings_test ${CMAKE_CURRENT_LIST_DIR}/frontend_settings_test.cpp)
target_link_libraries(frontend_settings_test PRIVATE embercove_disks GTest::gtest_main)
gtest_discover_tests(frontend_settings_test)

# The command line and the headless run: the library, and the real program.
add_executable(frontend_cli_test ${CMAKE_CURRENT_LIST_DIR}/frontend_cli_test.cpp)
target_link_libraries(frontend_cli_test PRIVATE embercove_cli adf_builder GTest::gtest_main)
target_compile_definitions(frontend_cli_test PRIVATE TILTWORKSAGA_BIN="$<TARGET_FILE:tiltworksaga>")
add_dependencies(frontend_cli_test tiltworksaga)
gtest_discover_tests(frontend_cli_test)

# Screenshots: the PNG writer, read back by an independent reader.
add_executable(frontend_png_test ${CMAKE_CURRENT_LIST_DIR}/frontend_png_test.cpp)
target_link_libraries(frontend_png_test PRIVATE embercove_cli GTest::gtest_main)
gtest_discover_tests(frontend_png_test)
embercove_guest(NAME cli_colours SOURCE ${CMAKE_CURRENT_LIST_DIR}/guest/cli_colours.s KIND flat ORG 1000)
embercove_guest_embed(TARGET frontend_cli_test NAMES cli_colours)

# The stereo mix against its own closed forms, and the ring reader.
add_executable(frontend_stereo_test ${CMAKE_CURRENT_LIST_DIR}/frontend_stereo_test.cpp)
target_link_libraries(frontend_stereo_test PRIVATE embercove_stereo GTest::gtest_main)
gtest_discover_tests(frontend_stereo_test)

# The picture's geometry (a table of windows, scale rules and views), and the
# picture drawn into a real window under Xvfb and read back.
add_executable(frontend_video_test ${CMAKE_CURRENT_LIST_DIR}/frontend_video_test.cpp)
target_link_libraries(frontend_video_test PRIVATE embercove_video GTest::gtest_main)
gtest_discover_tests(frontend_video_test TEST_FILTER "VideoRect.*:VideoView.*")
# Window tests run on a private Xvfb screen each (tools/xvfb_run.sh).
find_program(XVFB Xvfb)
if(XVFB)
  set(XVFB_RUN bash ${CMAKE_SOURCE_DIR}/tools/xvfb_run.sh)
endif()
if(XVFB)
  add_test(NAME frontend_video_window
           COMMAND ${XVFB_RUN} $<TARGET_FILE:frontend_video_test> --gtest_filter=VideoWindow.*)
endif()

# Bindings and controllers against a test game with two joystick ports and
# commands of its own; controllers are SDL's virtual joysticks.
add_executable(frontend_bindings_test ${CMAKE_CURRENT_LIST_DIR}/frontend_bindings_test.cpp)
target_link_libraries(frontend_bindings_test PRIVATE embercove_input GTest::gtest_main)
gtest_discover_tests(frontend_bindings_test)

# The real program in a window under Xvfb, read back from the X server;
# sound through SDL's disk driver.
embercove_guest(NAME window_pattern SOURCE ${CMAKE_CURRENT_LIST_DIR}/guest/window_pattern.s KIND flat ORG 1000)
add_executable(window_test ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp)
target_link_libraries(window_test PRIVATE embercove_cli adf_builder GTest::gtest_main)
target_compile_definitions(window_test PRIVATE TILTWORKSAGA_BIN="$<TARGET_FILE:tiltworksaga>"
                                               DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
# The real program built with a test game that keeps a writable disk.
add_executable(keptdisk ${CMAKE_SOURCE_DIR}/frontend/main.cpp ${CMAKE_CURRENT_LIST_DIR}/kept_game.cpp)
target_link_libraries(keptdisk PRIVATE embercove_cli)
embercove_guest(NAME kept_write SOURCE ${CMAKE_CURRENT_LIST_DIR}/guest/kept_write.s KIND flat ORG 1000)
target_compile_definitions(window_test PRIVATE KEPTDISK_BIN="$<TARGET_FILE:keptdisk>")
add_dependencies(window_test tiltworksaga keptdisk demo_disks)
embercove_guest_embed(TARGET window_test NAMES window_pattern kept_write)
if(XVFB)
  add_test(NAME window COMMAND ${XVFB_RUN} $<TARGET_FILE:window_test>)
  if(EMBERCOVE_SANITIZE)
    # The system's GL driver and D-Bus library keep allocations to the end of
    # the process; leaks are looked for by every other test.
    set_tests_properties(window frontend_video_window PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()

# The desktop entry and its icon.
add_executable(frontend_desktop_test ${CMAKE_CURRENT_LIST_DIR}/frontend_desktop_test.cpp)
target_link_libraries(frontend_desktop_test PRIVATE embercove_cli GTest::gtest_main)
gtest_discover_tests(frontend_desktop_test)

# The menu's model without a window: note, banner and disk-light timing, the
# scale rule, the pages a game gets and what the refreshes fill in.
add_executable(frontend_menu_test ${CMAKE_CURRENT_LIST_DIR}/frontend_menu_test.cpp)
target_link_libraries(frontend_menu_test PRIVATE embercove_cli adf_builder GTest::gtest_main)
gtest_discover_tests(frontend_menu_test)

# The menu in the real program's window under Xvfb, one CTest test per case so
# that they run side by side; a test build of the program brings a game with
# hacks, a joystick port and commands of its own.
add_executable(menutest ${CMAKE_SOURCE_DIR}/frontend/main.cpp ${CMAKE_CURRENT_LIST_DIR}/menu_game.cpp)
target_link_libraries(menutest PRIVATE embercove_cli)
add_executable(menu_window_test ${CMAKE_CURRENT_LIST_DIR}/menu_window_test.cpp)
target_link_libraries(menu_window_test PRIVATE GTest::gtest_main)
target_include_directories(menu_window_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(menu_window_test PRIVATE TILTWORKSAGA_BIN="$<TARGET_FILE:tiltworksaga>"
                                                    MENUTEST_BIN="$<TARGET_FILE:menutest>"
                                                    DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
add_dependencies(menu_window_test tiltworksaga menutest demo_disks)
if(XVFB)
  foreach(case WithoutDisksItOpensItselfAndBootsWhatOpenDiskGives OverTheGameItPausesSavesLoadsAndResets
               HacksAndControlsOfAGameThatHasThem)
    add_test(NAME menu_window.${case}
             COMMAND ${XVFB_RUN} $<TARGET_FILE:menu_window_test>
                     --gtest_filter=MenuWindow.${case})
    if(EMBERCOVE_SANITIZE)
      set_tests_properties(menu_window.${case} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endif()
  endforeach()
endif()

# The rewind ring over long runs of a machine, in memory.
add_executable(frontend_rewind_test ${CMAKE_CURRENT_LIST_DIR}/frontend_rewind_test.cpp)
target_link_libraries(frontend_rewind_test PRIVATE embercove_cli GTest::gtest_main)
target_include_directories(frontend_rewind_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
gtest_discover_tests(frontend_rewind_test)

# A window session recorded with --record under Xvfb, replayed headless.
add_executable(record_window_test ${CMAKE_CURRENT_LIST_DIR}/record_window_test.cpp)
target_link_libraries(record_window_test PRIVATE GTest::gtest_main)
target_include_directories(record_window_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(record_window_test PRIVATE TILTWORKSAGA_BIN="$<TARGET_FILE:tiltworksaga>"
                                                      DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
add_dependencies(record_window_test tiltworksaga demo_disks)
if(XVFB)
  add_test(NAME record_window COMMAND ${XVFB_RUN} $<TARGET_FILE:record_window_test>)
  if(EMBERCOVE_SANITIZE)
    set_tests_properties(record_window PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()
