# A screen reader's walk of both programs' windows, from a client program of
# its own, under real input in a Wine prefix of its own (the test stage runs
# inside Xvfb).
add_executable(accwalk "${CMAKE_CURRENT_LIST_DIR}/accwalk.cpp")
tarrow_target(accwalk)
target_link_options(accwalk PRIVATE -municode)
target_link_libraries(accwalk PRIVATE uuid oleacc ole32 oleaut32 ${TARROW_STATIC_LINK})
set_target_properties(accwalk PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TARROW_OUT_DIR}/tests")

if(TARGET demo_setup AND TARGET Uninstall)
  add_test(NAME screenreader_walk COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/screenreader.sh" "${TARROW_OUT_DIR}"
           $<TARGET_FILE:accwalk>)
  set_tests_properties(screenreader_walk PROPERTIES TIMEOUT 900 RESOURCE_LOCK pointer)
endif()
