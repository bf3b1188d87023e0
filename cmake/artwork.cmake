# The programs' images, rasterised from the SVG sources in res/art at build
# time for 100, 125, 150 and 200 per cent.
#
#   tarrow_artwork(<target> <resource script>)
#
# The resource script lists its images as ART_PNG(id, name) and
# ART_GIF(id, name) (res/art/artwork.rh); every name listed there is made
# into <binary dir>/art/<percent>/<name>.png or .gif:
#   res/art/<name>.svg   a strip of cells (data-cells="n" on the root element)
#   res/art/<name>.awk   a PNG: the script writes <name>.svg, drawn as above;
#                        a GIF: the script writes the SVG frames
#                        (scripts run after res/art/common.awk, their shared functions)
#   qrcode               the product's web address as a QR code
# Each image is recompressed losslessly; its plain rendering stays beside it
# as <name>.plain.png or .gif, and <binary dir>/art/images.txt lists
# "<id> <name>.<png|gif> <percent>" a line, so tests can compare the two.
include_guard(GLOBAL)
find_program(TARROW_RSVG rsvg-convert REQUIRED)
find_program(TARROW_QRENCODE qrencode REQUIRED)
find_program(TARROW_CONVERT convert REQUIRED)
find_program(TARROW_GIFSICLE gifsicle REQUIRED)
find_program(TARROW_OPTIPNG optipng REQUIRED)
find_program(TARROW_AWK NAMES mawk gawk awk REQUIRED)
set(TARROW_ART_SRC "${CMAKE_SOURCE_DIR}/res/art" CACHE INTERNAL "")
set(TARROW_ART_PERCENTS 100 125 150 200 CACHE INTERNAL "")
set(TARROW_ART_FRAMES 30 CACHE INTERNAL "")

function(tarrow_artwork target rc)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${rc}")
  file(STRINGS "${rc}" entries REGEX "^ART_(PNG|GIF)\\(")
  get_filename_component(rc_dir "${rc}" DIRECTORY)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/art")
  # A drawing script may read any source of the folder.
  file(GLOB art_inputs CONFIGURE_DEPENDS "${TARROW_ART_SRC}/*.svg" "${TARROW_ART_SRC}/common.awk")
  set(images)
  set(index "")
  foreach(entry ${entries})
    if(NOT entry MATCHES "^ART_(PNG|GIF)\\( *([0-9]+) *, *([A-Za-z0-9_]+) *\\)")
      message(FATAL_ERROR "${rc}: cannot read '${entry}'")
    endif()
    set(kind "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_3}")
    set(id "${CMAKE_MATCH_2}")
    string(TOLOWER "${kind}" ext)
    foreach(pct ${TARROW_ART_PERCENTS})
      string(APPEND index "${id} ${name}.${ext} ${pct}\n")
      file(MAKE_DIRECTORY "${out}/${pct}")
      if(kind STREQUAL "GIF")
        set(file "${out}/${pct}/${name}.gif")
        set(src "${TARROW_ART_SRC}/${name}.awk")
        add_custom_command(OUTPUT "${file}"
          COMMAND "${CMAKE_COMMAND}" -DSCRIPT=${src} -DART=${TARROW_ART_SRC}
                  -DOUT=${file} -DPCT=${pct} -DFRAMES=${TARROW_ART_FRAMES} -DAWK=${TARROW_AWK}
                  -DRSVG=${TARROW_RSVG} -DCONVERT=${TARROW_CONVERT} -DGIFSICLE=${TARROW_GIFSICLE}
                  -P "${CMAKE_SOURCE_DIR}/cmake/artgif.cmake"
          DEPENDS "${src}" ${art_inputs} "${CMAKE_SOURCE_DIR}/cmake/artgif.cmake"
          COMMENT "Animation ${name} at ${pct}%" VERBATIM)
      elseif(name STREQUAL "qrcode")
        set(file "${out}/${pct}/${name}.png")
        add_custom_command(OUTPUT "${file}"
          COMMAND "${CMAKE_COMMAND}" -DSTRINGS=${rc_dir}/strings.xml -DCARD=${TARROW_ART_SRC}/qrcard.svg
                  -DOUT=${file} -DPCT=${pct} -DQRENCODE=${TARROW_QRENCODE} -DRSVG=${TARROW_RSVG}
                  -DCONVERT=${TARROW_CONVERT} -DOPTIPNG=${TARROW_OPTIPNG}
                  -P "${CMAKE_SOURCE_DIR}/cmake/artqr.cmake"
          DEPENDS "${rc_dir}/strings.xml" "${TARROW_ART_SRC}/qrcard.svg" "${CMAKE_SOURCE_DIR}/cmake/artqr.cmake"
                  "${CMAKE_SOURCE_DIR}/cmake/artoptipng.cmake"
          COMMENT "QR code at ${pct}%" VERBATIM)
      else()
        set(file "${out}/${pct}/${name}.png")
        set(src "${TARROW_ART_SRC}/${name}.svg")
        set(deps "${src}")
        if(NOT EXISTS "${src}" AND EXISTS "${TARROW_ART_SRC}/${name}.awk")
          set(src "${TARROW_ART_SRC}/${name}.awk")
          set(deps "${src}" ${art_inputs})
        endif()
        add_custom_command(OUTPUT "${file}"
          COMMAND "${CMAKE_COMMAND}" -DSRC=${src} -DOUT=${file} -DPCT=${pct}
                  -DRSVG=${TARROW_RSVG} -DCONVERT=${TARROW_CONVERT} -DOPTIPNG=${TARROW_OPTIPNG}
                  -DAWK=${TARROW_AWK} -DART=${TARROW_ART_SRC}
                  -P "${CMAKE_SOURCE_DIR}/cmake/artraster.cmake"
          DEPENDS ${deps} "${CMAKE_SOURCE_DIR}/cmake/artraster.cmake" "${CMAKE_SOURCE_DIR}/cmake/artoptipng.cmake"
          COMMENT "Image ${name} at ${pct}%" VERBATIM)
      endif()
      list(APPEND images "${file}")
    endforeach()
  endforeach()
  file(WRITE "${out}/images.txt" "${index}")
  file(GLOB docs "${rc_dir}/*.xml" "${rc_dir}/*.manifest")
  add_custom_target(${target}_art DEPENDS ${images})
  # Other resource scripts that include these images depend on this list.
  set_property(TARGET ${target}_art PROPERTY TARROW_IMAGES "${images};${TARROW_ART_SRC}/artwork.rh")
  add_dependencies(${target} ${target}_art)
  set_source_files_properties("${rc}" PROPERTIES
    OBJECT_DEPENDS "${images};${docs};${TARROW_ART_SRC}/artwork.rh")
  target_include_directories(${target} PRIVATE "$<$<COMPILE_LANGUAGE:RC>:${out};${TARROW_ART_SRC}>")
endfunction()
