# Silent upgrades, /LOG, the uninstall entry and the exit codes, through the
# real programs with packages made for it.
if(TARGET installer AND TARGET Uninstall AND TARGET tarrow_testhelper)
  add_test(NAME installer_deployment COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/deploy.sh"
    "${TARROW_OUT_DIR}" "${TARROW_MKPACKAGE}")
  set_tests_properties(installer_deployment PROPERTIES TIMEOUT 300)
endif()
