# The finish page's code picture (cmake -P): the product's web address (the
# scheme and host of the license address in the string table) as a QR code
# with whole-pixel modules, centred on a card drawn from SVG.
#   -DSTRINGS=strings.xml -DCARD=qrcard.svg -DOUT=qrcode.png -DPCT=125
#   -DQRENCODE=qrencode -DRSVG=rsvg-convert -DCONVERT=convert -DOPTIPNG=optipng
file(READ "${STRINGS}" strings)
if(NOT strings MATCHES "id=\"licenseUrl\">(https?://[^/<]+)")
  message(FATAL_ERROR "${STRINGS}: no licenseUrl to take the web address from")
endif()
set(url "${CMAKE_MATCH_1}/")
get_filename_component(name "${OUT}" NAME_WE)
get_filename_component(dir "${OUT}" DIRECTORY)
set(tmp "${dir}/${name}.parts")
file(MAKE_DIRECTORY "${tmp}")
execute_process(COMMAND "${QRENCODE}" -l M -s 1 -m 0 -o "${tmp}/unit.png" "${url}" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "qrencode failed")
endif()
execute_process(COMMAND "${CONVERT}" "${tmp}/unit.png" -format %w info: OUTPUT_VARIABLE modules RESULT_VARIABLE rc)
math(EXPR card "(80 * ${PCT} + 50) / 100")
# About two thirds of the card, in whole pixels per module.
math(EXPR px "(${card} * 66 / 100 + ${modules} / 2) / ${modules}")
execute_process(COMMAND "${QRENCODE}" -l M -s ${px} -m 0 --foreground=173A7A --background=FFFFFF
  -o "${tmp}/code.png" "${url}" RESULT_VARIABLE rc)
execute_process(COMMAND "${RSVG}" -w ${card} -h ${card} -o "${tmp}/card.png" "${CARD}" RESULT_VARIABLE rc2)
if(rc OR rc2)
  message(FATAL_ERROR "qrencode or rsvg-convert failed")
endif()
set(plain "${dir}/${name}.plain.png")
execute_process(COMMAND "${CONVERT}" "${tmp}/card.png" "${tmp}/code.png" -gravity center -composite
  "PNG32:${plain}" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "convert failed on ${plain}")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/artoptipng.cmake")
file(REMOVE_RECURSE "${tmp}")
