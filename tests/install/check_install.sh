#!/bin/sh
# Installs the build into a fresh folder and checks one part of what lands
# there, where desktops, man and bash-completion look for it:
#   programs  both programs, the icon at every size desktops ask for, and the
#             desktop entry, which hands the window a file and names the
#             picture types it opens;
#   docs      the manual pages and the bash completion, each page shown by man
#             without a formatting fault and found by man through the tree.
# Usage: check_install.sh CMAKE BUILD_DIR programs|docs
set -eu
cmake=$1
build=$2
part=$3
staged=$(mktemp -d)
trap 'rm -rf "$staged"' EXIT
"$cmake" --install "$build" --prefix "$staged" >/dev/null

fault() {
  echo "$*"
  exit 1
}

check_programs() {
  for program in swivlet swivlet-rotate; do
    test -x "$staged/bin/$program" || fault "bin/$program is not placed"
  done
  for size in 16 22 24 32 48 64 128 256; do
    icon="$staged/share/icons/hicolor/${size}x${size}/apps/swivlet.png"
    file "$icon" | grep -q "PNG image data, $size x $size" || fault "$icon: $(file -b "$icon")"
  done
  entry="$staged/share/applications/swivlet.desktop"
  test -f "$entry" || fault "the desktop entry is not placed"
  grep -qx 'Exec=swivlet %f' "$entry" || fault "the desktop entry does not hand swivlet a file"
  grep -qx 'MimeType=image/jpeg;image/png;' "$entry" || fault "the desktop entry names other types"
}

check_docs() {
  test -f "$staged/share/bash-completion/completions/swivlet-rotate" ||
    fault "the bash completion is not placed"
  for page in swivlet swivlet-rotate; do
    file="$staged/share/man/man1/$page.1"
    test -f "$file" || fault "$page.1 is not placed"
    if command -v man >/dev/null; then
      faults=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
      [ -z "$faults" ] || fault "$page.1: $faults"
    else
      echo "man is not installed: $page.1 placed, not shown"
    fi
  done
  # Found by man itself through the installed tree.
  if command -v man >/dev/null; then
    MANPATH="$staged/share/man" man -w swivlet-rotate | grep -q "$staged" ||
      fault "man does not find swivlet-rotate in the installed tree"
  fi
}

case $part in
  programs) check_programs ;;
  docs) check_docs ;;
  *) fault "usage: check_install.sh CMAKE BUILD_DIR programs|docs" ;;
esac
