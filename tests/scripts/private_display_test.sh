#!/usr/bin/env bash
# The private display of scripts/test and scripts/run: it works while they run, keeps what
# its clients stored after the last of them left (a server that resets then drops the
# connections arriving meanwhile), and leaves no Xvfb and no folder behind.
set -euo pipefail
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT

# What the scripts do, in a shell of its own whose temporary folders all go to $temp.
xvfb_pid=$(TMPDIR=$temp env -u XDG_RUNTIME_DIR -u DISPLAY bash -c '
  set -euo pipefail
  source "$1/scripts/xvfb.sh"
  trap clean_up_private_display EXIT
  ensure_runtime_dir
  start_private_xvfb
  [ -d "$XDG_RUNTIME_DIR" ] && [ "$(stat -c %a "$XDG_RUNTIME_DIR")" = 700 ]
  [ -S "/tmp/.X11-unix/X${DISPLAY#:}" ]
  # Each xdotool below is the display'"'"'s only client: the name it gives the root window
  # must still be there for the next one.
  root=$(xdotool search --maxdepth 0 --name "")
  xdotool set_window --name kept "$root"
  [ "$(xdotool getwindowname "$root")" = kept ] || { echo "the display reset when its last client left" >&2; exit 1; }
  echo "$VEXBANE_XVFB_PID"
' private-display "$source_dir")

if kill -0 "$xvfb_pid" 2>/dev/null; then
  echo "Xvfb ($xvfb_pid) still runs" >&2
  exit 1
fi
left=$(ls -A "$temp")
if [ -n "$left" ]; then
  echo "left behind in the temporary folder: $left" >&2
  exit 1
fi
