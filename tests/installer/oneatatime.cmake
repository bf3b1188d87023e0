# The real installer and uninstaller one at a time, with a package made for it.
if(TARGET installer AND TARGET Uninstall AND TARGET tarrow_testhelper)
  add_test(NAME installer_one_at_a_time COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/oneatatime.sh"
    "${TARROW_OUT_DIR}" "${TARROW_MKPACKAGE}")
  set_tests_properties(installer_one_at_a_time PROPERTIES TIMEOUT 300)
endif()
