#!/usr/bin/env bash
# What a conversion costs against a plain parse of the same file: the CPU time (user + system) of whole
# Tandelio processes, best of RUNS (5 when unset), beside that of node reading and parsing the file with
# the npm package mmd-parser, and their ratio, for the option sets users combine:
#
#   bench/versusparse.sh <Tandelio> <motion.vmd> ...
#
# MMDPARSER names the folder where mmd-parser is installed (node_modules/mmd-parser inside it; /tmp/jsparse
# when unset), e.g. `mkdir /tmp/jsparse && cd /tmp/jsparse && npm install mmd-parser`. Nothing is installed
# here: without node or the package the script says so and exits with 0. The machine's load counts: when
# others work on it, take the figures as rough and count instructions (valgrind --tool=callgrind) instead.
set -u
prog=${1:?usage: bench/versusparse.sh <Tandelio> <motion.vmd> ...}
shift
[ $# -ge 1 ] || { echo "usage: bench/versusparse.sh <Tandelio> <motion.vmd> ..."; exit 2; }
parser=${MMDPARSER:-/tmp/jsparse}
runs=${RUNS:-5}
if ! command -v node >/dev/null 2>&1; then
    echo "versusparse: no node on this machine, nothing measured"
    exit 0
fi
if [ ! -d "$parser/node_modules/mmd-parser" ]; then
    echo "versusparse: no mmd-parser in $parser/node_modules, nothing measured"
    exit 0
fi
prog=$(realpath "$prog")
work=$(mktemp -d "${TMPDIR:-/tmp}/versusparse.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/parse.js" <<'EOF'
const fs = require('fs');
const MMDParser = require(process.env.MMDPARSER + '/node_modules/mmd-parser');
const data = fs.readFileSync(process.argv[2]);
const vmd = new MMDParser.Parser().parseVmd(data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength));
if (!(vmd.motions.length >= 0)) process.exit(1);
EOF
export MMDPARSER=$(realpath "$parser")

# The smallest CPU time (seconds) of RUNS runs of the command, its output thrown away; run in $work/run,
# which the command may write into (a converted file is removed after every run).
best() {
    local b="" t
    for ((i = 0; i < runs; i++)); do
        rm -rf "$work/run/"*-ret*.vmd
        t=$( { TIMEFORMAT='%3U %3S'; time (cd "$work/run" && "$@" >/dev/null 2>&1 </dev/null); } 2>&1 | awk '{printf "%.3f", $1 + $2}')
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}

optionsets=(
    "-ND -LA3 -LH3 -RA3 -RH3 -AI"
    "-ND -LA3 -LH3 -RA3 -RH3 -AI -ATE"
    "-ND -AS"
)
printf '%-34s %-36s %9s %9s %7s\n' motion options "cpu s" "parse s" ratio
for motion in "$@"; do
    mkdir -p "$work/run"
    rm -rf "$work/run/"*
    cp "$motion" "$work/run/motion.vmd"
    parse=$(best node "$work/parse.js" motion.vmd)
    for opts in "${optionsets[@]}"; do
        # shellcheck disable=SC2086
        cpu=$(best "$prog" $opts motion.vmd)
        printf '%-34s %-36s %9s %9s %6.2fx\n' "$(basename "$motion")" "$opts" "$cpu" "$parse" \
            "$(awk -v c="$cpu" -v p="$parse" 'BEGIN { print (p > 0 ? c / p : 0) }')"
    done
done
