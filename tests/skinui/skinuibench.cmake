# bench/skinuibench.exe: the UI benchmarks (built with the tests, run on
# demand by bench/ui.sh): repaint cost, the progress page's CPU load and the
# time to the first image. Resources: the installer's own, with a page of the
# benchmark's and three fixture images.
# The images are the message box tests' (same folder, made once).
if(NOT TARGET test_skinui OR NOT TARGET test_msgbox_art)
  return()
endif()
set(ub_res "${CMAKE_SOURCE_DIR}/bench/res")
add_executable(skinuibench "${CMAKE_SOURCE_DIR}/bench/skinuibench.cpp" "${ub_res}/uibench.rc")
tarrow_target(skinuibench)
add_dependencies(skinuibench test_skinui_fixtures test_msgbox_art)
file(GLOB ub_docs "${CMAKE_SOURCE_DIR}/res/installer/*.xml")
get_property(ub_images TARGET test_msgbox_art PROPERTY TARROW_IMAGES)
set_source_files_properties("${ub_res}/uibench.rc" PROPERTIES
  OBJECT_DEPENDS "${ub_docs};${ub_res}/progresspage.xml;${ub_images}")
target_include_directories(skinuibench PRIVATE
  "$<$<COMPILE_LANGUAGE:RC>:${CMAKE_SOURCE_DIR}/res/installer;${ub_res};${CMAKE_CURRENT_BINARY_DIR}/skinui_fixtures;${CMAKE_CURRENT_BINARY_DIR}/art;${TARROW_ART_SRC}>")
target_link_options(skinuibench PRIVATE -municode)
target_link_libraries(skinuibench PRIVATE tarrow_skinui ${TARROW_STATIC_LINK})
set_target_properties(skinuibench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TARROW_OUT_DIR}/tests")

# bench/plainwindow.exe: bench/launch.sh's reference, a plain layered window
# of the installer's size started as the installer is.
add_executable(plainwindow WIN32 "${CMAKE_SOURCE_DIR}/bench/plainwindow.cpp" "${ub_res}/plainwindow.rc")
tarrow_target(plainwindow)
target_include_directories(plainwindow PRIVATE "$<$<COMPILE_LANGUAGE:RC>:${ub_res}>")
target_link_options(plainwindow PRIVATE -municode ${TARROW_STATIC_LINK})
set_target_properties(plainwindow PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TARROW_OUT_DIR}/tests")
