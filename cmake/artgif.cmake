# Renders an animation from an awk script that writes SVG frames (cmake -P):
#   -DSCRIPT=x.awk -DLOGO=applogo.svg -DOUT=x.gif -DPCT=125 -DFRAMES=30
#   -DAWK=awk -DRSVG=rsvg-convert -DCONVERT=convert -DGIFSICLE=gifsicle
# Frames are 540 x 360 at 96 DPI and shown 100 ms each, looping.
# x.gif stores each frame as its difference from the one before; x.plain.gif,
# every frame whole, stays beside it as the reference the tests compare with.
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
