#!/bin/sh
# swivlet-rotate links libjpeg and no window toolkit: scripts run it where no
# Qt is installed. Usage: tool_links_no_qt.sh SWIVLET_ROTATE
set -eu
libs=$(ldd "$1")
if ! echo "$libs" | grep -q libjpeg; then
  echo "no libjpeg among the libraries of $1:"
  echo "$libs"
  exit 1
fi
if echo "$libs" | grep -i qt; then
  exit 1
fi
