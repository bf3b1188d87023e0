# The shipped documents and images, read from the built programs' files.
if(NOT TARGET installer OR NOT TARGET Uninstall)
  return()
endif()
tarrow_test(test_artwork artwork tarrow_skinui)
add_dependencies(test_artwork installer Uninstall)
target_link_libraries(test_artwork PRIVATE gdiplus)
# Where each program's images and their plain renderings are built.
get_target_property(art_installer installer BINARY_DIR)
get_target_property(art_uninstall Uninstall BINARY_DIR)
set_property(TEST test_artwork APPEND PROPERTY ENVIRONMENT
  "TARROW_ART_INSTALLER=${art_installer}/art" "TARROW_ART_UNINSTALL=${art_uninstall}/art")
