# test_pages: both dialogs' page tables against their own layouts.
if(NOT TARGET tarrow_installer OR NOT TARGET tarrow_uninstalldlg)
  return()
endif()
tarrow_test(test_pages pages tarrow_installer tarrow_uninstalldlg)
set(pages_res "${CMAKE_SOURCE_DIR}/res")
configure_file("${CMAKE_CURRENT_LIST_DIR}/pages_test.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/pages_test.rc" @ONLY)
target_sources(test_pages PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/pages_test.rc")
set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/pages_test.rc" PROPERTIES
  OBJECT_DEPENDS "${pages_res}/installer/maindlg.xml;${pages_res}/uninstall/mainwindow.xml")
