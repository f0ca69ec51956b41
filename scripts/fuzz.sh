#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang++) and runs each for the given number of seconds
# (default 30). Exits non-zero when a target finds a crash, a leak or undefined behaviour.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
cmake --preset fuzz >/dev/null
# Targets as fuzz/CMakeLists.txt names them: fuzz/fuzz_<name>.cpp is the target fuzz_<name>.
targets=()
for src in fuzz/fuzz_*.cpp; do
  [ -f "$src" ] || continue
  targets+=("$(basename "$src" .cpp)")
done
# Only the fuzz targets: the other programs would link instrumented libraries without the fuzzer.
cmake --build --preset fuzz --target "${targets[@]}"
status=0
for target in "${targets[@]}"; do
  corpus="build/fuzz/corpus/${target}"
  mkdir -p "$corpus"
  # The motion targets start from real motions: the committed sample and the shared test motions.
  seeds=()
  maxlen=4096
  if [[ "$target" == *vmd* ]]; then
    [ -d samples ] && seeds+=("$PWD/samples")
    [ -d ../shared/testdata/vmd ] && seeds+=("$(cd ../shared/testdata/vmd && pwd)")
    maxlen=65536
  fi
  echo "== ${target}: ${seconds} s"
  if ! (cd build/fuzz && "./fuzz/${target}" -max_total_time="${seconds}" -max_len="${maxlen}" -timeout=20 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="${target}-" "corpus/${target}" ${seeds[@]+"${seeds[@]}"}); then
    echo "${target}: crash found (see build/fuzz/${target}-*)" >&2
    status=1
  fi
done
exit "$status"
