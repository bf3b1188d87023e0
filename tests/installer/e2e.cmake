# The packaged installer end to end, silent, in a Wine prefix of its own.
if(TARGET demo_setup)
  add_test(NAME installer_e2e COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/e2e.sh" "${TARROW_OUT_DIR}")
  set_tests_properties(installer_e2e PROPERTIES TIMEOUT 300)
endif()
