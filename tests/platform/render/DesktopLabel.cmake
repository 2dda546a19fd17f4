# Read by CTest once the cases of test_platform_render are known (the variable is gtest's list of
# the cases it found): the cases that open a real window under a virtual X server carry the
# desktop label beside their folder's, so `ctest -L desktop` runs them with the install check.
foreach(name IN LISTS test_platform_render_TESTS)
  if(name MATCHES "^(DesktopWindowTest|WindowHostTest)\\.")
    set_tests_properties("${name}" PROPERTIES LABELS "platform-render;desktop")
  endif()
endforeach()
