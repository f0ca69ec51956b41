#!/usr/bin/env bash
# Lists the functions of src/ that the two programs never call, each under who else does: nothing, only
# the tests, or the tools and benchmarks (with or without the tests).
#
#   tools/deadcode.sh [<scratch build folder>]
#
# Builds everything at -O0 in a scratch folder (build/deadcode when not given) with every function in a
# section of its own and every inline function emitted (-fkeep-inline-functions, so that an inline
# function nobody calls shows too), then links each program, test program, tool and benchmark once more
# with all of src/ whole (--whole-archive) and garbage-collected sections (--gc-sections): a function is
# reached by a link when it is left in it (nm; a function local to its file, when --print-gc-sections
# does not name it as removed from its file). Left out of the lists: lambdas, the standard library's
# templates made for the program's types, and constructors, destructors and assignments. Only the Linux
# build is linked: a function that only the Windows build or a fuzz target calls shows here, and is marked
# with the -win32.cpp or fuzz files that name it.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/deadcode}
libs=(driver editing posecorrection config motion mathematics foundation platform)

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE= -DVMDCONV_WERROR=OFF -DVMDCONV_BENCH=ON \
    -DCMAKE_CXX_FLAGS="-O0 -ffunction-sections -fdata-sections -fkeep-inline-functions" \
    -DCMAKE_EXE_LINKER_FLAGS=-Wl,--gc-sections >/dev/null
cmake --build "$build" -j "${JOBS:-8}" >/dev/null

out=$build/deadcode
rm -rf "$out"
mkdir -p "$out"

# One link again: the target's own command with src/'s libraries replaced by all of them whole; keeps the
# sections the linker removed ($out/<kind>.<target>.gc) and the symbols left in the program (.nm).
relink() {
    local kind=$1 dir=$2 target=$3 cmd lib whole=""
    cmd=$(cat "$dir/CMakeFiles/$target.dir/link.txt")
    for lib in "${libs[@]}"; do
        cmd=$(sed -E "s#[^ ]*/lib$lib\\.a##g" <<<"$cmd")
        whole+=" $build/lib$lib.a"
    done
    cmd=$(sed -E "s# -o [^ ]+# -o $out/$target.bin#" <<<"$cmd")
    (cd "$dir" && eval "$cmd -Wl,--whole-archive$whole -Wl,--no-whole-archive -Wl,--gc-sections \
        -Wl,--print-gc-sections" 2>&1) |
        sed -nE "s#.*removing unused section '\\.text\\.([^']+)' in file '[^']*/(lib[a-z]+\\.a)\\(([^)]+)\\)'.*#\\1 \\2[\\3]#p" \
        >"$out/$kind.$target.gc"
    nm -P --defined-only "$out/$target.bin" | awk '$2 ~ /^[TtWw]$/ { print $1 }' >"$out/$kind.$target.nm"
    rm -f "$out/$target.bin"
}

relink program "$build/apps" Tandelio
relink program "$build/apps" Corvisk
for f in "$build"/tests/CMakeFiles/test_*.dir/link.txt; do
    t=$(basename "$(dirname "$f")" .dir)
    relink test "$build/tests" "$t"
done
for f in "$build"/tools/CMakeFiles/*.dir/link.txt "$build"/bench/CMakeFiles/*.dir/link.txt; do
    [ -f "$f" ] || continue
    t=$(basename "$(dirname "$f")" .dir)
    d=$(basename "$(dirname "$(dirname "$(dirname "$f")")")")
    relink "$d" "$build/$d" "$t"
done

# The functions of src/: the text symbols of its libraries in its subsystems' namespaces.
for lib in "${libs[@]}"; do
    nm -A -P --defined-only "$build/lib$lib.a" | sed -E 's#^.*/(lib[a-z]+\.a)\[#\1[#'
done | awk '$3 ~ /^[TtWw]$/ { sub(/:$/, "", $1); print $2, $3, $1 }' >"$out/functions"
cut -d' ' -f1 "$out/functions" | c++filt >"$out/functions.demangled"

python3 - "$out" "$here" "${libs[@]}" <<'PY'
import glob, os, re, sys
out, here, libs = sys.argv[1], sys.argv[2], sys.argv[3:]
# Functions of the subsystems' namespaces (lambdas, template instances of the standard library and special
# members, implicit or defaulted, left out).
ours = re.compile(r'^_ZNK?(%s)' % '|'.join(f'{len(n)}{n}' for n in libs))
special = re.compile(r'(^|::)(\w+)::\2\(|::~|::operator=\(')
def plain(name):  # without templates' arguments and with the anonymous namespace as one word
    name = re.sub(r'\(anonymous namespace\)', 'anon', name)
    while re.search(r'<[^<>]*>', name):
        name = re.sub(r'<[^<>]*>', '', name)
    return name
funcs = {}  # (symbol, object) -> demangled; a global symbol's object is None
with open(f'{out}/functions') as f, open(f'{out}/functions.demangled') as d:
    for line, name in zip(f, d):
        sym, kind, obj = line.split()
        name = name.rstrip('\n')
        if not ours.match(sym) or special.search(plain(name)):
            continue
        funcs[(sym, obj if kind == "t" else None)] = name
links = {}
for path in glob.glob(f'{out}/*.nm'):
    kind, target = os.path.basename(path)[:-3].split('.', 1)
    kept = set(open(path).read().split())
    removed = set(tuple(l.split()) for l in open(path[:-3] + '.gc'))
    links[(kind, target)] = (kept, removed)
def reached(key, link):
    kept, removed = links[link]
    sym, obj = key
    return (sym, obj) not in removed if obj else sym in kept
groups = {}
for key in funcs:
    by = {k for (k, t) in links if reached(key, (k, t))}
    if 'program' not in by:
        groups.setdefault(tuple(sorted(by)), []).append(key)
others = {}
for path in glob.glob(f'{here}/src/*/*-win32.cpp') + glob.glob(f'{here}/fuzz/*.cpp'):
    others[os.path.basename(path)] = open(path, encoding='utf-8', errors='replace').read()
def show(keys):
    for key in sorted(keys, key=lambda k: funcs[k]):
        name = funcs[key]
        base = re.sub(r'\(.*', '', plain(name)).split('::')[-1]
        where = [n for n, text in others.items() if re.search(r'\b%s\s*\(' % re.escape(base), text)]
        line = '  ' + name + (f'  ({key[1]})' if key[1] else '')
        if where:
            line += '   [named in ' + ' '.join(sorted(where)) + ']'
        print(line)
titles = {(): 'Reached by nothing', ('test',): 'Reached only by tests'}
for by in sorted(groups, key=lambda g: (len(g), g)):
    print(titles.get(by, 'Reached only by ' + ', '.join(by)) + ':')
    show(groups[by])
PY
