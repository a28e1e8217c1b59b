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
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_DISABLE_STACK_DUMP=1"
    TIMEOUT 600)
endfunction()
