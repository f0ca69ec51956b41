#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang++) and runs each for the given number of seconds
# (default 30). Exits non-zero when a target finds a crash, a leak or undefined behaviour.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
# The real motions: VMDCONV_TESTDATA names their folder (absolute, or from the project's root) as for the
# tests, else the shared folder beside the project.
testdata="${VMDCONV_TESTDATA:-../shared/testdata/vmd}"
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
  timeout=20
  if [[ "$target" == *vmd* ]]; then
    [ -d samples ] && seeds+=("$PWD/samples")
    [ -d "$testdata" ] && seeds+=("$(cd "$testdata" && pwd)")
    maxlen=65536
  elif [[ "$target" == fuzz_conversion ]]; then
    # Its inputs are two bytes that pick the edition, the language and the options, then the motion: the
    # sample behind a few of those pairs, the shared motions (their first 8 KB) behind the first. A whole
    # conversion of a large motion takes seconds under the sanitizers: the inputs stay small.
    seeddir="build/fuzz/seeds/${target}"
    rm -rf "$seeddir"
    mkdir -p "$seeddir"
    for pick in 00 01 02 03 05 06 08 09 0a 0c 0e 8c 41; do
      for motion in samples/*.vmd; do
        { printf "\\x${pick}\\x00"; cat "$motion"; } > "$seeddir/${pick}-$(basename "$motion")"
      done
    done
    for motion in "$testdata"/*.vmd; do
      [ -f "$motion" ] || continue
      { printf '\x00\x00'; head -c 8190 "$motion"; } > "$seeddir/00-$(basename "$motion")"
    done
    seeds+=("$PWD/$seeddir")
    maxlen=8192
    # A mix refined key by key up to the target's frame budget takes a few hundred milliseconds, and a
    # mix that fills a track to its 32767 keys takes seconds (refitting a curve for every key): slow, not
    # stuck.
    timeout=60
  fi
  echo "== ${target}: ${seconds} s"
  # Inputs are picked for mutation less often the longer they take: the few slow ones (a mix refitted
  # key by key up to its stop) would otherwise take most of the run.
  if ! (cd build/fuzz && "./fuzz/${target}" -max_total_time="${seconds}" -max_len="${maxlen}" -timeout="${timeout}" -rss_limit_mb=4096 \
        -entropic_scale_per_exec_time=1 -print_final_stats=1 -artifact_prefix="${target}-" "corpus/${target}" \
        ${seeds[@]+"${seeds[@]}"}); then
    echo "${target}: crash found (see build/fuzz/${target}-*)" >&2
    status=1
  fi
done
exit "$status"
