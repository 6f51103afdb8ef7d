#!/usr/bin/env bash
# A booted image's screen, as ./handset screenshot takes it: the splash, then the console's
# lines over it in the bitmap font (the card-detect thread's "SD: card removed" and "SD: card
# inserted" after the card is taken out and put back through the control socket), compared
# pixel by pixel with boot_screen_model.py's own rendering. The first line, printed while the
# splash may still be drawn, is not compared. The flash image is the held one (its Java side never
# returns), so the handset boots once and its screen is the one boot's.
set -euo pipefail
ROOT=${1:?usage: boot_screen_test.sh ROOT BUILD}
BUILD=${2:?usage: boot_screen_test.sh ROOT BUILD}
HERE=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp "$BUILD/images/held/nand.img" "$BUILD/images/sd.img" "$work/"
export HANDSET_CONTROL=$work/control.sock
"$BUILD/bin/jcrvl" --nand "$work/nand.img" --sd "$work/sd.img" --limit 280 >"$work/log" 2>&1 &
pid=$!
"$BUILD/bin/splashgen" decode "$BUILD/ruda/grl/splash/splash.jpg" "$work/splash.ppm"
model() {
  python3 "$HERE/boot_screen_model.py" "$work/screen.png" "$ROOT/ruda/grl/surface/font_data.cpp" \
      "$work/splash.ppm" "$@"
}
source "$ROOT/tests/support/await.sh"
screen_shows() {
  "$ROOT/handset" screenshot "$work/screen.png" >/dev/null 2>&1 && model "$@" >"$work/diff"
}
# Waits until the screen matches the model for the given lines.
await_screen() {
  await 60 screen_shows "$@" && return 0
  echo "FAIL: the screen never showed the splash with: $*"
  cat "$work/diff"
  tail -40 "$work/log"
  return 1
}
# The card-detect thread has found the card and begun to read it (the card model counts the blocks
# the handset read): it announced the card, so its removal is announced too.
card_read() {
  case "$("$ROOT/handset" control sd status 2>/dev/null)" in "ok present "*" reads "[1-9]*) ;; *) return 1 ;; esac
}
# The splash, once the start-up has joined its thread (the first line aside).
await 120 grep -q "ffs_mountall" "$work/log" || { echo "FAIL: no start-up"; tail -40 "$work/log"; exit 1; }
await_screen "*"
await 60 card_read || { echo "FAIL: the handset never read the card"; tail -40 "$work/log"; exit 1; }
[ "$("$ROOT/handset" control sd remove)" = ok ] || { echo "FAIL: sd remove"; exit 1; }
await_screen "*" "SD: card removed"
[ "$("$ROOT/handset" control sd insert "$work/sd.img")" = ok ] || { echo "FAIL: sd insert"; exit 1; }
await_screen "*" "SD: card removed" "SD: card inserted"
boots=$(grep -c "^control socket: " "$work/log" || true)
[ "$boots" = 1 ] || { echo "FAIL: the handset started $boots times"; exit 1; }
echo "boot_screen_test: passed"
