# Patch installers made by mkpackage --base, applied by the real installer
# over their base and refused over anything else.
if(TARGET installer)
  add_test(NAME installer_patch COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/patch.sh"
    "${TARROW_OUT_DIR}" "${TARROW_MKPACKAGE}")
  set_tests_properties(installer_patch PROPERTIES TIMEOUT 300)
endif()
