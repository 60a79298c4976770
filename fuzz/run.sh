#!/usr/bin/env bash
# Runs every fuzz target for a bounded time: fuzz/run.sh [seconds per target
# (default 5)] [target ...]. Starts from the committed seed corpus
# fuzz/corpus/<target>/ (never written to); what a run adds stays in
# build-fuzz/corpus/<target>/, crashing inputs in build-fuzz/artifacts/.
# Targets run two at a time (FUZZ_PARALLEL overrides). Exits non-zero when
# any target fails.
set -uo pipefail
cd "$(dirname "$0")/.."
SEGUNDOS=${1:-5}
shift || true
./fuzz/build.sh || exit 1
[ -d build-fuzz/fuzz ] || exit 0
if [ $# -gt 0 ]; then ALVOS=("$@"); else
  mapfile -t ALVOS < <(sed -n 's/^vizu_fuzz(\([a-z_0-9]*\) .*/\1/p' fuzz/CMakeLists.txt)
fi
mkdir -p build-fuzz/artifacts build-fuzz/logs
rodar() {
  local alvo=$1
  mkdir -p "build-fuzz/corpus/$alvo" "fuzz/corpus/$alvo"
  if "build-fuzz/fuzz/fuzz_$alvo" "build-fuzz/corpus/$alvo" "fuzz/corpus/$alvo" \
      -max_total_time="$SEGUNDOS" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="build-fuzz/artifacts/$alvo-" -print_final_stats=1 \
      >"build-fuzz/logs/$alvo.log" 2>&1; then
    echo "fuzz: $alvo ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/logs/$alvo.log" | grep -o '[0-9]*$') runs in ${SEGUNDOS}s)"
  else
    echo "fuzz: $alvo FAILED (build-fuzz/logs/$alvo.log)"
    tail -n 40 "build-fuzz/logs/$alvo.log"
    return 1
  fi
}
export -f rodar
export SEGUNDOS
printf '%s\n' "${ALVOS[@]}" | xargs -P "${FUZZ_PARALLEL:-2}" -I{} bash -c 'rodar {}'
