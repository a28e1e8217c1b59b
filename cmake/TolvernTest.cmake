# A bus address that cannot be reached, so no test starts a bus of its own.
set(TOLVERN_TEST_NO_BUS "unix:path=/dev/null/no-session-bus")

# tolvern_add_test(<source.cpp> [GUI] [LIBS lib...])
# Makes one test executable from one source file, named after the file, and
# registers it with CTest. A test links the core and the test support only;
# GUI adds the window libraries, Qt Test and a QApplication main.
function(tolvern_add_test source)
  cmake_parse_arguments(ARG "GUI" "" "LIBS" ${ARGN})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE tolvern_test_gui_main ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE tolvern_test_core_main ${ARG_LIBS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  # No session bus: without one, libdbus forks to launch a bus, and under
  # the sanitizers that child can hang before its exec, keeping every file
  # the test had open (the folder lock among them).
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_DISABLE_STACK_DUMP=1;DBUS_SESSION_BUS_ADDRESS=${TOLVERN_TEST_NO_BUS}"
    TIMEOUT 600)
endfunction()
