#!/bin/sh
# Installs the build into a fresh folder and checks that the manual pages and
# the bash completion are where man and bash-completion look, and that man
# shows each page without a formatting fault. Usage: check_installed_docs.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
staged=$(mktemp -d)
trap 'rm -rf "$staged"' EXIT
"$cmake" --install "$build" --prefix "$staged" >/dev/null
test -f "$staged/share/bash-completion/completions/swivlet-rotate"
for page in swivlet swivlet-rotate; do
  file="$staged/share/man/man1/$page.1"
  test -f "$file"
  if command -v man >/dev/null; then
    faults=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    if [ -n "$faults" ]; then
      echo "$page.1: $faults"
      exit 1
    fi
  else
    echo "man is not installed: $page.1 placed, not shown"
  fi
done
# Found by man itself through the installed tree.
if command -v man >/dev/null; then
  MANPATH="$staged/share/man" man -w swivlet-rotate | grep -q "$staged"
fi
