# Silent install and uninstall of the demo package in a Wine prefix of its
# own, compared with a snapshot of the prefix taken before.
if(TARGET demo_setup)
  add_test(NAME uninstall_roundtrip COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/roundtrip.sh" "${TARROW_OUT_DIR}")
  set_tests_properties(uninstall_roundtrip PROPERTIES TIMEOUT 300)
endif()
