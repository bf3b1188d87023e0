# Rasterises one SVG strip at one DPI factor (cmake -P):
#   -DSRC=strip.svg -DOUT=image.png -DPCT=125 -DRSVG=rsvg-convert -DCONVERT=convert
#   -DOPTIPNG=optipng
# The root element's width and height are the strip's size in 96-DPI pixels;
# data-cells="n" splits it into n cells side by side. Every cell is drawn on
# its own to the size the skins code scales a cell to (half away from zero),
# so cell borders stay on whole pixels at every factor.
file(READ "${SRC}" svg)
string(REGEX MATCH "<svg[^>]*>" root "${svg}")
string(REGEX MATCH " width=\"([0-9]+)\"" _ "${root}")
set(w "${CMAKE_MATCH_1}")
string(REGEX MATCH " height=\"([0-9]+)\"" _ "${root}")
set(h "${CMAKE_MATCH_1}")
set(cells 1)
if(root MATCHES " data-cells=\"([0-9]+)\"")
  set(cells "${CMAKE_MATCH_1}")
endif()
if(NOT w OR NOT h)
  message(FATAL_ERROR "${SRC}: the root element needs whole-pixel width and height")
endif()
math(EXPR cw "${w} / ${cells}")
math(EXPR check "${cw} * ${cells}")
if(NOT check EQUAL w)
  message(FATAL_ERROR "${SRC}: width ${w} is not ${cells} equal cells")
endif()
math(EXPR sw "(${cw} * ${PCT} + 50) / 100")
math(EXPR sh "(${h} * ${PCT} + 50) / 100")

string(REGEX REPLACE "<\\?xml[^>]*\\?>" "" body "${svg}")
get_filename_component(name "${OUT}" NAME_WE)
get_filename_component(dir "${OUT}" DIRECTORY)
set(tmp "${dir}/${name}.cells")
file(MAKE_DIRECTORY "${tmp}")
set(parts)
math(EXPR last "${cells} - 1")
foreach(i RANGE ${last})
  math(EXPR x "${i} * ${cw}")
  file(WRITE "${tmp}/${i}.svg"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"${sw}\" height=\"${sh}\" viewBox=\"${x} 0 ${cw} ${h}\" preserveAspectRatio=\"none\">\n${body}\n</svg>\n")
  execute_process(COMMAND "${RSVG}" -w ${sw} -h ${sh} -o "${tmp}/${i}.png" "${tmp}/${i}.svg"
    RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "rsvg-convert failed on ${SRC} cell ${i}")
  endif()
  list(APPEND parts "${tmp}/${i}.png")
endforeach()
set(plain "${dir}/${name}.plain.png")
execute_process(COMMAND "${CONVERT}" -background none ${parts} +append "PNG32:${plain}" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "convert failed on ${SRC}")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/artoptipng.cmake")
file(REMOVE_RECURSE "${tmp}")
