# Included by the image scripts: recompresses ${plain} into ${OUT} without
# changing a pixel (optipng may pick a smaller colour type, such as a palette
# with alpha). ${plain} stays beside it as the reference the tests compare with.
file(REMOVE "${OUT}")
execute_process(COMMAND "${OPTIPNG}" -quiet -o2 -out "${OUT}" "${plain}" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "optipng failed on ${plain}")
endif()
