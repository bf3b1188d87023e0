# The uninstaller's window with real mouse and keyboard input, in a Wine
# prefix of its own (the test stage runs inside Xvfb).
if(TARGET Uninstall)
  add_test(NAME uninstall_window COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/window.sh" "${TARROW_OUT_DIR}"
           $<$<TARGET_EXISTS:Corvo>:$<TARGET_FILE:Corvo>>)
  set_tests_properties(uninstall_window PROPERTIES TIMEOUT 300 RESOURCE_LOCK pointer)
endif()
