# The shipped documents and images, read from the built programs' files.
if(NOT TARGET installer OR NOT TARGET Uninstall)
  return()
endif()
tarrow_test(test_artwork artwork tarrow_skinui)
add_dependencies(test_artwork installer Uninstall)
target_link_libraries(test_artwork PRIVATE gdiplus)
