# Every C/C++ file of the tree as the root .clang-format has it (a plain
# script, no Wine), and the check itself on a file it must name.
add_test(NAME format_sources COMMAND bash "${CMAKE_SOURCE_DIR}/tools/checkformat.sh")

set(TARROW_FORMAT_BAD "${CMAKE_CURRENT_BINARY_DIR}/format-bad")
add_test(NAME format_check_fails_on_an_unformatted_file COMMAND sh -c
  "rm -rf '${TARROW_FORMAT_BAD}' && mkdir -p '${TARROW_FORMAT_BAD}' && printf 'int  f( ){return 1;}\\n' > '${TARROW_FORMAT_BAD}/bad.cpp' && printf 'int f() { return 1; }\\n' > '${TARROW_FORMAT_BAD}/good.cpp' && bash '${CMAKE_SOURCE_DIR}/tools/checkformat.sh' '${TARROW_FORMAT_BAD}'")
set_tests_properties(format_check_fails_on_an_unformatted_file PROPERTIES
  PASS_REGULAR_EXPRESSION "not formatted: .*bad\\.cpp"
  FAIL_REGULAR_EXPRESSION "good\\.cpp")
