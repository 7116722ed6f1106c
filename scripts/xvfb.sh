# Sourced by the measuring scripts: a private X server on a display it picks
# itself.
#
#   start_xvfb NAME WxHxD FOLDER
#
# Starts Xvfb with a screen of WxHxD, its log in FOLDER/xvfb.log, and waits up
# to 10 s for it to listen. Sets xvfb_pid and display (":N"); on failure says
# so as NAME and exits with status 2. Killing xvfb_pid is the caller's.
start_xvfb() {
  local name=$1 screen=$2 folder=$3
  # Xvfb writes its display number to descriptor 3 once it listens.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$folder/display" ] && break
    sleep 0.1
  done
  [ -s "$folder/display" ] || { echo "$name: Xvfb did not start"; cat "$folder/xvfb.log"; exit 2; }
  display=:$(head -n 1 "$folder/display")
}
