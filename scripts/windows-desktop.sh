#!/usr/bin/env bash
# The Windows program as a person meets it: Tandelio.exe under wine on a virtual display (Xvfb) with a
# window manager (openbox), a Japanese font and a console on a pseudo-terminal (script), its windows
# driven with xdotool. Five runs, each in a folder of its own with a copy of the program:
#   sample   started without a file: the open-file dialog, the sample's name typed, the summary box;
#            the file written equals the Linux build's conversion
#   cancel   the dialog cancelled with Escape: the usage text
#   ub2yes   a motion whose upper body 2 is keyed under both spellings and whose arm-twist bones are
#            keyed: Yes to the question keeps the ASCII-digit set; the twist-key notice; the summary
#   ub2no    the same motion: No, then Yes to the second question keeps the full-width set
#   keypoll  a long motion with key insertion: "s" typed on the console during the conversion ends
#            the curve fits it meets at once; the run goes on to its end and writes the same keys
# plus the console tests that need a console of their own (test_platform). Pictures of the dialog and
# of every box, and each run's console text, go to build/windows/screens. Needs both builds (default
# and windows) and what scripts/deps.sh --windows installs. VMDCONV_DISPLAY picks the display (first free from
# :77 otherwise); VMDCONV_SLOWMO=seconds waits that long before each answer (to watch, see docs/development.md).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux=$root/build/default
exe=$root/build/windows/apps/Tandelio.exe
screens=$root/build/windows/screens
for f in "$exe" "$root/build/windows/tests/test_platform.exe" "$linux/apps/Tandelio" "$linux/tools/makesample" \
  "$linux/tools/vmdcompare" "$linux/tools/vmdkeys"; do
  [ -x "$f" ] || { echo "windows-desktop: $f is missing (build both presets first)" >&2; exit 1; }
done
for t in Xvfb openbox xdotool import script perl; do
  command -v "$t" > /dev/null || { echo "windows-desktop: $t is missing (bash scripts/deps.sh --windows)" >&2; exit 1; }
done
source scripts/wine-env.sh
export LC_ALL=ja_JP.UTF-8
slowmo=${VMDCONV_SLOWMO:-0}
started=$SECONDS

work=$(mktemp -d)
pids=()
cleanup() {
  local status=$?
  trap - EXIT
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  wineserver -k 2> /dev/null || true
  for p in "${pids[@]}"; do wait "$p" 2> /dev/null || true; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
  echo "windows-desktop: $*" >&2
  exit 1
}

# The display: the first free one from :77 on, unless one is given.
start_display() {
  local given=${VMDCONV_DISPLAY:-}
  local n=${given#:}
  local last=$n
  if [ -z "$n" ]; then
    n=77
    last=99
  fi
  for ((; n <= last; n++)); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    local pid=$!
    for _ in $(seq 50); do
      if [ -e "/tmp/.X11-unix/X$n" ] && DISPLAY=":$n" xdotool getdisplaygeometry > /dev/null 2>&1; then
        pids+=("$pid")
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$pid" 2> /dev/null || break
      sleep 0.1
    done
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  fail "no display could be started (${given:-:77 to :99})"
}
start_display
openbox --startup "touch $work/wm-ready" > "$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -e "$work/wm-ready" ] && break
  sleep 0.1
done
[ -e "$work/wm-ready" ] || fail "openbox did not start"

# The Japanese font, where the prefix's programs look first.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for f in /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf; do
  [ -f "$f" ] || fail "$f is missing (bash scripts/deps.sh --windows)"
  ln -sf "$f" "$fonts/"
done
wineserver -k 2> /dev/null || true
rm -rf "$screens"
mkdir -p "$screens"
echo "windows-desktop: display $DISPLAY"

# --- windows and boxes ---
visible() { timeout 10 xdotool search --onlyvisible --name "$1" 2> /dev/null || true; }
# The id of the first visible window whose title matches, waiting at most $2 seconds while the run lives.
waitwindow() {
  local end=$((SECONDS + $2)) id
  while ((SECONDS < end)); do
    id=$(visible "$1" | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    running || return 1
    sleep 0.2
  done
  return 1
}
gone() {
  local end=$((SECONDS + $2))
  while ((SECONDS < end)); do
    visible "$3" | grep -qx "$1" || return 0
    sleep 0.2
  done
  return 1
}
shot() { timeout 20 import -frame -window "$1" "$screens/$run-$2.png" || fail "no picture of $run-$2"; }
press() {
  local id=$1 title=$2
  shift 2
  for _ in 1 2 3; do
    timeout 10 xdotool windowactivate --sync "$id" > /dev/null 2>&1 || true
    timeout 10 xdotool key --delay 50 "$@" || true
    gone "$id" 10 "$title" && return 0
  done
  return 1
}
# answer <picture name> <key>: the next box of the run, pictured, answered with a key.
answer() {
  local id
  id=$(waitwindow '^Tandelio$' 60) || fail "$run: no box for $1 ($(console | tail -n 3))"
  sleep 0.3  # the box drawn whole
  shot "$id" "$1"
  sleep "$slowmo"
  press "$id" '^Tandelio$' "$2" || fail "$run: the box $1 did not close on $2"
}

# --- runs ---
# newrun <name> <files>: a folder of its own for the run, with a copy of the program and of the files.
newrun() {
  run=$1
  shift
  rundir=$work/$run
  mkdir -p "$rundir"
  cp "$exe" "$@" "$rundir/"
}
# startrun <arguments>: Tandelio.exe started in the run's folder on a pseudo-terminal; keys for the
# console go through a pipe ($keyfd), the console's text into console.raw.
startrun() {
  mkfifo "$rundir/keys"
  (
    cd "$rundir"
    script -qefc "wine Tandelio.exe $*" /dev/null < keys > console.raw 2>&1 &
    echo $! > script.pid
    if wait $!; then echo 0 > rc; else echo $? > rc; fi
  ) &
  runpid=$!
  pids+=("$runpid")
  exec {keyfd}> "$rundir/keys"
  for _ in $(seq 50); do
    [ -s "$rundir/script.pid" ] && break
    sleep 0.1
  done
  pids+=("$(cat "$rundir/script.pid")")
}
running() { [ ! -e "$rundir/rc" ]; }
# The console as shown: the terminal's cursor and erase sequences taken out.
console() { perl -pe 's/\e\[K//g; s/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\e\][^\a]*\a//g; s/\r//g' "$rundir/console.raw"; }
# endrun <exit code>: the run ends by itself, with no further box, and with that code.
endrun() {
  local end=$((SECONDS + 120)) id
  while running && ((SECONDS < end)); do
    id=$(visible '^Tandelio$' | head -n 1)
    if [ -n "$id" ]; then
      shot "$id" unexpected
      fail "$run: a box more than expected (build/windows/screens/$run-unexpected.png)"
    fi
    sleep 0.2
  done
  running && fail "$run: did not end"
  exec {keyfd}>&-
  console > "$screens/$run-console.txt"
  [ "$(cat "$rundir/rc")" = "$1" ] || fail "$run: exit code $(cat "$rundir/rc"), not $1"
}
seen() { console | grep -qF -- "$1" || fail "$run: the console does not show \"$1\""; }
# keys <file> <bone name>: how many keys the run's output file holds for the bone.
keys() { "$linux/tools/vmdkeys" "$rundir/$1" | awk -F '\t' -v n="$2" '$2 == n { k = $1 } END { print k + 0 }'; }
kept() {
  [ "$(keys ub2-ret.vmd "$1")" = "$2" ] && [ "$(keys ub2-ret.vmd "$3")" = 0 ] ||
    fail "$run: $(keys ub2-ret.vmd "$1") keys of $1 and $(keys ub2-ret.vmd "$3") of $3 kept"
}

# 1. Started without a file: the dialog, the sample's name typed, the one summary box.
ref=$work/ref
mkdir -p "$ref"
cp samples/sample.vmd "$ref/sample.vmd"
"$linux/apps/Tandelio" -LA3 -LH3 -RA3 -RH3 "$ref/sample.vmd" < /dev/null > /dev/null 2>&1
newrun sample samples/sample.vmd
printf -- '-LA3 -LH3 -RA3 -RH3\n' > "$rundir/angsetup.ini"
startrun
id=$(waitwindow '^Open MMD Motion File$' 60) || fail "sample: no open-file dialog ($(console | tail -n 3))"
sleep 0.5
shot "$id" dialog
typed=0
for _ in 1 2 3; do
  timeout 10 xdotool windowactivate --sync "$id" > /dev/null 2>&1 || true
  timeout 10 xdotool key ctrl+a
  timeout 20 xdotool type --delay 30 sample.vmd
  if [ $typed = 0 ]; then
    sleep 0.3
    shot "$id" dialog-typed
    typed=1
    sleep "$slowmo"
  fi
  timeout 10 xdotool key Return
  gone "$id" 10 '^Open MMD Motion File$' && break
done
gone "$id" 1 '^Open MMD Motion File$' || fail "sample: the dialog did not take the name"
answer summary Return
endrun 0
seen "(日本語環境)"
seen "Conversion OK."
seen "合計 1 個のファイルが変換されました."
"$linux/tools/vmdcompare" "$ref/sample-ret.vmd" "$rundir/sample-ret.vmd" 1e-5 > /dev/null ||
  fail "sample: the file written differs from the Linux build's"

# The dialog cancelled with Escape: the usage text, exit code 0.
newrun cancel
startrun
id=$(waitwindow '^Open MMD Motion File$' 60) || fail "cancel: no open-file dialog ($(console | tail -n 3))"
sleep "$slowmo"
press "$id" '^Open MMD Motion File$' Escape || fail "cancel: the dialog did not close on Escape"
endrun 0
seen "Canceled File-Open Dialog Box. (stat=0000)."
seen "Tandelio [Options] <vmdFileName>"
echo "windows-desktop: dialog, typed name, summary box; dialog cancelled: ok"

# 2. Upper body 2 under both spellings, Yes: the full-width set goes. The Linux build decides the same
#    without a box (-ND2), which gives the whole file to compare.
"$linux/tools/makesample" -twist -ub2 "$work/ub2.vmd" 8 10 > /dev/null
cp "$work/ub2.vmd" "$ref/ub2.vmd"
"$linux/apps/Tandelio" -LA3 -LH3 -RA3 -RH3 -ND2 "$ref/ub2.vmd" < /dev/null > /dev/null 2>&1
newrun ub2yes "$work/ub2.vmd"
startrun -LA3 -LH3 -RA3 -RH3 ub2.vmd
answer question y
answer twist-key-notice Return
answer summary Return
endrun 0
seen " => YES"
seen "上半身２(全角) を消去しました."
kept 上半身2 8 上半身２
"$linux/tools/vmdcompare" "$ref/ub2-ret.vmd" "$rundir/ub2-ret.vmd" 1e-5 > /dev/null ||
  fail "ub2yes: the file written differs from the Linux build's"

# 3. The same, No and then Yes: the ASCII-digit set goes.
newrun ub2no "$work/ub2.vmd"
startrun -LA3 -LH3 -RA3 -RH3 ub2.vmd
answer question n
answer second-question y
answer twist-key-notice Return
answer summary Return
endrun 0
seen " => NO"
seen "上半身2 (半角) を消去しました."
kept 上半身２ 4 上半身2
echo "windows-desktop: upper body 2 question (Yes; No then Yes), twist-key notice: ok"

# 4. The key poll: "s" typed once the conversion has begun, and again while it runs. The curve fits
#    poll the console every 64 rounds, and only the long ones of the twist steps get there: the fit
#    that takes a key ends at once with the curve it has, and the run goes on. The file holds the
#    same keys as the conversion without a key, and one curve or more differs. The motion is long
#    enough that several fits poll after the first key (wine hands a key to the poll one call late);
#    with fewer, a quick conversion could end before a fit met a key.
"$linux/tools/makesample" "$work/long.vmd" 24000 3 > /dev/null
cp "$work/long.vmd" "$ref/long.vmd"
"$linux/apps/Tandelio" -LA3 -LH3 -RA3 -RH3 -AI -WTE -ATE -ND "$ref/long.vmd" < /dev/null > /dev/null 2>&1
newrun keypoll "$work/long.vmd"
startrun -LA3 -LH3 -RA3 -RH3 -AI -WTE -ATE long.vmd
end=$((SECONDS + 120))
until console | grep -qF "処理中 ... (1)"; do
  running && ((SECONDS < end)) || fail "keypoll: the conversion did not begin ($(console | tail -n 3))"
  sleep 0.1
done
# The key goes in again every 0.3 s until the conversion ends: wine hands a console key to the poll
# one call late, and a single key typed after the last fit's last poll would meet no fit.
while running && ! console | grep -qF "Conversion OK."; do
  printf s >&"$keyfd"
  sleep 0.3
done
answer summary Return
endrun 0
seen "Conversion OK."
seen "合計 1 個のファイルが変換されました."
cmp=$("$linux/tools/vmdcompare" -c "$ref/long-ret.vmd" "$rundir/long-ret.vmd" 1e-5) ||
  fail "keypoll: the keys differ from the conversion without a key: $cmp"
case $cmp in
  *", 0 bone keys with other curves") fail "keypoll: the key ended no curve fit" ;;
esac
echo "windows-desktop: key poll: ${cmp#*, } after the key: ok"

# The console tests that need a console of their own (skipped where the system has none to give).
run=console
rundir=$work/console
mkdir -p "$rundir"
timeout 120 wine build/windows/tests/test_platform.exe --gtest_filter='OwnConsole.*' < /dev/null > "$rundir/out.txt" 2>&1 ||
  fail "console tests: $(tail -n 20 "$rundir/out.txt")"
grep -q "SKIPPED" "$rundir/out.txt" && fail "console tests skipped: $(grep -A1 Skipped "$rundir/out.txt")"
grep -q '^\[       OK \] OwnConsole\.' "$rundir/out.txt" || fail "console tests did not run: $(tail -n 5 "$rundir/out.txt")"
echo "windows-desktop: console text and key poll on a console of their own: ok"
echo "windows-desktop: pictures in build/windows/screens ($((SECONDS - started)) s)"
