# The packaged installer and the uninstaller it deploys, under real mouse and
# keyboard input, in a Wine prefix of their own (the test stage runs inside
# Xvfb). The pointer is shared by every test that moves it.
if(TARGET demo_setup AND TARGET Uninstall)
  add_test(NAME installer_roundtrip COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/interactive.sh" "${TARROW_OUT_DIR}"
                                           "${TARROW_MKPACKAGE}" "${TARROW_OUT_DIR}/tests/slow.7z")
  # A failed step leaves a screenshot of the screen there.
  set_tests_properties(installer_roundtrip PROPERTIES TIMEOUT 900 RESOURCE_LOCK pointer
                       ENVIRONMENT "SHOTS=${CMAKE_CURRENT_BINARY_DIR}/installer_roundtrip")
endif()
