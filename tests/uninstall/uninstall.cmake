# A tree with a host symbolic link inside a version folder, pointing outside
# the install root (Wine shows it as a folder link; reached through Z:).
set(TARROW_UNINSTALL_LINKS "${CMAKE_CURRENT_BINARY_DIR}/uninstall-links")
add_test(NAME test_uninstall_linkfixture COMMAND sh -c
  "rm -rf '${TARROW_UNINSTALL_LINKS}' && mkdir -p '${TARROW_UNINSTALL_LINKS}/outside' '${TARROW_UNINSTALL_LINKS}/root/10.01.07C' && echo keep > '${TARROW_UNINSTALL_LINKS}/outside/keep.txt' && echo x > '${TARROW_UNINSTALL_LINKS}/root/10.01.07C/a.txt' && printf '[Common]\\r\\nVersion=10.01.07C\\r\\n' > '${TARROW_UNINSTALL_LINKS}/root/Corvo.ini' && cp '${CMAKE_CURRENT_LIST_DIR}/links-setup.xml' '${TARROW_UNINSTALL_LINKS}/root/10.01.07C/setup.xml' && ln -s '${TARROW_UNINSTALL_LINKS}/outside' '${TARROW_UNINSTALL_LINKS}/root/10.01.07C/link' && mkdir -p '${TARROW_UNINSTALL_LINKS}/appdata/Corvo' && ln -s '${TARROW_UNINSTALL_LINKS}/outside' '${TARROW_UNINSTALL_LINKS}/appdata/Corvo/10.01.07C'")
set_tests_properties(test_uninstall_linkfixture PROPERTIES FIXTURES_SETUP tarrow_uninstall_links)
if(TEST test_uninstall)
  set_property(TEST test_uninstall APPEND PROPERTY FIXTURES_REQUIRED tarrow_uninstall_links)
  set_property(TEST test_uninstall APPEND PROPERTY ENVIRONMENT "TARROW_UNINSTALL_LINKS=${TARROW_UNINSTALL_LINKS}")
endif()
if(TARGET test_uninstall AND TARGET tarrow_testdll)
  add_dependencies(test_uninstall tarrow_testdll)
endif()

# The window's decisions and the running-application check (against the
# demo application) live in the window's own library.
if(TARGET test_uninstall AND TARGET tarrow_uninstalldlg)
  target_link_libraries(test_uninstall PRIVATE tarrow_uninstalldlg)
endif()
if(TEST test_uninstall AND TARGET Corvo)
  add_dependencies(test_uninstall Corvo)
  set_property(TEST test_uninstall APPEND PROPERTY ENVIRONMENT "TARROW_DEMO_CORVO=$<TARGET_FILE:Corvo>")
endif()
