#!/usr/bin/env bash
# Installs what is missing (Debian packages) for the Linux build: the compilers (g++, and clang++ for the
# clang build and the fuzz targets), CMake, GoogleTest, Google Benchmark and the layout check.
#
#   scripts/deps.sh             the Linux build, its tests, benchmarks, fuzz targets and layout check
#   scripts/deps.sh --windows   also the Windows build: the MinGW-w64 cross compiler, the GoogleTest
#                               sources it builds, wine and a Japanese locale to run its tests, and for
#                               the program on a virtual desktop a display server, a window manager,
#                               xdotool, ImageMagick and a Japanese font
set -euo pipefail
windows=0
for arg in "$@"; do
  case "$arg" in
    --windows) windows=1 ;;
    -h | --help)
      sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "deps.sh: unknown argument $arg (--windows adds the Windows build)" >&2
      exit 2
      ;;
  esac
done
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v clang++ >/dev/null || need+=(clang)
# The layout check of .ci/run (scripts/format-check.sh): clang-format 14 and its git front end, a Python
# script.
{ command -v clang-format-14 && command -v git-clang-format-14; } >/dev/null || need+=(clang-format-14)
command -v python3 >/dev/null || need+=(python3)
command -v git >/dev/null || need+=(git)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
# A locale with a decimal comma, for the test that numbers are read the same whatever the user's locale.
[ -d /usr/share/i18n/locales ] || need+=(locales)
# The Windows build: the MinGW-w64 cross compiler and the GoogleTest sources it builds, and wine to run
# its tests (without the desktop packages wine recommends).
lean=()
if [ "$windows" = 1 ]; then
  [ -d /usr/src/googletest/googletest ] || need+=(googletest)
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || lean+=(g++-mingw-w64-x86-64-posix)
  command -v wine >/dev/null || lean+=(wine wine64)
  # The Windows program on a desktop (scripts/windows-desktop.sh): a virtual display, a window manager,
  # keys and clicks sent to windows, screenshots, a Japanese font, and a console on a pseudo-terminal.
  command -v Xvfb >/dev/null || lean+=(xvfb)
  command -v openbox >/dev/null || lean+=(openbox)
  command -v xdotool >/dev/null || lean+=(xdotool)
  [ -x /usr/bin/import ] || lean+=(imagemagick)
  [ -f /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf ] || lean+=(fonts-ipafont)
  command -v script >/dev/null || lean+=(bsdutils)
  command -v perl >/dev/null || lean+=(perl-base)
fi
if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
if [ $((${#need[@]} + ${#lean[@]})) -gt 0 ]; then
  echo "installing: ${need[*]} ${lean[*]}"
  $SUDO apt-get update -qq
fi
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
if [ ${#lean[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${lean[@]}"
fi
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "generating the de_DE.UTF-8 locale"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
# Wine takes the Japanese system (code page 932, language 1041) from a Japanese locale, and names files
# in the locale's charset: the locale must exist.
if [ "$windows" = 1 ] && ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "generating the ja_JP.UTF-8 locale"
  $SUDO localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
