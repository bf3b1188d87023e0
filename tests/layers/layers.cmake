# The include direction of every file in src/ (a plain script, no Wine), and
# the check itself on a small tree that breaks it (its output decides: the
# bad line must be named, the good file must not).
add_test(NAME layers_includes COMMAND bash "${CMAKE_SOURCE_DIR}/tools/checklayers.sh" "${CMAKE_SOURCE_DIR}/src")

set(TARROW_LAYERS_BAD "${CMAKE_CURRENT_BINARY_DIR}/layers-bad")
add_test(NAME layers_check_fails_on_a_bad_include COMMAND sh -c
  "rm -rf '${TARROW_LAYERS_BAD}' && mkdir -p '${TARROW_LAYERS_BAD}/common' '${TARROW_LAYERS_BAD}/skinui' && printf '#include \"common/b.h\"\\n' > '${TARROW_LAYERS_BAD}/skinui/ok.cpp' && printf '// up\\n#include \"skinui/ok.h\"\\n' > '${TARROW_LAYERS_BAD}/common/a.cpp' && bash '${CMAKE_SOURCE_DIR}/tools/checklayers.sh' '${TARROW_LAYERS_BAD}'")
set_tests_properties(layers_check_fails_on_a_bad_include PROPERTIES
  PASS_REGULAR_EXPRESSION "common/a\\.cpp:2: #include \"skinui/ok\\.h\""
  FAIL_REGULAR_EXPRESSION "skinui/ok\\.cpp")
