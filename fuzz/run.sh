#!/usr/bin/env bash
# Runs every fuzz target for a bounded time: fuzz/run.sh [seconds per target
# (default 5)] [target ...]. Builds them first (fuzz/build.sh) in
# $FUZZ_BUILD_DIR (default build-fuzz). Starts from the committed seed corpus
# fuzz/corpus/<target>/ (never written to); what a run adds stays in
# <build>/corpus/<target>/, crashing inputs in <build>/artifacts/.
# Targets run two at a time (FUZZ_PARALLEL overrides). Exits non-zero when
# any target fails.
set -uo pipefail
cd "$(dirname "$0")/.."
SEGUNDOS=${1:-5}
shift || true
export FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
./fuzz/build.sh || exit 1
[ -d "$FUZZ_BUILD_DIR/fuzz" ] || exit 0
if [ $# -gt 0 ]; then ALVOS=("$@"); else
  mapfile -t ALVOS < <(sed -n 's/^vizu_fuzz(\([a-z_0-9]*\) .*/\1/p' fuzz/CMakeLists.txt)
fi
mkdir -p "$FUZZ_BUILD_DIR/artifacts" "$FUZZ_BUILD_DIR/logs"
rodar() {
  local alvo=$1
  local b=$FUZZ_BUILD_DIR
  mkdir -p "$b/corpus/$alvo" "fuzz/corpus/$alvo"
  if "$b/fuzz/fuzz_$alvo" "$b/corpus/$alvo" "fuzz/corpus/$alvo" \
      -max_total_time="$SEGUNDOS" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$b/artifacts/$alvo-" -print_final_stats=1 \
      >"$b/logs/$alvo.log" 2>&1; then
    echo "fuzz: $alvo ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$b/logs/$alvo.log" | grep -o '[0-9]*$') runs in ${SEGUNDOS}s)"
  else
    echo "fuzz: $alvo FAILED ($b/logs/$alvo.log)"
    tail -n 40 "$b/logs/$alvo.log"
    return 1
  fi
}
export -f rodar
export SEGUNDOS
printf '%s\n' "${ALVOS[@]}" | xargs -P "${FUZZ_PARALLEL:-2}" -I{} bash -c 'rodar {}'
