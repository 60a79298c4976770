#!/usr/bin/env bash
# Builds and runs every test. With --sanitize the build uses ASan and UBSan
# (in build-sanitize/).
set -euo pipefail
cd "$(dirname "$0")"

DIR=build-tests
FLAGS=(-DCMAKE_BUILD_TYPE=Debug)
if [ "${1:-}" = "--sanitize" ]; then
  DIR=build-sanitize
  FLAGS+=(-DSANITIZE=ON)
fi
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$DIR" -G Ninja "${FLAGS[@]}"
cmake --build "$DIR"
ctest --test-dir "$DIR" --output-on-failure -j "$JOBS"
