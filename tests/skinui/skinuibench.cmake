# bench/skinuibench.exe: the UI repaint benchmark (built with the tests, run
# on demand: tools/wine-run.sh out/win64/tests/skinuibench.exe).
if(NOT TARGET test_skinui)
  return()
endif()
add_executable(skinuibench "${CMAKE_SOURCE_DIR}/bench/skinuibench.cpp"
  "${CMAKE_CURRENT_BINARY_DIR}/skinui_fixtures/skinui.rc")
tarrow_target(skinuibench)
add_dependencies(skinuibench test_skinui_fixtures)
target_link_libraries(skinuibench PRIVATE tarrow_skinui ${TARROW_STATIC_LINK})
set_target_properties(skinuibench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TARROW_OUT_DIR}/tests")
