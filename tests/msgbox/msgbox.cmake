# The message box over the installer's real documents and images: its tests,
# a small program that shows one box (or a gallery of every widget) for the
# real-input test and the screenshots, and that real-input test.
if(NOT TARGET tarrow_skinui)
  return()
endif()
include("${CMAKE_SOURCE_DIR}/cmake/artwork.cmake")
set(mb_dir "${CMAKE_CURRENT_LIST_DIR}")
set(mb_rc "${mb_dir}/uires.rc")

tarrow_test(test_msgbox msgbox tarrow_skinui)
target_sources(test_msgbox PRIVATE "${mb_rc}")
tarrow_artwork(test_msgbox "${CMAKE_SOURCE_DIR}/res/installer/installer.rc")

add_executable(msgbox_demo WIN32 "${mb_dir}/demo/msgboxdemo.cpp" "${mb_rc}")
tarrow_target(msgbox_demo)
target_link_options(msgbox_demo PRIVATE -municode ${TARROW_STATIC_LINK})
target_link_libraries(msgbox_demo PRIVATE tarrow_skinui)
set_target_properties(msgbox_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TARROW_OUT_DIR}/tests")
add_dependencies(msgbox_demo test_msgbox_art)

file(GLOB mb_docs "${CMAKE_SOURCE_DIR}/res/installer/*.xml")
get_property(mb_images TARGET test_msgbox_art PROPERTY TARROW_IMAGES)
set_source_files_properties("${mb_rc}" PROPERTIES OBJECT_DEPENDS "${mb_docs};${mb_dir}/gallery.xml;${mb_images}")
foreach(t test_msgbox msgbox_demo)
  target_include_directories(${t} PRIVATE
    "$<$<COMPILE_LANGUAGE:RC>:${CMAKE_SOURCE_DIR}/res/installer;${mb_dir};${CMAKE_CURRENT_BINARY_DIR}/art;${TARROW_ART_SRC}>")
endforeach()

add_test(NAME msgbox_realinput
  COMMAND "${mb_dir}/realinput.sh" $<TARGET_FILE:msgbox_demo>)
