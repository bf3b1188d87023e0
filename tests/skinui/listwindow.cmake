# The list window of the real-input test: a skinned window with a 200-item
# list, scrolled through xdotool under the test stage's Xvfb at 100 and 200
# per cent (listwindow/listwindow.sh), which also takes its screenshots.
if(NOT TARGET tarrow_skinui)
  return()
endif()
include("${CMAKE_SOURCE_DIR}/cmake/artwork.cmake")
set(lw_dir "${CMAKE_CURRENT_LIST_DIR}/listwindow")
add_executable(listwindow WIN32 "${lw_dir}/listwindow.cpp" "${lw_dir}/listwindow.rc")
tarrow_target(listwindow)
target_link_options(listwindow PRIVATE -municode ${TARROW_STATIC_LINK})
target_link_libraries(listwindow PRIVATE tarrow_skinui tarrow_common)
set_target_properties(listwindow PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TARROW_OUT_DIR}/tests")
tarrow_artwork(listwindow "${lw_dir}/listwindow.rc")
add_test(NAME list_window COMMAND bash "${lw_dir}/listwindow.sh" $<TARGET_FILE:listwindow>
         "${CMAKE_SOURCE_DIR}/out/screenshots")
