#!/usr/bin/env bash
# Installs the benchmark's anchor (OpenCV for Python), builds swivlet-rotate
# and runs bench/batch_bench.py: one --edges run against 1,000 single runs and
# against the obvious OpenCV script. Not a test; takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target swivlet-rotate >/dev/null
# The system's Python, where the Debian packages install.
exec /usr/bin/python3 bench/batch_bench.py --rotate build/swivlet-rotate "$@"
