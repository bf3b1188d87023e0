#!/bin/bash
# Checks that every source file below SRC includes only what its layer may
# use, and fails naming each offending line.
#   tools/checklayers.sh [SRC]        (default: the src folder beside tools/)
# Our own headers are included as "folder/name.h"; any other quoted include
# is 7-Zip's (system and other third-party headers use <>).
set -u
SRC=${1:-$(dirname "$0")/../src}

# Which files may include which of our folders: the first pattern that
# matches a file's path below SRC holds. A file may always include its own
# folder; "7zip" stands for 7-Zip's headers.
RULES='
libinstall/7z*                 common 7zip
libinstall/sha256.*            common 7zip
libinstall/*                   common
common/*                       -
skinui/*                       common
uninstall/uninstallengine.*    libinstall common
uninstall/silentuninstall.*    libinstall common
uninstall/selfdelete.*         libinstall common
uninstall/*                    libinstall skinui common
installer/silentinstall.*      libinstall common
installer/*                    libinstall skinui common
'

# The folders of ours, so "x/y.h" can be told from a 7-Zip header.
OURS=" $(cd "$SRC" && for d in */; do printf '%s ' "${d%/}"; done)"

allowed_for() { # rel -> $allowed: the allowed list, or nothing when no rule matches
  local pattern list
  allowed=
  while read -r pattern list; do
    [ -n "$pattern" ] || continue
    # shellcheck disable=SC2053  # the pattern is meant to glob
    if [[ $1 == $pattern ]]; then
      allowed=${list:--}
      return
    fi
  done <<<"$RULES"
}

INCLUDE='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)"'
status=0
while IFS= read -r file; do
  rel=${file#"$SRC"/}
  own=${rel%%/*}
  allowed_for "$rel"
  if [ -z "$allowed" ]; then
    echo "$file: no layer rule for this file"
    status=1
    continue
  fi
  while IFS= read -r hit; do
    line=${hit%%:*}
    text=${hit#*:}
    # Matched in the shell: a program started per line costs seconds.
    target=
    [[ $text =~ $INCLUDE ]] && target=${BASH_REMATCH[1]}
    layer=${target%%/*}
    if [ "$layer" = "$target" ] || [[ $OURS != *" $layer "* ]]; then
      layer=7zip
    fi
    [ "$layer" = "$own" ] && continue
    [[ " $allowed " == *" $layer "* ]] && continue
    echo "$file:$line: $text   ($rel may use: $allowed)"
    status=1
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find "$SRC" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

[ $status -eq 0 ] && echo "include layers: all files keep to their layer"
exit $status
