#!/usr/bin/env bash
# Builds and runs every test (Debug, in build-tests/).
# With --sanitize: the libraries below the screens (foundation, document, web
# services, interchange, the local authority) and their tests, built with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/; with
# clang there, the same build also holds the fuzz targets
# (FUZZ_BUILD_DIR=build-sanitize fuzz/run.sh runs them without building
# again). The screens' programs are tested in the plain build.
set -euo pipefail
cd "$(dirname "$0")"

# The test builds carry line tables only (a failure's backtrace still names
# file and line): full debug information would make their compile a third
# slower. Configure a Debug build of your own for a debugger's full view.
DIR=build-tests
FLAGS=(-DCMAKE_BUILD_TYPE=Debug)
LINHAS=-g1
if [ "${1:-}" = "--sanitize" ]; then
  DIR=build-sanitize
  FLAGS+=(-DSANITIZE=ON -DVIZU_TELAS=OFF)
  if command -v clang++ >/dev/null 2>&1; then
    FLAGS+=(-DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON)
    LINHAS=-gline-tables-only
  fi
fi
FLAGS+=(-DCMAKE_CXX_FLAGS_DEBUG="$LINHAS")
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$DIR" -G Ninja "${FLAGS[@]}"
cmake --build "$DIR"
# Twice as many tests as cores: the sale roads' and data module's programs
# spend most of their time waiting on the database, the local authority and
# their child processes, and the DANFE's programs fill the cores meanwhile.
ctest --test-dir "$DIR" --output-on-failure -j "$((JOBS * 2))"
