#!/bin/sh
# Compile and link launcher of Win32 targets: CMake passes its own C++ compiler first; drop it
# and run wineg++ with the same arguments (through ccache for compiles).
shift
case " $* " in
  *" -c "*) exec "$(dirname "$0")/ccache-launch.sh" "@MOLTRAVE_WINEGXX@" "$@" ;;
  *) exec "@MOLTRAVE_WINEGXX@" "$@" ;;
esac
