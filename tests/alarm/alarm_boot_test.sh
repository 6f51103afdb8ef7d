#!/usr/bin/env bash
# An alarm start-up of the booted image (--alarm-start: the real-time clock's alarm powered it on)
# with an alarm file and its picture on the user volume and the modem's firmware: the alarm screen shows the picture on
# the LCD before Java starts; the start key lets the start-up go on to Java, and in a second
# start the snooze key writes the snooze into the file and powers the handset off.
set -euo pipefail
ROOT=${1:?usage: alarm_boot_test.sh ROOT BUILD}
BUILD=${2:?usage: alarm_boot_test.sh ROOT BUILD}
HERE=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
nandimg=$BUILD/bin/nandimg
export HANDSET_CONTROL=$work/control.sock
started="Init: the Java side is running"
source "$ROOT/tests/support/await.sh"
alarm_shown() {
  "$ROOT/handset" screenshot "$work/screen.png" >/dev/null 2>&1 &&
     python3 "$HERE/screen_is.py" "$work/screen.png" "$work/bg.ppm" 100 >"$work/diff"
}

"$BUILD/bin/splashgen" picture 176 220 5 "$work/bg.jpg"
"$BUILD/bin/splashgen" decode "$work/bg.jpg" "$work/bg.ppm"
printf 'WHEN=0700\nBACKGROUND=bg.jpg\nOVERDUEIMAGE=bg.jpg\nSNOOZEINTERVAL=5\nSNOOZEIMAGES=\n' \
    >"$work/alarmClock.dat"
cp "$BUILD/images/held/nand.img" "$work/clean.img"
"$nandimg" mkdir "$work/clean.img" 1 /veltra
"$nandimg" mkdir "$work/clean.img" 1 /veltra/alarmClock
"$nandimg" put "$work/clean.img" 1 /veltra/alarmClock/alarmClock.dat "$work/alarmClock.dat"
"$nandimg" put "$work/clean.img" 1 /veltra/alarmClock/bg.jpg "$work/bg.jpg"
# The modem firmware: the running modem is what removes the power at a power-off.
"$nandimg" mkdir "$work/clean.img" 0 /gsm
"$nandimg" put "$work/clean.img" 0 /gsm/gsm.raw "$BUILD/images/modem/gsm.raw"

# Boots the image with the alarm start and waits until the LCD shows the alarm's picture.
boot_to_alarm() {
  cp "$work/clean.img" "$work/nand.img"
  cp "$BUILD/images/sd.img" "$work/sd.img"
  "$BUILD/bin/jcrvl" --nand "$work/nand.img" --sd "$work/sd.img" --alarm-start --limit 280 \
      >"$work/log" 2>&1 &
  pid=$!
  if await 180 alarm_shown; then
    if grep -q "$started" "$work/log"; then echo "FAIL: Java started under the alarm screen"; exit 1; fi
    return 0
  fi
  echo "FAIL: the alarm's picture never showed"; cat "$work/diff"; tail -40 "$work/log"; exit 1
}

# The start key: the start-up goes on to Java; the file keeps the alarm as it was.
boot_to_alarm
[ "$("$ROOT/handset" key 0xE0AF)" = ok ] || { echo "FAIL: key"; exit 1; }
await 180 grep -q "$started" "$work/log" || { echo "FAIL: no start after the start key"; tail -40 "$work/log"; exit 1; }
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
"$nandimg" get "$work/nand.img" 1 /veltra/alarmClock/alarmClock.dat "$work/after"
cmp -s "$work/after" "$work/alarmClock.dat" || { echo "FAIL: the file changed"; cat "$work/after"; exit 1; }

# The snooze key: the file says so, and the handset powers off without starting Java.
boot_to_alarm
[ "$("$ROOT/handset" key 0xE0C1)" = ok ] || { echo "FAIL: key"; exit 1; }
rc=0
wait "$pid" || rc=$?
pid=
[ "$rc" = 66 ] && grep -q "powered off" "$work/log" ||
    { echo "FAIL: no power-off after snooze (exit $rc)"; tail -40 "$work/log"; exit 1; }
if grep -q "$started" "$work/log"; then echo "FAIL: Java started after snooze"; exit 1; fi
"$nandimg" get "$work/nand.img" 1 /veltra/alarmClock/alarmClock.dat "$work/after"
grep -q "^SNOOZEINDEX=1$" "$work/after" || { echo "FAIL: no snooze in the file"; cat "$work/after"; exit 1; }
echo "alarm_boot_test: passed"
