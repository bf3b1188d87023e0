# Payload fixtures for test_libinstall, made at build time on the host with
# mkpackage (out/host, built before this tree) and 7z, and a program that is
# its own installer stub.
set(TARROW_MKPACKAGE "${CMAKE_SOURCE_DIR}/out/host/mkpackage" CACHE FILEPATH "Host packaging tool")
set(_payload_dir "${TARROW_OUT_DIR}/tests/payload")
set(_payload_script "${CMAKE_CURRENT_LIST_DIR}/makefixtures.sh")

add_custom_command(
  OUTPUT "${_payload_dir}/good.exe"
  COMMAND "${_payload_script}" "${TARROW_MKPACKAGE}" "${_payload_dir}"
  DEPENDS "${_payload_script}" "${CMAKE_CURRENT_LIST_DIR}/fixturelib.sh" "${TARROW_MKPACKAGE}"
  COMMENT "Payload fixtures"
  VERBATIM)
add_custom_target(payload_fixtures ALL DEPENDS "${_payload_dir}/good.exe")

if(TARGET test_libinstall)
  add_dependencies(test_libinstall payload_fixtures)

  # The stub, then the stub with its package: the test runs the latter.
  add_executable(selfextract_stub
    "${CMAKE_CURRENT_LIST_DIR}/selfstub/selfstub.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/payloadfixture.cpp")
  tarrow_target(selfextract_stub)
  target_include_directories(selfextract_stub PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}"
    "${CMAKE_CURRENT_LIST_DIR}")
  target_link_libraries(selfextract_stub PRIVATE tarrow_libinstall tarrow_testsupport
    ${TARROW_STATIC_LINK})
  set_target_properties(selfextract_stub PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/stubs")
  set(_selfextract "${TARROW_OUT_DIR}/tests/selfextract_test.exe")
  add_custom_command(
    OUTPUT "${_selfextract}"
    COMMAND "${TARROW_MKPACKAGE}" --stub $<TARGET_FILE:selfextract_stub>
            --files "${_payload_dir}/tree/files" --root-files "${_payload_dir}/tree/root"
            --out "${_selfextract}"
    DEPENDS selfextract_stub "${_payload_dir}/good.exe" "${TARROW_MKPACKAGE}"
    COMMENT "Packaging the self-extracting test program"
    VERBATIM)
  add_custom_target(selfextract_test ALL DEPENDS "${_selfextract}")
  add_test(NAME test_selfextract COMMAND "${TARROW_TEST_RUNNER}" "${_selfextract}")
endif()
