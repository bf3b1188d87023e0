#!/bin/bash
# Fails naming every C/C++ file below the given folders that the root
# .clang-format would change. The formatter's version is pinned: another
# version formats some constructs differently.
#   tools/checkformat.sh [DIR ...]   (default: src tests tools bench beside tools/)
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
FORMAT=${CLANG_FORMAT:-clang-format-14}
command -v "$FORMAT" >/dev/null || { echo "$FORMAT not found (./build.sh installs it)"; exit 1; }
[ $# -gt 0 ] || set -- "$ROOT/src" "$ROOT/tests" "$ROOT/tools" "$ROOT/bench"
bad=0
while IFS= read -r -d '' f; do
  if ! "$FORMAT" --style=file:"$ROOT/.clang-format" "$f" | cmp -s - "$f"; then
    echo "not formatted: ${f#"$ROOT"/}"
    bad=$((bad + 1))
  fi
done < <(find "$@" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' \) -print0 | sort -z)
if ((bad)); then
  echo "$bad file(s) not formatted: run $FORMAT -i on them"
  exit 1
fi
echo "all files formatted"
