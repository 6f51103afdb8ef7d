#!/bin/sh
# mediaplay against ffmpeg and ffprobe: clips that ffmpeg makes are read by the player (duration
# within 100 ms, format, tracks, frame rate, size and strings as ffprobe reads them), a 25 fps
# clip is refused, the audio played into the audio model's WAV lasts the clip and correlates with
# ffmpeg's own decoding (pcm_check.py), and bad clips fail with a status instead of a crash.
# usage: play_test.sh MEDIAPLAY TESTS_MEDIA_DIR PYTHON3
set -e
mediaplay=$1 dir=$2 python=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff="ffmpeg -v error -y"
video="-f lavfi -i testsrc=size=176x144:rate"
$ff $video=10 -f lavfi -i sine=frequency=440:sample_rate=16000 -t 3 -c:v mpeg4 -c:a aac -ac 1 \
    -metadata title="Ten frames" -metadata artist="Test Artist" "$tmp/aac10.3gp"
$ff $video=10 -f lavfi -i sine=frequency=440:sample_rate=8000 -t 2 -c:v h263 -c:a aac -ac 1 \
    "$tmp/h263.3gp"
$ff $video=25 -f lavfi -i sine=frequency=440:sample_rate=16000 -t 2 -c:v mpeg4 -c:a aac \
    "$tmp/aac25.3gp"
$ff -f lavfi -i sine=frequency=523:sample_rate=44100 -t 3 -c:a libmp3lame -b:a 128k \
    -metadata artist="Sänger" -metadata title="Tone" -id3v2_version 3 "$tmp/tone.mp3"
$ff -f lavfi -i sine=frequency=300:sample_rate=8000 -t 2 -c:a pcm_s16le "$tmp/w8.wav"
$ff -f lavfi -i sine=frequency=700:sample_rate=44100 -t 2 -ac 2 -c:a pcm_s16le "$tmp/w44.wav"

# What ffprobe reads: duration_ms format audio video frame_rate width height artist title
probe() {
    "$python" - "$1" <<'EOP'
import json, subprocess, sys
j = json.loads(subprocess.check_output(["ffprobe", "-v", "error", "-show_format",
                                        "-show_streams", "-of", "json", sys.argv[1]]))
f = j["format"]
kind = {"mp3": "mp3", "wav": "wav"}.get(f["format_name"], "mpeg4")
a = [s for s in j["streams"] if s["codec_type"] == "audio"]
v = [s for s in j["streams"] if s["codec_type"] == "video"]
rate = 0
if v:
    n, d = v[0]["avg_frame_rate"].split("/")
    rate = round(int(n) / int(d)) if int(d) else 0
tags = {k.lower(): t for k, t in f.get("tags", {}).items()}
print(int(float(f["duration"]) * 1000), kind, int(bool(a)), int(bool(v)), rate,
      v[0]["width"] if v else 0, v[0]["height"] if v else 0,
      tags.get("artist", "-").replace(" ", "_"), tags.get("title", "-").replace(" ", "_"))
EOP
}
field() { sed -n "s/^$1 //p" "$2" | sed 's/ /_/g; s/^$/-/'; }

# A clip whose headers claim a timescale of 0 (libavformat, and so ffprobe, take 1).
"$python" - "$tmp/aac10.3gp" "$tmp/ts0.3gp" <<'EOP'
import sys
d = bytearray(open(sys.argv[1], "rb").read())
for box in (b"mvhd", b"mdhd"):
    at = d.find(box)
    while at >= 0:
        scale = at + 4 + 4 + (16 if d[at + 4] == 1 else 8)
        d[scale:scale + 4] = bytes(4)
        at = d.find(box, at + 4)
open(sys.argv[2], "wb").write(d)
EOP
for clip in aac10.3gp h263.3gp tone.mp3 w8.wav w44.wav ts0.3gp; do
    "$mediaplay" --info "$tmp/$clip" > "$tmp/info.txt"
    set -- $(probe "$tmp/$clip")
    got_ms=$(field duration_ms "$tmp/info.txt")
    mine="$(field format "$tmp/info.txt") $(field audio "$tmp/info.txt") $(field video "$tmp/info.txt") $(field frame_rate "$tmp/info.txt") $(field width "$tmp/info.txt") $(field height "$tmp/info.txt") $(field artist "$tmp/info.txt") $(field title "$tmp/info.txt")"
    theirs="$2 $3 $4 $5 $6 $7 $8 $9"
    diff=$((got_ms - $1))
    echo "$clip: duration $got_ms ms (ffprobe $1); $mine"
    if [ "$mine" != "$theirs" ]; then echo "ffprobe reads: $theirs"; exit 1; fi
    if [ $diff -gt 100 ] || [ $diff -lt -100 ]; then echo "duration off by $diff ms"; exit 1; fi
done

# Above 20 frames a second the clip is refused.
if "$mediaplay" --info "$tmp/aac25.3gp" > "$tmp/info.txt"; then echo "25 fps accepted"; exit 1; fi
grep -q "^status 4$" "$tmp/info.txt"

# Played: the audio model's WAV against ffmpeg's decoding at the clip's own rate.
# Played to its end although its pictures' times lie far beyond the sound.
"$mediaplay" --wav "$tmp/played.wav" "$tmp/ts0.3gp" > "$tmp/play.txt"
# (event 2 carries the handset's clock at the end: seconds, not the 50 minutes claimed)
ended_at=$(sed -n 's/^event 2 //p' "$tmp/play.txt")
grep -q "^event 6 " "$tmp/play.txt" && [ "$ended_at" -lt 60000 ] ||
    { echo "ts0.3gp did not end in time"; cat "$tmp/play.txt"; exit 1; }
for case in "tone.mp3 44100 1" "w8.wav 8000 1" "w44.wav 44100 2" "aac10.3gp 16000 1"; do
    set -- $case
    $ff -i "$tmp/$1" -f s16le -acodec pcm_s16le "$tmp/sent.raw"
    "$mediaplay" --wav "$tmp/played.wav" "$tmp/$1" > "$tmp/play.txt"
    grep -q "^event 5 " "$tmp/play.txt" && grep -q "^event 6 " "$tmp/play.txt"
    result=$("$python" "$dir/pcm_check.py" play "$tmp/played.wav" "$tmp/sent.raw" "$2" "$3" 16 4096)
    echo "played $1: $result"
    case $result in ok:*) ;; *) cat "$tmp/play.txt"; exit 1 ;; esac
done

# Bad clips: a failure status, never a crash or a hang.
: > "$tmp/empty.mp3"
head -c 3000 "$tmp/aac10.3gp" > "$tmp/cut.3gp"
head -c 200 "$tmp/w8.wav" > "$tmp/cut.wav"
# ffmpeg writes the clip's index last: zeroed, the clip has no tracks; its media zeroed, the
# decoders see garbage, which plays as whatever it decodes to.
"$python" -c "import sys; d=bytearray(open(sys.argv[1],'rb').read()); d[-1500:]=bytes(1500); open(sys.argv[2],'wb').write(d)" "$tmp/aac10.3gp" "$tmp/noindex.3gp"
"$python" -c "import sys; d=bytearray(open(sys.argv[1],'rb').read()); d[48:9000]=(bytes(range(256))*35)[:8952]; open(sys.argv[2],'wb').write(d)" "$tmp/aac10.3gp" "$tmp/garbage.3gp"
status=0
"$mediaplay" --wav "$tmp/played.wav" "$tmp/garbage.3gp" > "$tmp/bad.txt" || status=$?
[ $status -le 1 ] || { echo "garbage.3gp: exit status $status"; cat "$tmp/bad.txt"; exit 1; }
echo "garbage.3gp: played, exit status $status"
for bad in empty.mp3 cut.3gp noindex.3gp; do
    status=0
    "$mediaplay" --info "$tmp/$bad" > "$tmp/bad.txt" || status=$?
    [ $status -eq 1 ] || { echo "$bad: exit status $status"; cat "$tmp/bad.txt"; exit 1; }
    echo "$bad: $(grep '^status' "$tmp/bad.txt")"
done
echo ok
