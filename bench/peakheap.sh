#!/usr/bin/env bash
# What a conversion holds in memory against the motion file's size: the peak heap (valgrind massif, the
# largest heap bytes plus their allocator overhead of any snapshot) and the resident set (max RSS from
# /usr/bin/time -v) of whole Tandelio or Corvisk processes, beside the goal of 3 times the file's bytes
# plus 8 MB, for the option sets users combine:
#
#   bench/peakheap.sh <Tandelio or Corvisk> <motion.vmd> ...
#
# OPTSETS (option sets separated by '|') replaces the sets below; a set beginning pose:pmx or pose:vrm runs
# the program as a copy beside the model pose files tools/identical.sh converts with. Prints one line per
# motion and option set (MB are 10^6 bytes) and exits with 1 when a peak passes its goal.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:?usage: bench/peakheap.sh <Tandelio or Corvisk> <motion.vmd> ...}
shift
[ $# -ge 1 ] || { echo "usage: bench/peakheap.sh <Tandelio or Corvisk> <motion.vmd> ..."; exit 2; }
command -v valgrind >/dev/null 2>&1 || { echo "peakheap: no valgrind on this machine, nothing measured"; exit 0; }
prog=$(realpath "$prog")
name=$(basename "$prog")

if [ -n "${OPTSETS:-}" ]; then
    IFS='|' read -r -a optionsets <<<"$OPTSETS"
elif [ "$name" = Corvisk ]; then
    optionsets=("-ND -R" "-ND -SORT")
else
    optionsets=(
        "-ND -LA3 -LH3 -RA3 -RH3 -AI"
        "-ND -AI -ATE -LA3 -LH3 -RA3 -RH3"
        "-ND -AS"
        "-ND -SORT"
        "pose:pmx -ND -PC -AI -LA3 -LH3 -RA3 -RH3"
        "pose:vrm -ND -PC -PCVAAS20 -PCRTZ -PCVATZY25 -PCFLR0 -PCRLL0 -MXSP1 -LA3 -LH3 -RA3 -RH3"
    )
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/peakheap.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=tools/posefiles.sh
source "$here/tools/posefiles.sh"
makeposes "$work"

over=0
printf '%-28s %10s  %-44s %9s %9s %9s\n' motion bytes options "heap MB" "RSS MB" "goal MB"
for input in "$@"; do
    bytes=$(stat -c %s "$input")
    for opts in "${optionsets[@]}"; do
        poses=
        case $opts in pose:*) poses=${opts%% *}; poses=${poses#pose:}; opts=${opts#* } ;; esac
        file=$(basename "$input")
        # A fresh folder for each run: the motion, and the program's copy beside the pose files.
        setup() {
            run=$prog
            rm -rf "$work/case"
            mkdir -p "$work/case"
            if [ -n "$poses" ]; then
                cp "$prog" "$work/case/$name"
                cp "$work/poses-$poses"/*.ini "$work/case/"
                run=$work/case/$name
            fi
            cp "$input" "$work/case/"
        }
        setup
        # shellcheck disable=SC2086
        (cd "$work/case" && valgrind --tool=massif --massif-out-file="$work/massif.out" "$run" $opts "$file" \
            </dev/null >/dev/null 2>&1)
        heap=$(awk -F= '/^mem_heap_B=/ { b = $2 } /^mem_heap_extra_B=/ { if (b + $2 > m) m = b + $2 } END { print m + 0 }' \
            "$work/massif.out")
        setup
        # shellcheck disable=SC2086
        rss=$(cd "$work/case" && /usr/bin/time -v "$run" $opts "$file" </dev/null 2>&1 >/dev/null |
            awk -F: '/Maximum resident set size/ { print $2 + 0 }')
        goal=$((3 * bytes + 8000000))
        mark=""
        [ "$heap" -gt "$goal" ] && { mark=" OVER"; over=1; }
        printf '%-28s %10d  %-44s %9.2f %9.2f %9.2f%s\n' "$file" "$bytes" "${poses:+pose:$poses }$opts" \
            "$(echo "$heap / 1000000" | bc -l)" "$(echo "${rss:-0} * 1024 / 1000000" | bc -l)" \
            "$(echo "$goal / 1000000" | bc -l)" "$mark"
    done
done
exit $over
