# Sourced from the project's root by .ci/run and scripts/windows-desktop.sh: the wine prefix the Windows
# programs and tests run in (build/windows/wineprefix, set to Windows 10, wine's own messages off, no .NET
# or browser engine), made on first use with a Japanese locale (wine then reports code page 932 and
# language 1041).
export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # On a fresh checkout the build folder does not exist yet: wine makes the prefix, not its parent.
  mkdir -p "$(dirname "$WINEPREFIX")"
  LC_ALL=ja_JP.UTF-8 wineboot --init
  LC_ALL=ja_JP.UTF-8 wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f > /dev/null
fi
