#!/usr/bin/env bash
# Runs the Win32 programs of a build tree on Wine.
#
#   wine-run.sh setup   <build>               make the private prefix, start Xvfb and wineserver
#   wine-run.sh cleanup <build>               stop what setup started
#   wine-run.sh run     <build> <prog> [args] run <build>/winebin/<prog>.exe (headless: on the
#                                             Xvfb display of setup, or a private one)
#   wine-run.sh show    <build> <prog> [args] run it on the user's own display
set -u
cmd=${1:?command}; build=$(cd "${2:?build folder}" && pwd); shift 2
state=$build/wine-state
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDLLPATH=$build/winelib
mkdir -p "$state"
# Wine names Unix files in the locale's character set; the programs' texts are UTF-8, so a
# locale that is not UTF-8 (none set at all, on a bare machine) would garble their file names.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8

# Wine's commands: on PATH from Debian's wine package, else where wine64 puts them.
find_tool() {
  local name
  for name in "$@"; do
    command -v "$name" 2>/dev/null && return 0
    [ -x "/usr/lib/wine/$name" ] && { echo "/usr/lib/wine/$name"; return 0; }
  done
  echo "wine-run: $1 was not found; it comes with the Debian package wine (run scripts/install-deps)" >&2
  exit 1
}
wine=$(find_tool wine wine64) || exit 1
wineserver=$(find_tool wineserver wineserver64) || exit 1
command -v Xvfb >/dev/null 2>&1 || [ "$cmd" = show ] || [ "$cmd" = cleanup ] ||
  { echo "wine-run: Xvfb was not found; it comes with the Debian package xvfb (run scripts/install-deps)" >&2; exit 1; }

make_prefix() {
  # One prefix per build tree, made once; a lock keeps parallel callers from racing.
  exec 9>"$state/prefix.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.moltrave-ready" ]; then
    rm -rf "$WINEPREFIX"
    DISPLAY= "$wine" wineboot -i </dev/null >"$state/wineboot.log" 2>&1 ||
      { cat "$state/wineboot.log" >&2; exit 1; }
    "$wineserver" -w </dev/null >/dev/null 2>&1
    touch "$WINEPREFIX/.moltrave-ready"
  fi
  flock -u 9
  exec 9>&-
}

start_xvfb() {
  local fdfile=$state/display
  rm -f "$fdfile"
  # Background servers get no handle on our output, or the test runner would wait for them.
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp +extension GLX 3>"$fdfile" \
       </dev/null >"$state/xvfb.log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
  [ -s "$fdfile" ] || { echo "wine-run: Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
}

stop_xvfb() {
  [ -f "$state/xvfb.pid" ] && kill "$(cat "$state/xvfb.pid")" 2>/dev/null
  rm -f "$state/xvfb.pid" "$state/display"
}

start_servers() {
  stop_xvfb
  start_xvfb
  export DISPLAY=:$(cat "$state/display")
  "$wineserver" -p </dev/null >"$state/wineserver.log" 2>&1
  # Wine starts its service processes with the first program; start them now, detached from
  # our output, so that they never hold a test's output pipe open.
  "$wine" cmd /c exit </dev/null >"$state/services.log" 2>&1
}

stop_servers() {
  "$wineserver" -k 2>/dev/null
  stop_xvfb
}

servers_running() {
  [ -s "$state/display" ] && kill -0 "$(cat "$state/xvfb.pid" 2>/dev/null)" 2>/dev/null
}

case $cmd in
  setup)
    make_prefix
    start_servers
    ;;
  cleanup)
    stop_servers
    ;;
  run)
    prog=${1:?program}; shift
    make_prefix
    if servers_running; then
      DISPLAY=:$(cat "$state/display") exec "$wine" "$build/winebin/$prog.exe" "$@"
    fi
    # Not under the test fixture: bring the servers up for this one run.
    start_servers
    "$wine" "$build/winebin/$prog.exe" "$@"
    rc=$?
    stop_servers
    exit $rc
    ;;
  show)
    prog=${1:?program}; shift
    if [ -z "${DISPLAY:-}" ]; then
      echo "There is no display to open $prog on (DISPLAY is not set). Run it from a desktop session." >&2
      exit 1
    fi
    make_prefix
    "$wineserver" -p </dev/null >"$state/wineserver.log" 2>&1
    "$wine" cmd /c exit </dev/null >"$state/services.log" 2>&1
    exec "$wine" "$build/winebin/$prog.exe" "$@"
    ;;
  *) echo "wine-run: unknown command $cmd" >&2; exit 2 ;;
esac
