# The demo package signed as a vendor signs it (osslsigncode, a throwaway
# certificate), installed and uninstalled silently.
if(TARGET demo_setup)
  add_test(NAME installer_signed COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/signing.sh" "${CMAKE_BINARY_DIR}/demo/stage"
                                         $<TARGET_FILE:installer> "${TARROW_MKPACKAGE}")
  set_tests_properties(installer_signed PROPERTIES TIMEOUT 300)
endif()
