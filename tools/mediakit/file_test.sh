#!/usr/bin/env bash
# mediakit file on an SD card image, then the card read by mtools and checked by fsck.fat -n:
# a recording replayed through the writer (with a header rewrite), a direct file in a
# directory, and the media log; on the RAM and flash volumes the tool's own listing.
# usage: file_test.sh MEDIAKIT MAKE_SD_IMAGE
set -euo pipefail
mediakit=$1 make_sd=$2
PATH=$PATH:/usr/sbin:/sbin
command -v mcopy >/dev/null && command -v fsck.fat >/dev/null ||
  { echo "mtools or dosfstools missing: ./handset setup installs them"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLSRC=$work/mtoolsrc
echo "drive x: file=\"$work/card.img\" offset=1048576" >"$MTOOLSRC"
"$make_sd" "$work/card.img" 16
mmd x:/DCIM
cat >"$work/script" <<'S'
open cf0/dcim/rec.3gp w     # through the writer (mmd made DCIM, seen as "dcim")
write 40 1 300
write 300 2
write 5000 3
flush
seek 4 0
write 8 4                   # a header rewrite
seek 0 2
write 123 5 50
close
open notes.txt w direct
write 64 6
close
log recording done
logclose
S
"$mediakit" file --sd "$work/card.img" "$work/script" >"$work/out" || { cat "$work/out"; exit 1; }
cat "$work/out"
python3 - "$work" <<'PY'
import subprocess, sys, zlib
work = sys.argv[1]
def pattern(n, seed):
    x = (seed * 2654435761 + 1) & 0xffffffff; out = bytearray(n)
    for i in range(n):
        x = (x * 1103515245 + 12345) & 0xffffffff; out[i] = (x >> 16) & 0xff
    return bytes(out)
rec = bytearray()
for i in range(300): rec += pattern(40, 1 + i)
rec += pattern(300, 2) + pattern(5000, 3)
rec[4:12] = pattern(8, 4)
for i in range(50): rec += pattern(123, 5 + i)
def mcopy(path):
    return subprocess.run(["mcopy", "-n", "x:" + path, "-"], check=True, capture_output=True).stdout
got = mcopy("/DCIM/rec.3gp")
assert got == bytes(rec), f"rec.3gp: {len(got)} bytes, want {len(rec)}"
assert mcopy("/NOTES.TXT") == pattern(64, 6), "notes.txt differs"
assert mcopy("/pvdebug.log") == b"recording done\n", mcopy("/pvdebug.log")
print("card contents match")
PY
grep -q "close: 0" "$work/out"
dd if="$work/card.img" of="$work/part.img" bs=1M skip=1 status=none
fsck.fat -n "$work/part.img"
# Every write reports the count and CRC of all bytes so far, also a refused one and those of a
# script ending without a close; --time adds the write phase.
"$make_sd" "$work/card.img" 16
printf 'write 10 1\nopen cf0/t.bin w\nwrite 100 1\nwrite 100 2 3\nseek 0 2\nwrite 50 9\n' >"$work/tail"
"$mediakit" file --sd "$work/card.img" --time "$work/tail" >"$work/tail.out" || true
cat "$work/tail.out"
python3 - "$work/tail.out" <<'PY'
import re, sys, zlib
def pattern(n, seed):
    x = (seed * 2654435761 + 1) & 0xffffffff; out = bytearray(n)
    for i in range(n):
        x = (x * 1103515245 + 12345) & 0xffffffff; out[i] = (x >> 16) & 0xff
    return bytes(out)
data = b""; want = ["write 10 x 0: refused, 0 bytes crc32 00000000"]
for size, seed, count in ((100, 1, 1), (100, 2, 3), (50, 9, 1)):
    for i in range(count): data += pattern(size, seed + i)
    want.append("write %d x %d: ok, %d bytes crc32 %08x" % (size, count, len(data), zlib.crc32(data)))
lines = open(sys.argv[1]).read().splitlines()
got = [l for l in lines if re.match(r"write [0-9]", l)]
assert got == want, f"{got} != {want}"
phase = [l for l in lines if l.startswith("write phase: ")]
assert len(phase) == 1 and re.fullmatch(r"write phase: [1-9][0-9]* us", phase[0]), phase
print("write reports match")
PY
# RAM and flash: the tool lists what it wrote; the CRC is python's of the same bytes.
printf 'mkdir tmp\nopen ramfs/tmp/a.amr w\nwrite 100 7 41\nclose\n' >"$work/ram"
"$mediakit" file --volume ram "$work/ram" | tee "$work/ram.out"
printf 'open ffs0/a.amr w\nwrite 100 7 41\nseek -1 0\nclose\n' >"$work/flash"
"$mediakit" file --volume flash "$work/flash" | tee "$work/flash.out" || true
want=$(python3 -c '
import zlib
def pattern(n, seed):
    x = (seed * 2654435761 + 1) & 0xffffffff; out = bytearray(n)
    for i in range(n):
        x = (x * 1103515245 + 12345) & 0xffffffff; out[i] = (x >> 16) & 0xff
    return bytes(out)
print("%08x" % zlib.crc32(b"".join(pattern(100, 7 + i) for i in range(41))))')
grep -q "file ramfs/tmp/a.amr 4100 bytes crc32 $want" "$work/ram.out"
grep -q "seek -1 0: -1" "$work/flash.out"
grep -q "file ffs0/a.amr 4100 bytes crc32 $want" "$work/flash.out"
echo "mediakit file: ok"
