# Sourced by scripts/test and scripts/run: starts a private Xvfb display and exports DISPLAY,
# makes a private XDG_RUNTIME_DIR when there is none, and removes both again
# (clean_up_private_display, for an EXIT trap).
# The allocator tunables keep Xvfb's per-frame cost low for a 1280x720 window. -noreset:
# otherwise the server resets each time its last client leaves, and a client connecting
# during the reset has its connection reset (a test that opens windows one after another,
# or a game started just after one ended, then finds no display).
start_private_xvfb() {
  local fifo_dir
  fifo_dir=$(mktemp -d)
  mkfifo "$fifo_dir/displayfd"
  GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456 \
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo_dir/displayfd" >/dev/null 2>&1 &
  VEXBANE_XVFB_PID=$!
  local display_number
  read -r -t 20 display_number <"$fifo_dir/displayfd" || true
  rm -rf "$fifo_dir"
  if [ -z "${display_number:-}" ]; then
    echo "error: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$display_number"
}

stop_private_xvfb() {
  if [ -n "${VEXBANE_XVFB_PID:-}" ]; then
    kill "$VEXBANE_XVFB_PID" 2>/dev/null || true
    wait "$VEXBANE_XVFB_PID" 2>/dev/null || true
    VEXBANE_XVFB_PID=""
  fi
}

ensure_runtime_dir() {
  if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
    VEXBANE_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$VEXBANE_RUNTIME_DIR"
    export XDG_RUNTIME_DIR=$VEXBANE_RUNTIME_DIR
  fi
}

# Stops the private display and removes the runtime folder, if these scripts made them.
clean_up_private_display() {
  stop_private_xvfb
  if [ -n "${VEXBANE_RUNTIME_DIR:-}" ]; then
    rm -rf "$VEXBANE_RUNTIME_DIR"
    VEXBANE_RUNTIME_DIR=""
  fi
}
