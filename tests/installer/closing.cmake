# Closing the packaged installer under real input: the window goes at the
# click and the process soon after, with the payload's preload finished or
# still running, and after the finish page's start button.
if(TARGET demo_setup)
  add_test(NAME installer_closing COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/closing.sh" "${TARROW_OUT_DIR}"
                                          "${TARROW_MKPACKAGE}" "${TARROW_OUT_DIR}/tests/slow.7z")
  set_tests_properties(installer_closing PROPERTIES TIMEOUT 600 RESOURCE_LOCK pointer)
endif()
