# Sourced: start_xvfb FIRST LAST SCREEN starts a private Xvfb on the first free display
# number of FIRST..LAST with SCREEN (e.g. 1024x768x24), exports DISPLAY and sets xvfb_pid;
# it fails when no display could be started.
start_xvfb() {
  local n
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "$3" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null
  done
  return 1
}
