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

# Model pose files: a PMX model with its arms lowered by the angle given (the right side mirrors the left),
# with the trunk's and the IK bones' points; a VRM model's points at its own scale (1/13.5), without the
# thumb 0 and the twist axes.
posefile() {  # type, arm angle, scale, what to leave out (a pattern of keys)
    awk -v type="$1" -v down="$2" -v k="$3" -v skip="${4:-^$}" 'BEGIN {
        n = split("SL 0.4 15.6 0.3 0|UA 1.5 15.4 0.4 0|LA 4.7 15.4 0.3 1|W 7.3 15.4 0.45 1|HT 8.6 15.35 0.45 1|" \
                  "TP 7.55 15.3 0.15 1|TI 7.85 15.2 -0.1 1|TD 8.15 15.15 -0.3 1|TT 8.4 15.1 -0.45 1|" \
                  "IP 8.05 15.4 0.2 1|II 8.5 15.38 0.17 1|ID 8.8 15.35 0.15 1|IT 9.02 15.31 0.15 1|" \
                  "MP 8.0 15.4 0.37 1|MI 8.48 15.38 0.36 1|MD 8.8 15.35 0.35 1|MT 9.04 15.31 0.35 1|" \
                  "RP 7.95 15.4 0.55 1|RI 8.38 15.38 0.55 1|RD 8.68 15.35 0.55 1|RT 8.9 15.31 0.55 1|" \
                  "LP 7.9 15.4 0.72 1|LI 8.25 15.38 0.73 1|LD 8.5 15.35 0.74 1|LT 8.68 15.31 0.75 1|" \
                  "UL 0.9 10.2 0.1 0|LL 1.0 5.9 -0.05 0|F 1.0 1.7 0.25 0|FT 1.0 0.7 -1.35 0|" \
                  "LK 1.0 1.7 0.25 0|LKP 1.0 0.0 0.25 0|AK 7.3 15.4 0.45 1", pts, "|")
        a = -down * 3.14159265358979 / 180; c = cos(a); s = sin(a)
        printf "Model=\"%s model\"\r\nType=%s\r\n", type, type
        for (side = 0; side < 2; ++side) {
            for (i = 1; i <= n; ++i) {
                split(pts[i], p, " ")
                key = (side ? "R" : "L") p[1]
                if (key ~ skip) continue
                x = p[2]; y = p[3]
                if (p[5] == 1) { dx = x - 1.5; dy = y - 15.4; x = 1.5 + dx * c - dy * s; y = 15.4 + dx * s + dy * c }
                printf "%s= %.6f %.6f %.6f\r\n", key, (side ? -x : x) * k, y * k, p[4] * k
            }
        }
        m = split("MTH 0 0 0|CTR 0 8.4 0|GRV 0 8.6 0|WST 0 9.8 0.1|LB1 0 10.9 0.1|UB1 0 11.2 0.1|" \
                  "UB2 0 12.6 0.1|UB3 0 14.0 0.1|NEK 0 16.1 0.1|HED 0 17.2 0.1", tr, "|")
        for (i = 1; i <= m; ++i) { split(tr[i], p, " "); printf "%s= %.6f %.6f %.6f\r\n", p[1], p[2] * k, p[3] * k, p[4] * k }
    }'
}
mkdir -p "$work/poses-pmx" "$work/poses-vrm"
posefile PMX 0 1 >"$work/poses-pmx/srcpose.ini"
posefile PMX 30 1 "^LTP$" >"$work/poses-pmx/trgpose.ini"
posefile VRM 0 0.0740741 "TP$" >"$work/poses-vrm/srcpose.ini"
posefile PMX 25 1 >"$work/poses-vrm/trgpose.ini"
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
