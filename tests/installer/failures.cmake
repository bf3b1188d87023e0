# Failures through the real installer: full and read-only volumes (tmpfs
# mounted as Wine drives), a damaged package, a file held open. It skips when
# no tmpfs can be mounted.
if(TARGET demo_setup AND TARGET tarrow_testhelper)
  add_test(NAME installer_failures COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/failures.sh" "${TARROW_OUT_DIR}")
  set_tests_properties(installer_failures PROPERTIES TIMEOUT 600 RESOURCE_LOCK pointer SKIP_RETURN_CODE 77
                       ENVIRONMENT "SHOTS=${CMAKE_CURRENT_BINARY_DIR}/installer_failures")
endif()
