#!/bin/sh
# mediakit out: a WAV made by ffmpeg is heard in the audio model's playback (pcm_check.py against
# ffmpeg's decoding of it), and frames made by ffmpeg are seen on the LCD (frame_check.py against
# ffmpeg's RGB565 conversion), turned and unrotated; bad arguments are refused.
# usage: out_test.sh MEDIAKIT TESTS_MEDIA_DIR PYTHON3
set -e
mediakit=$1 dir=$2 python=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 \
    -f lavfi -i sine=frequency=660:sample_rate=22050:duration=1 \
    -filter_complex '[0][1]amerge=inputs=2' -ac 2 -acodec pcm_s16le "$tmp/in.wav"
ffmpeg -v error -y -i "$tmp/in.wav" -f s16le "$tmp/in.raw"
"$mediakit" out audio "$tmp/in.wav" --playback "$tmp/played.wav"
result=$("$python" "$dir/pcm_check.py" play "$tmp/played.wav" "$tmp/in.raw" 22050 2 16 4096)
echo "audio: $result"
case $result in ok:*) ;; *) exit 1 ;; esac
ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=10 -frames:v 3 -pix_fmt yuv420p \
    -f rawvideo "$tmp/f.yuv"
ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 176x144 -i "$tmp/f.yuv" -pix_fmt rgb565le \
    -f rawvideo "$tmp/f.rgb565"
for case in "270 16 22" "0 0 38"; do
    set -- $case
    "$mediakit" out video "$tmp/f.yuv" 176 144 --rotate "$1" "$tmp/shot$1.png"
    result=$("$python" "$dir/frame_check.py" "$tmp/shot$1.png" "$tmp/f.rgb565" 176 144 2 "$1" "$2" "$3")
    echo "video $1: $result"
    case $result in ok:*) ;; *) exit 1 ;; esac
done
for bad in "video $tmp/f.yuv 175 144 $tmp/x.png" "video $tmp/f.yuv 176 144 --rotate 90 $tmp/x.png" \
           "audio $tmp/f.yuv --playback $tmp/x.wav" "audio $tmp/in.wav $tmp/x.wav"; do
    if "$mediakit" out $bad 2>/dev/null; then echo "accepted: $bad"; exit 1; fi
done
echo ok
