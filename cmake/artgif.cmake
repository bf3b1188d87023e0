# Renders an animation from an awk script that writes SVG frames (cmake -P):
#   -DSCRIPT=x.awk -DLOGO=applogo.svg -DOUT=x.gif -DPCT=125 -DFRAMES=30
#   -DAWK=awk -DRSVG=rsvg-convert -DCONVERT=convert
# Frames are 540 x 360 at 96 DPI and shown 100 ms each, looping.
get_filename_component(name "${OUT}" NAME_WE)
get_filename_component(dir "${OUT}" DIRECTORY)
set(tmp "${dir}/${name}.frames")
file(REMOVE_RECURSE "${tmp}")
file(MAKE_DIRECTORY "${tmp}")
execute_process(COMMAND "${AWK}" -v frames=${FRAMES} -v "out=${tmp}" -v "logo=${LOGO}" -f "${SCRIPT}"
  RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "${SCRIPT} failed")
endif()
math(EXPR w "(540 * ${PCT} + 50) / 100")
math(EXPR h "(360 * ${PCT} + 50) / 100")
file(GLOB frames "${tmp}/f*.svg")
list(SORT frames)
set(pngs)
foreach(svg ${frames})
  string(REGEX REPLACE "\\.svg$" ".png" png "${svg}")
  execute_process(COMMAND "${RSVG}" -w ${w} -h ${h} -o "${png}" "${svg}" RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "rsvg-convert failed on ${svg}")
  endif()
  list(APPEND pngs "${png}")
endforeach()
# One palette for all frames and no dithering: flat areas stay still.
execute_process(COMMAND "${CONVERT}" -delay 10 ${pngs} +dither +map -loop 0 "${OUT}" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "convert failed on ${OUT}")
endif()
file(REMOVE_RECURSE "${tmp}")
