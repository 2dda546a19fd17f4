# `cmake --install BUILD [--prefix DIR] [--strip]` puts the program, the fake API server and their data in
# the usual places under the prefix:
#   bin/reward-app                       the application
#   bin/reward-app-fakeserver            the fake API server with its sample data
#   share/reward-app/resources           pictures and interface files
#   share/reward-app/fixtures            the fake server's sample replies and pictures
# Both programs find their data relative to their own folder, so the prefix can be anywhere and
# the installed programs run from any working folder.
if(TARGET reward-app)
  install(TARGETS reward-app RUNTIME DESTINATION bin)
endif()
if(TARGET fakeserver)
  install(PROGRAMS $<TARGET_FILE:fakeserver> DESTINATION bin RENAME reward-app-fakeserver)
  # Installed under another name than its target's, as a program: --strip strips only targets, so
  # it is stripped here as CMake strips them.
  if(CMAKE_STRIP)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/reward-app-fakeserver\")
    endif()")
  endif()
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION share/reward-app/resources)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tests/support/fixtures/ DESTINATION share/reward-app/fixtures)

# CTest: an install into a temporary prefix runs from another folder and shows its screens on
# the smallest and the largest screen profile. The two tours run at once on the real clock: under
# a minute on a quiet machine, mostly waiting, and longer under the sanitizers on a busy one.
if(TARGET reward-app AND TARGET fakeserver)
  add_test(NAME desktop.installedCopyShowsItsScreens
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-install.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(desktop.installedCopyShowsItsScreens PROPERTIES LABELS desktop TIMEOUT 300)
endif()
