#!/bin/bash
# Runs a Windows program built with the `windows` preset under Wine (wine64), as CTest's
# cross-compiling emulator and by hand:
#
#   scripts/windows/wine-run.sh [--qt DIR] program.exe [arguments...]
#
# --qt DIR puts that Qt's DLLs (its plugins are found beside them) and MinGW's runtime DLLs on the
# program's search path; without it the program must bring its own, as the packaged zip does.
# Wine passes no QT_* variable from Linux to the program, but WINEQT_X=v arrives as QT_X=v: so
# every QT_* set here is passed on under that name.
# WINEPREFIX defaults to a prefix of our own in the cache (made on first use), never ~/.wine.
set -euo pipefail

qt=""
if [ "${1:-}" = --qt ]; then qt=$2; shift 2; fi
[ $# -ge 1 ] || { echo "usage: wine-run.sh [--qt DIR] program.exe [arguments...]" >&2; exit 2; }

wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
cache=${RADIX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/radix-convert}
export WINEPREFIX="${WINEPREFIX:-$cache/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here uses .NET or HTML, and their installers would ask. No menu
# builder: it would copy the Start menu of an installed program into the Linux desktop's menus.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}"

# The first run makes the prefix (about 10 s); parallel tests wait for it instead of racing.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    # shellcheck disable=SC2016 # expanded by the inner shell, after the lock is taken
    flock -o "$WINEPREFIX.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || "$1" wineboot --init' \
        sh "$wine64" >/dev/null 2>&1
fi

# The Wine server and the session's system programs (services, the desktop) outlive the program
# that starts them by a few seconds, holding the output it was given: started by a test, they
# would hold CTest's output pipe, and the test would last until they end. So the first run of a
# session starts them here, with no output to hold; the others wait for it. The server exits at
# once (status 2) when one is already running for the prefix. (flock -o: the lock is not passed on
# to the server and the programs it starts, which would hold it as long as they live.)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
# shellcheck disable=SC2016 # expanded by the inner shell, after the lock is taken
flock -o "$WINEPREFIX.lock" sh -c 'if "$1"; then "$2" wineboot; fi' sh "$wineserver" "$wine64" \
    </dev/null >/dev/null 2>&1

# Wine's drive Z: is the Linux root.
windows_path() { echo "Z:$1"; }

if [ -n "$qt" ]; then
    gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
    thread_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
    WINEPATH="$(windows_path "$qt/bin");$(windows_path "$gcc_runtime")"
    WINEPATH="$WINEPATH;$(windows_path "$thread_runtime")"
    export WINEPATH
fi

# Qt's messages go to stderr, where CTest reads them, rather than to the debugger output.
export WINEQT_FORCE_STDERR_LOGGING=1
# The offscreen platform on Windows reads the fonts of one folder and picks a fallback among them:
# given Debian's whole DejaVu folder, the window came out 1083 pixels wide instead of 717. A
# folder of DejaVu Sans alone gives the font of the Linux offscreen runs.
fonts="$cache/fonts"
if [ ! -e "$fonts/DejaVuSans.ttf" ]; then
    mkdir -p "$fonts"
    for face in DejaVuSans DejaVuSans-Bold; do
        ln -sf "/usr/share/fonts/truetype/dejavu/$face.ttf" "$fonts/"
    done
fi
export WINEQT_QPA_FONTDIR="${QT_QPA_FONTDIR:-$(windows_path "$fonts")}"
for variable in $(compgen -e); do
    if [[ $variable == QT_* ]]; then export "WINE$variable=${!variable}"; fi
done

exec "$wine64" "$@"
