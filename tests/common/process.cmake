# Helper programs of the common tests: a stand-in for the programs the setup
# starts, and a small library to hold loaded. Both land beside the test programs.
add_executable(tarrow_testhelper "${CMAKE_CURRENT_LIST_DIR}/helper/testhelper.cpp")
tarrow_target(tarrow_testhelper)
target_link_libraries(tarrow_testhelper PRIVATE tarrow_common ${TARROW_STATIC_LINK})
set_target_properties(tarrow_testhelper PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TARROW_OUT_DIR}/tests")

add_library(tarrow_testdll SHARED "${CMAKE_CURRENT_LIST_DIR}/helper/testdll.cpp")
tarrow_target(tarrow_testdll)
target_link_libraries(tarrow_testdll PRIVATE ${TARROW_STATIC_LINK})
set_target_properties(tarrow_testdll PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY "${TARROW_OUT_DIR}/tests")

add_dependencies(test_common tarrow_testhelper tarrow_testdll)

# Wine 8 cannot create junctions or symbolic links from Windows code, but it
# shows a host symbolic link to a folder as a folder link; a setup step makes
# such a tree before the common tests run (reached through drive Z:).
set(TARROW_LINK_FIXTURE "${CMAKE_CURRENT_BINARY_DIR}/linkfixture")
add_test(NAME test_common_linkfixture COMMAND sh -c
  "rm -rf '${TARROW_LINK_FIXTURE}' && mkdir -p '${TARROW_LINK_FIXTURE}/outside/target' '${TARROW_LINK_FIXTURE}/tree/sub' && echo keep > '${TARROW_LINK_FIXTURE}/outside/target/keep.txt' && echo a > '${TARROW_LINK_FIXTURE}/tree/a.txt' && echo b > '${TARROW_LINK_FIXTURE}/tree/sub/b.txt' && ln -s '${TARROW_LINK_FIXTURE}/outside/target' '${TARROW_LINK_FIXTURE}/tree/link' && ln -s '${TARROW_LINK_FIXTURE}/outside/target' '${TARROW_LINK_FIXTURE}/toplink'")
set_tests_properties(test_common_linkfixture PROPERTIES FIXTURES_SETUP tarrow_linkfixture)
set_property(TEST test_common APPEND PROPERTY FIXTURES_REQUIRED tarrow_linkfixture)
set_property(TEST test_common APPEND PROPERTY ENVIRONMENT "TARROW_LINK_FIXTURE=${TARROW_LINK_FIXTURE}")
