# tolvern_add_test(<source.cpp> [LIBS lib...])
# Makes one test executable from one source file, named after the file, and
# registers it with CTest. Every test links the shared test support.
function(tolvern_add_test source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE tolvern_test_support ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_DISABLE_STACK_DUMP=1"
    TIMEOUT 600)
endfunction()
