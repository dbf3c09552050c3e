# The tests of the resources, timer.device and utility.library run their
# guests on a machine booted as far as DOS, on a disk the ADF builder makes.
foreach(test hle_res_test hle_timer_test hle_utility_test)
  if(TARGET ${test})
    target_link_libraries(${test} PRIVATE adf_builder)
  endif()
endforeach()
