#!/bin/sh
# mediarec: AMR recordings of the microphone model read by ffprobe (amr_nb, 8000 Hz, mono, the
# recorded time; 2 s to a frame or two), decoded by ffmpeg and measured by sox (the fed tone's
# frequency), on the RAM volume and on an SD card image; a recording stopped by its size limit
# stays under the limit and decodes to its end; a pause leaves only the recorded time in the file;
# 3GP files of the camera model's pictures and the microphone, whole and size-limited, read by
# ffprobe, exiftool and ffmpeg, the pictures showing what the camera was given; the media log
# on the card with --media-log (mtools).
# usage: record_test.sh MEDIAREC MAKE_SD_IMAGE
set -e
rec=$1 make_sd=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
probe() { ffprobe -v error -show_entries "$2" -of default=nw=1:nk=1 "$1"; }
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { x = a - b; if (x < 0) x = -x; exit !(x <= d) }'; }
freq() {
    ffmpeg -v error -y -i "$1" -ar 8000 -ac 1 -c:a pcm_s16le "$tmp/d.wav"
    sox "$tmp/d.wav" -n stat 2>&1 | awk -F: '/Rough/ { print $2 + 0 }'
}
check_amr() { # FILE SECONDS HZ
    [ "$(probe "$1" stream=codec_name)" = amr_nb ] || { echo "$1: not amr_nb"; exit 1; }
    [ "$(probe "$1" stream=sample_rate)" = 8000 ] || { echo "$1: not 8000 Hz"; exit 1; }
    [ "$(probe "$1" stream=channels)" = 1 ] || { echo "$1: not mono"; exit 1; }
    d=$(probe "$1" format=duration)
    near "$d" "$2" 0.5 || { echo "$1: duration $d, recorded $2"; exit 1; }
    f=$(freq "$1")
    near "$f" "$3" "$(($3 / 25))" || { echo "$1: tone $f Hz, fed $3"; exit 1; }
    echo "$1: amr_nb 8000 Hz mono, $d s, $f Hz"
}
# The default tone on the RAM volume.
"$rec" --seconds 3 "$tmp/a.amr" > "$tmp/a.txt" || { cat "$tmp/a.txt"; exit 1; }
check_amr "$tmp/a.amr" 3 440
grep -q '^event 9 0$' "$tmp/a.txt" || { echo "no start event"; cat "$tmp/a.txt"; exit 1; }
# A WAV of 1000 Hz on an SD card image.
sox -n -r 8000 -c 1 -b 16 -e signed-integer "$tmp/mic.wav" synth 5 sine 1000 vol 0.5
"$make_sd" "$tmp/sd.img" 16 >/dev/null
"$rec" --seconds 2 --mic "$tmp/mic.wav" --sd "$tmp/sd.img" "$tmp/b.amr" > "$tmp/b.txt" ||
    { cat "$tmp/b.txt"; exit 1; }
check_amr "$tmp/b.amr" 2 1000
# Nothing recorded is lost at the stop, nor is sound after it kept: ffprobe counts 2 s of 20 ms
# frames, to two, and they decode to as many samples.
frames=$(ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of default=nw=1:nk=1 "$tmp/b.amr")
[ "$frames" -ge 98 ] && [ "$frames" -le 102 ] || { echo "2 s recorded, $frames frames"; exit 1; }
samples=$(( $(ffmpeg -v error -i "$tmp/b.amr" -f s16le - | wc -c) / 2 ))
[ "$samples" -eq $((frames * 160)) ] || { echo "2 s recorded, $samples samples of $frames frames"; exit 1; }
echo "2 s recorded: $frames frames, $samples samples"
# The media log: "pvdebug.log" in the card's root with --media-log, and only then.
echo "drive x: file=\"$tmp/sd.img\" offset=1048576" >"$tmp/mtoolsrc"
if MTOOLSRC=$tmp/mtoolsrc mdir -b x:/pvdebug.log >/dev/null 2>&1; then echo "a media log without --media-log"; exit 1; fi
"$rec" --seconds 1 --sd "$tmp/sd.img" --media-log "$tmp/l.amr" > "$tmp/l.txt" || { cat "$tmp/l.txt"; exit 1; }
MTOOLSRC=$tmp/mtoolsrc mdir -b x:/pvdebug.log >/dev/null || { echo "no media log with --media-log"; exit 1; }
check_amr "$tmp/l.amr" 1 440
# The size limit: event 6, a file under the limit that decodes to its end.
"$rec" --seconds 5 --max-size 3000 "$tmp/c.amr" > "$tmp/c.txt" || { cat "$tmp/c.txt"; exit 1; }
size=$(stat -c %s "$tmp/c.amr")
[ "$size" -le 3000 ] && [ "$size" -gt 1500 ] || { echo "limited file of $size bytes"; exit 1; }
grep -q '^event 6 ' "$tmp/c.txt" || { echo "no size limit event"; cat "$tmp/c.txt"; exit 1; }
# Every frame decodes: 160 samples each.
ffmpeg -v error -xerror -y -i "$tmp/c.amr" -f s16le "$tmp/c.raw" || { echo "limited file does not decode"; exit 1; }
frames=$(( (size - 6) / 32 ))
samples=$(( $(stat -c %s "$tmp/c.raw") / 2 ))
[ "$samples" -eq $((frames * 160)) ] || { echo "limited: $samples samples of $frames frames"; exit 1; }
d=$(awk -v s=$samples 'BEGIN { print s / 8000 }')
echo "limited: $size bytes, $d s"
# Paused for 2 s in a 3 s recording: the file and the handle's duration hold the 3 s.
"$rec" --seconds 3 --pause-after 1000 --resume-after 2000 "$tmp/p.amr" > "$tmp/p.txt" ||
    { cat "$tmp/p.txt"; exit 1; }
check_amr "$tmp/p.amr" 3 440
ms=$(awk '/^duration/ { print $2 }' "$tmp/p.txt")
# The pause ends when the capture thread has closed the queue, up to a 250 ms buffer later.
near "$ms" 3125 130 || { echo "handle duration $ms"; exit 1; }
grep -q '^event 10 ' "$tmp/p.txt" || { echo "no pause event"; exit 1; }
# Pictures of the camera model and sound in 3GP: one h263 stream of 176 x 144 at 8 pictures a
# second and one amr_nb stream, both of the recorded time; the clip strings read by exiftool;
# every picture decodes.
"$rec" --video --seconds 3 "$tmp/v.3gp" > "$tmp/v.txt" || { cat "$tmp/v.txt"; exit 1; }
v() { ffprobe -v error -select_streams "$2" -show_entries "$3" -of default=nw=1:nk=1 "$1"; }
[ "$(v "$tmp/v.3gp" v:0 stream=codec_name,width,height | tr '\n' ' ')" = "h263 176 144 " ] ||
    { echo "video stream: $(v "$tmp/v.3gp" v:0 stream=codec_name,width,height)"; exit 1; }
[ "$(v "$tmp/v.3gp" a:0 stream=codec_name,sample_rate,channels | tr '\n' ' ')" = "amr_nb 8000 1 " ] ||
    { echo "audio stream: $(v "$tmp/v.3gp" a:0 stream=codec_name,sample_rate,channels)"; exit 1; }
for s in v:0 a:0; do
    d=$(v "$tmp/v.3gp" $s stream=duration)
    near "$d" 3 0.5 || { echo "3gp stream $s: $d s"; exit 1; }
done
n=$(v "$tmp/v.3gp" v:0 stream=nb_frames)
[ "$n" -ge 20 ] && [ "$n" -le 25 ] || { echo "$n pictures in 3 s"; exit 1; }
tags=$(exiftool -s -s -s -Title -Author -Copyright -Description "$tmp/v.3gp" | tr '\n' '|')
[ "$tags" = "mediarec title|mediarec author|mediarec copyright|mediarec description|" ] ||
    { echo "clip strings: $tags"; exit 1; }
ffmpeg -v error -xerror -i "$tmp/v.3gp" -f null - || { echo "3gp does not decode"; exit 1; }
echo "3gp: h263 176x144 $n pictures, amr_nb, strings read"
# What the camera sees is what the pictures show: a white top-left quarter on black, taken
# from the last decoded picture's luma.
ffmpeg -v error -y -f lavfi -i "color=white:s=88x72,format=rgb24" -f lavfi -i "color=black:s=88x72,format=rgb24" \
    -f lavfi -i "color=black:s=176x72,format=rgb24" \
    -filter_complex "[0][1]hstack[top];[top][2]vstack" -frames:v 1 "$tmp/quarter.png"
"$rec" --video --seconds 2 --camera "$tmp/quarter.png" "$tmp/q.3gp" > "$tmp/q.txt" || { cat "$tmp/q.txt"; exit 1; }
quarters=$(ffmpeg -v error -i "$tmp/q.3gp" -vf format=gray -f rawvideo - | python3 -c '
import sys
d = sys.stdin.buffer.read(); w, h = 176, 144; n = len(d) // (w * h)
f = d[(n - 1) * w * h:n * w * h]
mean = lambda x0, y0: sum(f[y * w + x] for y in range(y0 + 8, y0 + 64) for x in range(x0 + 8, x0 + 80)) / (56 * 72)
print(n, *(round(mean(x, y)) for y in (0, 72) for x in (0, 88)))')
set -- $quarters
[ "$1" -ge 12 ] && [ "$2" -ge 220 ] && [ "$3" -le 35 ] && [ "$4" -le 35 ] && [ "$5" -le 35 ] ||
    { echo "camera picture: $quarters (pictures, then the quarters' luma)"; exit 1; }
echo "camera picture: $quarters"
# Limited to 12000 bytes: under the limit, and every picture and frame decodes.
"$rec" --video --seconds 5 --max-size 12000 "$tmp/w.3gp" > "$tmp/w.txt" || { cat "$tmp/w.txt"; exit 1; }
size=$(stat -c %s "$tmp/w.3gp")
[ "$size" -le 12000 ] && [ "$size" -gt 6000 ] || { echo "limited 3gp of $size bytes"; exit 1; }
grep -q '^event 6 ' "$tmp/w.txt" || { echo "no size limit event"; exit 1; }
ffmpeg -v error -xerror -i "$tmp/w.3gp" -f null - || { echo "limited 3gp does not decode"; exit 1; }
echo "limited 3gp: $size bytes"
# Bad arguments.
for bad in "--seconds 0 $tmp/x.amr" "--max-size -5 $tmp/x.amr" "--mic $tmp/none.wav $tmp/x.amr" ""; do
    if "$rec" $bad >/dev/null 2>&1; then echo "accepted: $bad"; exit 1; fi
done
echo ok
