#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehavior-
# Sanitizer and libFuzzer) into $FUZZ_BUILD_DIR/fuzz/ (default build-fuzz/),
# and nothing else: only the libraries the targets read through. A folder
# already configured with FUZZ=ON (the sanitizer test build, say) is built
# as it is. Does nothing, with a note, when clang is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
DIR=${FUZZ_BUILD_DIR:-build-fuzz}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, fuzz targets not built" >&2
  exit 0
fi
if [ ! -f "$DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON -DVIZU_TELAS=OFF -DBUILD_TESTING=OFF -DWERROR=OFF >/dev/null
fi
if ! grep -q '^FUZZ:BOOL=ON' "$DIR/CMakeCache.txt"; then
  echo "fuzz: $DIR is not a fuzz build (configured without -DFUZZ=ON)" >&2
  exit 1
fi
cmake --build "$DIR" --target fuzz -j "${FUZZ_JOBS:-$(nproc)}"
