# Image and document fixtures of test_skinui: flat-coloured PNG and GIF cells
# made with ImageMagick at build time, compiled in as resources.
if(NOT TARGET test_skinui)
  return()
endif()
find_program(TARROW_CONVERT convert REQUIRED)
set(fx_src "${CMAKE_CURRENT_LIST_DIR}/fixtures")
set(fx_out "${CMAKE_CURRENT_BINARY_DIR}/skinui_fixtures")
file(MAKE_DIRECTORY "${fx_out}")

# name -> convert arguments
set(fx_cells4 -size 26x22 xc:red -size 26x22 xc:lime -size 26x22 xc:blue -size 26x22 xc:white +append)
set(fx_three -size 5x8 xc:red -size 10x8 xc:lime -size 5x8 xc:blue +append)
set(fx_vthree -size 8x5 xc:red -size 8x10 xc:lime -size 8x5 xc:blue -append)
set(fx_square -size 160x160 xc:red)
set(fx_small -size 10x10 xc:red)
set(fx_small125 -size 13x13 xc:lime)
set(fx_nine
  "(" -size 10x10 xc:red -size 10x10 xc:lime -size 10x10 xc:red +append ")"
  "(" -size 10x10 xc:lime -size 10x10 xc:blue -size 10x10 xc:lime +append ")"
  "(" -size 10x10 xc:red -size 10x10 xc:lime -size 10x10 xc:red +append ")" -append)
# Translucent, every pixel different: a copy that rounds or shifts shows.
set(fx_glass -size 30x30 "gradient:#FF000020-#0000FFE0" -channel A -fx "0.1+0.8*i/w" +channel)
# The nine cells with a clear centre.
set(fx_hollow "(" -size 10x10 xc:red -size 10x10 xc:lime -size 10x10 xc:red +append ")"
  "(" -size 10x10 xc:lime -size 10x10 xc:none -size 10x10 xc:lime +append ")"
  "(" -size 10x10 xc:red -size 10x10 xc:lime -size 10x10 xc:red +append ")" -append)
set(fx_images cells4 three vthree square small small125 nine glass hollow)
set(fx_files)
foreach(img ${fx_images})
  add_custom_command(OUTPUT "${fx_out}/${img}.png"
    COMMAND "${TARROW_CONVERT}" ${fx_${img}} "PNG32:${fx_out}/${img}.png"
    VERBATIM)
  list(APPEND fx_files "${fx_out}/${img}.png")
endforeach()
# The other forms the art comes in: plain RGB, and a palette with clear pixels.
set(fx_rgb -size 40x30 "gradient:#FF8000-#0040C0")
set(fx_palette -size 20x20 xc:none -fill "#3366CC" -draw "rectangle 4,4 15,15" -fill "#E0E0E0" -draw "rectangle 8,2 11,17")
foreach(img rgb:PNG24 palette:PNG8)
  string(REPLACE ":" ";" parts "${img}")
  list(GET parts 0 name)
  list(GET parts 1 form)
  add_custom_command(OUTPUT "${fx_out}/${name}.png"
    COMMAND "${TARROW_CONVERT}" ${fx_${name}} "${form}:${fx_out}/${name}.png"
    VERBATIM)
  list(APPEND fx_files "${fx_out}/${name}.png")
endforeach()
add_custom_command(OUTPUT "${fx_out}/anim.gif"
  COMMAND "${TARROW_CONVERT}" -delay 5 -size 8x8 xc:red -delay 0 -size 8x8 xc:lime
          -delay 20 -size 8x8 xc:blue -loop 0 "${fx_out}/anim.gif"
  VERBATIM)
list(APPEND fx_files "${fx_out}/anim.gif")

configure_file("${fx_src}/skinui.rc.in" "${fx_out}/skinui.rc" @ONLY)
add_custom_target(test_skinui_fixtures DEPENDS ${fx_files})
add_dependencies(test_skinui test_skinui_fixtures)
# The XML documents are compiled in as they are: an edit must rebuild the script.
file(GLOB fx_docs CONFIGURE_DEPENDS "${fx_src}/*.xml")
set_source_files_properties("${fx_out}/skinui.rc" PROPERTIES OBJECT_DEPENDS "${fx_files};${fx_docs}")
target_sources(test_skinui PRIVATE "${fx_out}/skinui.rc")
