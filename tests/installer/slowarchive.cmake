# The archive of a package that takes seconds to decode, for the tests that
# close an installer while it still unpacks (closing.sh, interactive.sh):
# made once, each test packs it behind the installer it runs.
set(TARROW_SLOW_ARCHIVE "${TARROW_OUT_DIR}/tests/slow.7z")
add_custom_command(
  OUTPUT "${TARROW_SLOW_ARCHIVE}"
  COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/makeslow.sh" "${TARROW_SLOW_ARCHIVE}"
  DEPENDS "${CMAKE_CURRENT_LIST_DIR}/makeslow.sh"
  COMMENT "The slow package's archive"
  VERBATIM)
add_custom_target(slow_archive ALL DEPENDS "${TARROW_SLOW_ARCHIVE}")
