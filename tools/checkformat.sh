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
files=()
while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$@" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' \) -print0 | sort -z)
# One formatter process formats copies of them all in place (its start costs
# more than a file); each copy, at its path below $COPY, is then
# compared with its original.
COPY=$(mktemp -d)
trap 'rm -rf "$COPY"' EXIT
if ((${#files[@]})); then
  cp --parents -t "$COPY" "${files[@]}"
  "$FORMAT" --style=file:"$ROOT/.clang-format" -i "${files[@]/#/$COPY/}" || { echo "$FORMAT failed"; exit 1; }
fi
bad=0
for i in "${!files[@]}"; do
  if ! cmp -s "$COPY/${files[$i]}" "${files[$i]}"; then
    echo "not formatted: ${files[$i]#"$ROOT"/}"
    bad=$((bad + 1))
  fi
done
if ((bad)); then
  echo "$bad file(s) not formatted: run $FORMAT -i on them"
  exit 1
fi
echo "all files formatted"
