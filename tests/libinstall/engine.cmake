# Install-engine fixtures, made on the build host by mkpackage.
set(ENGINE_FIXTURES "${TARROW_OUT_DIR}/tests/engine")
add_custom_command(
  OUTPUT "${ENGINE_FIXTURES}/good.exe"
  COMMAND sh "${CMAKE_CURRENT_SOURCE_DIR}/libinstall/makeengine.sh" "${TARROW_MKPACKAGE}" "${ENGINE_FIXTURES}"
  DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/libinstall/makeengine.sh" "${CMAKE_CURRENT_SOURCE_DIR}/libinstall/fixturelib.sh" "${TARROW_MKPACKAGE}"
  COMMENT "Making the install-engine fixtures"
  VERBATIM)
add_custom_target(engine_fixtures ALL DEPENDS "${ENGINE_FIXTURES}/good.exe")
if(TARGET test_libinstall)
  add_dependencies(test_libinstall engine_fixtures)
endif()
# A loaded module stands for a running program's file in an overwrite.
if(TARGET test_libinstall AND TARGET tarrow_testdll)
  add_dependencies(test_libinstall tarrow_testdll)
endif()
