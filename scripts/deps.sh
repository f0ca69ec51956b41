#!/usr/bin/env bash
# Installs what the build, the tests, the benchmarks, the fuzz targets and the layout check need (Debian
# packages), and what the Windows build needs: the cross compiler, wine and a Japanese locale, and for
# running it on a virtual desktop a display server, a window manager, xdotool, ImageMagick and a Japanese
# font.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v python3 >/dev/null || need+=(python3)
command -v clang++ >/dev/null || need+=(clang)
# The layout check of .ci/run (scripts/format-check.sh): clang-format 14 and its git front end.
{ command -v clang-format-14 && command -v git-clang-format-14; } >/dev/null || need+=(clang-format-14)
command -v git >/dev/null || need+=(git)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
[ -d /usr/src/googletest/googletest ] || need+=(googletest)
# The Windows build: the MinGW-w64 cross compiler, and wine to run its tests (without the desktop
# packages wine recommends).
lean=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || lean+=(g++-mingw-w64-x86-64-posix)
command -v wine >/dev/null || lean+=(wine wine64)
command -v localedef >/dev/null || lean+=(locales)
# The Windows program on a desktop (scripts/windows-desktop.sh): a virtual display, a window manager,
# keys and clicks sent to windows, screenshots, a Japanese font, and a console on a pseudo-terminal.
command -v Xvfb >/dev/null || lean+=(xvfb)
command -v openbox >/dev/null || lean+=(openbox)
command -v xdotool >/dev/null || lean+=(xdotool)
[ -x /usr/bin/import ] || lean+=(imagemagick)
[ -f /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf ] || lean+=(fonts-ipafont)
command -v script >/dev/null || lean+=(bsdutils)
command -v perl >/dev/null || lean+=(perl-base)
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
# Wine takes the Japanese system (code page 932, language 1041) from a Japanese locale, and names files
# in the locale's charset: the locale must exist.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "generating the ja_JP.UTF-8 locale"
  $SUDO localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
