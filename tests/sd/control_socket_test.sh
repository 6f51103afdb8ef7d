#!/usr/bin/env bash
# The running handset's control socket, as ./handset control reaches it: a booted jcrvl with
# the default images answers "sd status", and "sd remove" takes its card out (the card-detect
# thread says so on the LCD). The flash image is the held one (its Java side never returns), so
# the handset boots once and the card stays out.
set -euo pipefail
ROOT=${1:?usage: control_socket_test.sh ROOT BUILD}
BUILD=${2:?usage: control_socket_test.sh ROOT BUILD}
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp "$BUILD/images/held/nand.img" "$BUILD/images/sd.img" "$work/"
export HANDSET_CONTROL=$work/control.sock
"$BUILD/bin/jcrvl" --nand "$work/nand.img" --sd "$work/sd.img" --limit 280 >"$work/log" 2>&1 &
pid=$!
ask() { "$ROOT/handset" control "$@"; }
source "$ROOT/tests/support/await.sh"
card_in_use() { answer=$(ask sd status 2>/dev/null || true); case "$answer" in "ok present state 4"*) ;; *) return 1 ;; esac; }
answer=
await 120 card_in_use || { echo "FAIL: card not in use: $answer"; cat "$work/log"; exit 1; }
[ "$(ask sd remove)" = ok ] || { echo "FAIL: remove"; exit 1; }
case "$(ask sd status)" in "ok absent"*) ;; *) echo "FAIL: card still present"; tail -20 "$work/log"; exit 1 ;; esac
if ask sd fly >/dev/null; then echo "FAIL: an unknown verb was accepted"; exit 1; fi
# The card-detect thread prints on the LCD console: its removal line is on the screen's second row.
"$BUILD/bin/splashgen" decode "$BUILD/ruda/grl/splash/splash.jpg" "$work/splash.ppm"
removal_shown() {
  "$ROOT/handset" screenshot "$work/screen.png" >/dev/null &&
     python3 "$ROOT/tests/display/boot_screen_model.py" "$work/screen.png" \
         "$ROOT/ruda/grl/surface/font_data.cpp" "$work/splash.ppm" "*" "SD: card removed" >"$work/diff"
}
await 60 removal_shown || { echo "FAIL: no removal line on the LCD"; cat "$work/diff"; exit 1; }
case "$(ask sd status)" in "ok absent"*) ;; *) echo "FAIL: the card came back"; tail -20 "$work/log"; exit 1 ;; esac
boots=$(grep -c "^control socket: " "$work/log" || true)
[ "$boots" = 1 ] || { echo "FAIL: the handset started $boots times"; exit 1; }
echo "control_socket_test: passed"
