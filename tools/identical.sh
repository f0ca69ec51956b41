#!/usr/bin/env bash
# Runs two builds of Tandelio on the same motions with the same options and checks that every converted
# file, every exit code and the console text are the same, byte for byte. For changes that must not change
# what a conversion gives (speed-ups).
#
#   tools/identical.sh <reference Tandelio> [<Tandelio to check>] [<folder of motions>]
#
# The program to check defaults to build/default/apps/Tandelio, the motions to the folder VMDCONV_TESTDATA
# names (absolute, or from the project's root) as for the tests, else ../shared/testdata/vmd.
# Beside them it converts a made dance of 36,000 bone keys with twist keys and the made dance shaped like a
# real one (36,764 bone keys, every bone keyed on frames of its own; tools/makesample of the build checked).
# With DETAIL=1 it also runs the option sets at display level 1, whose console text is compared
# without the curve fits' detail lines (their count is not part of a conversion's result); the files
# must be the same there too. JOBS cases run at a time (3 when unset). Prints one line per difference and a total; exits with 1 on any difference.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
ref=${1:?usage: tools/identical.sh <reference Tandelio> [<Tandelio to check>] [<folder of motions>]}
new=${2:-$here/build/default/apps/Tandelio}
testdata=${VMDCONV_TESTDATA:-../shared/testdata/vmd}
case $testdata in /*) ;; *) testdata=$here/$testdata ;; esac
motions=${3:-$testdata}
ref=$(realpath "$ref")
new=$(realpath "$new")
makesample=$(dirname "$new")/../tools/makesample

work=$(mktemp -d "${TMPDIR:-/tmp}/identical.XXXXXX")
trap 'rm -rf "$work"' EXIT

inputs=()
for f in "$motions"/*.vmd; do [ -f "$f" ] && inputs+=("$(realpath "$f")"); done
if [ -x "$makesample" ]; then
    "$makesample" -twist "$work/dance36k.vmd" 2000 >/dev/null && inputs+=("$work/dance36k.vmd")
    "$makesample" -dance "$work/realshaped.vmd" >/dev/null && inputs+=("$work/realshaped.vmd")
else
    echo "no makesample beside $new: the made dances are left out"
fi

optionsets=(
    "-ND -AI -LA3 -LH3 -RA3 -RH3"
    "-AS"
    "-ND -AS"
    "-ND -LA3 -LH3 -RA3 -RH3"
    "-ND -AI -ATE -LA3 -LH3 -RA3 -RH3"
    "-ND -AI -WTE1 -LA3 -LH3 -RA3 -RH3 -LW3 -RW3"
    "-ND -SLV1 -LA3 -LH3 -RA3 -RH3"
    "-ND -AI -SLV2 -kSLV0.5 -LA3 -LH3 -RA3 -RH3"
    "-ND -AI -LA2 -LH2 -RA2 -RH2 -kLA0.5 -kRH0.7"
    "-ND -AI -LA1 -LH1 -RA1 -RH1"
    "-ND -AI -FL2 -EA0.5 -LA3 -LH3 -RA3 -RH3"
    "-ND -AI -FL1 -LA3 -RA3"
    "-ND -AI -NN1 -CHK1 -LA3 -LH3 -RA3 -RH3"
    "-ND -MXUB3 -MXUB2 -MXNEK"
    "-ND -MXGTC1 -MXMTC1 -MXSP1 -MXTZ1 -MXWSTC1"
    "-ND -MXLBTC0.5 -MXPLBTC0.5 -MXLIKP1"
    "-ND -AS -AI -RMX1 -LA3 -LH3 -RA3 -RH3"
    "-ND -SORT"
    "-ND -FL1 -EAP0.02 -MXGTM1 -MXLBTC1 -MXSP1 -MXTZ1 -MXLIKP1"
    # With the model pose files below (pose:<kind>): each program runs as a copy beside them, one after
    # the other in the same folder, so that the paths they print are the same.
    "pose:pmx -ND -PC -AI -LA3 -LH3 -RA3 -RH3"
    "pose:pmx -ND -PC -FCAP -FPCTZ -PCLTZ -FRTZRY20 -EA0.5 -FL2 -MXMTC1 -LA3 -RA3"
    "pose:vrm -ND -PC -PCVAAS20 -PCRTZ -PCVATZY25 -PCFLR0 -PCRLL0 -MXSP1 -LA3 -LH3 -RA3 -RH3"
)
detail=${DETAIL:-0}

# Model pose files (pose:<kind> below).
# shellcheck source=tools/posefiles.sh
source "$here/tools/posefiles.sh"
makeposes "$work"
export work

# One case: both programs on one input with one option set, each in a folder of its own; prints a line per
# difference.
onecase() {
    local input=$1 opts=$2 level=$3 dir=$4
    local o="$opts${level:+ $level}" what side f n poses=
    what="$(basename "$input") $o"
    case $o in pose:*) poses=${o%% *}; poses=${poses#pose:}; o=${o#* } ;; esac
    for side in ref new; do
        local prog=$ref
        [ "$side" = new ] && prog=$new
        if [ -n "$poses" ]; then
            rm -rf "$dir/prog"
            mkdir -p "$dir/prog"
            cp "$prog" "$dir/prog/Tandelio"
            cp "$work/poses-$poses"/*.ini "$dir/prog/"
            prog=$dir/prog/Tandelio
        fi
        mkdir -p "$dir/$side"
        cp "$input" "$dir/$side/"
        # shellcheck disable=SC2086
        (cd "$dir/$side" && "$prog" $o "$(basename "$input")" </dev/null >console.txt 2>&1; echo $? >rc.txt)
        if [ -n "$level" ]; then
            grep -v '^  [LR] ka=' "$dir/$side/console.txt" >"$dir/$side.console"
        else
            cp "$dir/$side/console.txt" "$dir/$side.console"
        fi
        rm "$dir/$side/console.txt"
    done
    for f in "$dir"/ref/*; do
        n=$(basename "$f")
        if [ ! -f "$dir/new/$n" ]; then
            echo "DIFF $what: $n missing"
        elif ! cmp -s "$f" "$dir/new/$n"; then
            echo "DIFF $what: $n differs"
        fi
    done
    for f in "$dir"/new/*; do
        [ -e "$dir/ref/$(basename "$f")" ] || echo "DIFF $what: $(basename "$f") extra"
    done
    cmp -s "$dir/ref.console" "$dir/new.console" || echo "DIFF $what: console text differs"
    rm -rf "${dir:?}"
}
export -f onecase
export ref new

levels=("")
[ "$detail" = 1 ] && levels+=("-D1")
n=0
for input in "${inputs[@]}"; do
    for opts in "${optionsets[@]}"; do
        for level in "${levels[@]}"; do
            n=$((n + 1))
            printf '%s\0%s\0%s\0%s\0' "$input" "$opts" "$level" "$work/case$n"
        done
    done
done | xargs -0 -n 4 -P "${JOBS:-3}" bash -c 'onecase "$@"' onecase >"$work/diffs.txt"
cat "$work/diffs.txt"
differences=$(wc -l <"$work/diffs.txt")
cases=$((${#inputs[@]} * ${#optionsets[@]} * ${#levels[@]}))
echo "$cases cases on ${#inputs[@]} motions, $differences differences"
[ "$differences" -eq 0 ]
