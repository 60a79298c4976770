#!/usr/bin/env bash
# Builds and runs every test, in build/: the same configuration as the
# set-up's program (cmake/compilacao.sh), so the libraries the set-up built
# are not compiled again; only the test programs are added.
# With --sanitize: the libraries below the screens (foundation, document, web
# services, interchange, the local authority) and their tests, built with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/; with
# clang there, the same build also holds the fuzz targets
# (FUZZ_BUILD_DIR=build-sanitize fuzz/run.sh runs them without building
# again). The screens' programs are tested in the plain build.
set -euo pipefail
cd "$(dirname "$0")"
source cmake/compilacao.sh

DIR=$VIZU_BUILD
FLAGS=("${VIZU_CONFIGURACAO[@]}" -DBUILD_TESTING=ON)
if [ "${1:-}" = "--sanitize" ]; then
  # Line tables only: a failure's backtrace still names file and line, and
  # full debug information would make the compile a third slower.
  DIR=build-sanitize
  FLAGS=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DVIZU_TELAS=OFF)
  LINHAS=-g1
  if command -v clang++ >/dev/null 2>&1; then
    FLAGS+=(-DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON)
    LINHAS=-gline-tables-only
  fi
  FLAGS+=(-DCMAKE_CXX_FLAGS_DEBUG="$LINHAS")
fi
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$DIR" "${FLAGS[@]}"
cmake --build "$DIR"
# Twice as many tests as cores: the sale roads' and data module's programs
# spend most of their time waiting on the database, the local authority and
# their child processes, and the DANFE's programs fill the cores meanwhile.
ctest --test-dir "$DIR" --output-on-failure -j "$((JOBS * 2))"
