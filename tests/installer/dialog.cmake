# test_installer: the installer window's decisions against layout 500 and the
# string table, and its running-application checks against the demo Corvo.exe.
if(NOT TARGET tarrow_installer)
  return()
endif()
tarrow_test(test_installer installer tarrow_installer)
set(inst_res "${CMAKE_SOURCE_DIR}/res/installer")
configure_file("${CMAKE_CURRENT_LIST_DIR}/installer_test.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/installer_test.rc" @ONLY)
target_sources(test_installer PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/installer_test.rc")
set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/installer_test.rc" PROPERTIES
  OBJECT_DEPENDS "${inst_res}/strings.xml;${inst_res}/maindlg.xml")
if(TARGET Corvo)
  add_dependencies(test_installer Corvo)
  set_property(TEST test_installer APPEND PROPERTY ENVIRONMENT "TARROW_DEMO_CORVO=$<TARGET_FILE:Corvo>")
endif()
