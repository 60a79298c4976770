#!/usr/bin/env bash
# Renders every DANFE fixture in every built-in form (and the event and
# voiding reports) to PNG pages for review by eye:
#   tests/danfe/renderizar.sh [build folder] [output folder]
# The test program writes the PDFs; pdftoppm turns each page into a PNG.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
SAIDA=${2:-$BUILD/danfe-png}
mkdir -p "$SAIDA"
cmake --build "$BUILD" --target test_danfe >/dev/null
VIZU_DANFE_SAIDA="$(cd "$SAIDA" && pwd)" "$BUILD/tests/test_danfe" \
  --gtest_filter='*ParaRevisao*' >/dev/null
for pdf in "$SAIDA"/*.pdf; do
  pdftoppm -png -r 80 "$pdf" "${pdf%.pdf}"
done
ls "$SAIDA"/*.png
