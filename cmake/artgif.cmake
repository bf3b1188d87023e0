# Renders an animation from an awk script that writes SVG frames (cmake -P):
#   -DSCRIPT=x.awk -DART=res/art -DOUT=x.gif -DPCT=125 -DFRAMES=30
#   -DAWK=awk -DRSVG=rsvg-convert -DCONVERT=convert -DGIFSICLE=gifsicle
# Frames are 540 x 360 at 96 DPI and shown 100 ms each, looping. When the
# script also writes region.txt ("x y w h" in 96-DPI pixels), the animation
# is that part of the frames only: what moves, to be drawn over a still picture.
# x.gif stores each frame as its difference from the one before; x.plain.gif,
# every frame whole, stays beside it as the reference the tests compare with.
get_filename_component(name "${OUT}" NAME_WE)
get_filename_component(dir "${OUT}" DIRECTORY)
set(tmp "${dir}/${name}.frames")
file(REMOVE_RECURSE "${tmp}")
file(MAKE_DIRECTORY "${tmp}")
execute_process(COMMAND "${AWK}" -v frames=${FRAMES} -v "out=${tmp}" -v "art=${ART}" -f "${ART}/common.awk"
  -f "${SCRIPT}" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "${SCRIPT} failed")
endif()
math(EXPR w "(540 * ${PCT} + 50) / 100")
math(EXPR h "(360 * ${PCT} + 50) / 100")
set(crop)
if(EXISTS "${tmp}/region.txt")
  file(READ "${tmp}/region.txt" region)
  if(NOT region MATCHES "^([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+)")
    message(FATAL_ERROR "${SCRIPT}: cannot read its region '${region}'")
  endif()
  set(crop_geometry)
  foreach(i 1 2 3 4)
    math(EXPR v "${CMAKE_MATCH_${i}} * ${PCT}")
    math(EXPR whole "${v} % 100")
    if(whole)
      message(FATAL_ERROR "${SCRIPT}: its region is not on whole pixels at ${PCT}%")
    endif()
    math(EXPR v "${v} / 100")
    list(APPEND crop_geometry ${v})
  endforeach()
  list(GET crop_geometry 0 cx)
  list(GET crop_geometry 1 cy)
  list(GET crop_geometry 2 cw)
  list(GET crop_geometry 3 ch)
  set(crop -crop "${cw}x${ch}+${cx}+${cy}" +repage)
endif()
file(GLOB frames "${tmp}/f*.svg")
list(SORT frames)
set(pngs)
foreach(svg ${frames})
  string(REGEX REPLACE "\\.svg$" ".png" png "${svg}")
  execute_process(COMMAND "${RSVG}" -w ${w} -h ${h} -o "${png}" "${svg}" RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "rsvg-convert failed on ${svg}")
  endif()
  if(crop)
    execute_process(COMMAND "${CONVERT}" "${png}" ${crop} "${png}" RESULT_VARIABLE rc)
    if(rc)
      message(FATAL_ERROR "convert failed cropping ${png}")
    endif()
  endif()
  list(APPEND pngs "${png}")
endforeach()
# One palette for all frames and no dithering: flat areas stay still.
set(plain "${dir}/${name}.plain.gif")
execute_process(COMMAND "${CONVERT}" -delay 10 ${pngs} +dither +map -loop 0 "${plain}" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "convert failed on ${plain}")
endif()
# Lossless: only the pixels that change are stored, the rest is transparent
# and shows the frame before. --careful sends a clear code whenever a frame's
# code table runs full: Wine's GIF decoder refuses the whole image when codes
# follow a full table (which the format allows).
execute_process(COMMAND "${GIFSICLE}" --careful -O3 "${plain}" -o "${OUT}" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "gifsicle failed on ${plain}")
endif()
file(REMOVE_RECURSE "${tmp}")
