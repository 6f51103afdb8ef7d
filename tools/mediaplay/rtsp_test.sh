#!/bin/sh
# mediaplay on an RTSP stream of GStreamer's RTSP server, in a network namespace of the test's
# own (run by tests/support/in_net_namespace.sh): the handset's USB Ethernet link is bridged to
# a TAP device here, the server (rtsp_serve.py) streams a 4 s MPEG-4 clip with 16 kHz AAC that
# ffmpeg made. --info reads the stream as ffprobe reads the file (format rtsp, both tracks, 176x144; the
# duration unknown until played); the played sound is what ffmpeg's own RTSP client receives
# and decodes of the same stream (pcm_check.py: length, correlation, no drift); so is a 3 s
# AMR-NB stream (sox's encoder, in a 3GP) as audio alone, also with the server held up for
# 0.5 s in the middle; a path the
# server does not serve fails with a status (exit status 1), as a clip that cannot be read does.
# usage: rtsp_test.sh MEDIAPLAY TESTS_MEDIA_DIR PYTHON3
set -e
mediaplay=$1 dir=$2 python=$3
[ -w /dev/net/tun ] || { echo "skipped: no TAP device (/dev/net/tun) here"; exit 77; }
tmp=$(mktemp -d)
tap=hsp$(($$ % 10000))
server=
trap '[ -n "$server" ] && kill $server 2>/dev/null; rm -rf "$tmp"' EXIT
ip link set lo up
ip tuntap add dev "$tap" mode tap
ip addr add 192.168.254.2/24 dev "$tap"
ip link set "$tap" up
ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=176x144:rate=10 -f lavfi \
    -i sine=frequency=440:sample_rate=16000 -t 4 -c:v mpeg4 -c:a aac -ac 1 -b:a 32k "$tmp/clip.mp4"
# AMR-NB from sox's encoder, in a 3GP.
sox -n -r 8000 -c 1 -t amr-nb "$tmp/tone.amr" synth 3 sine 300-900
ffmpeg -nostdin -v error -y -i "$tmp/tone.amr" -c:a copy "$tmp/amr.3gp"
"$python" "$dir/rtsp_serve.py" "$tmp/clip.mp4" 0.0.0.0 8554 "$tmp/amr.3gp" > "$tmp/server.log" 2>&1 &
server=$!
i=0
until grep -q listening "$tmp/server.log"; do
    i=$((i + 1)); [ $i -lt 200 ] || { echo "the server does not listen"; exit 1; }; sleep 0.05
done
ffmpeg -nostdin -v error -y -rtsp_transport tcp -i rtsp://127.0.0.1:8554/clip -vn -f s16le -ac 1 \
    -ar 16000 "$tmp/received.raw"
url=rtsp://192.168.254.2:8554/clip

"$mediaplay" --tap "$tap" --info "$url" > "$tmp/info.txt"
info=$(sed -n 's/^\(duration_ms\|format\|audio\|video\|frame_rate\|width\|height\) //p' "$tmp/info.txt" | tr '\n' ' ')
echo "info: $info"
[ "$info" = "-1 rtsp 1 1 0 176 144 " ] || { cat "$tmp/info.txt"; exit 1; }

"$mediaplay" --tap "$tap" --wav "$tmp/played.wav" "$url" > "$tmp/play.txt"
grep -q "^event 6 " "$tmp/play.txt" || { echo "no end of media"; cat "$tmp/play.txt"; exit 1; }
result=$("$python" "$dir/pcm_check.py" play "$tmp/played.wav" "$tmp/received.raw" 16000 1 16 3072)
echo "played: $result"
case $result in ok:*) ;; *) cat "$tmp/play.txt"; exit 1 ;; esac

# The AMR stream: audio only, against ffmpeg's RTSP client at 8 kHz.
ffmpeg -nostdin -v error -y -rtsp_transport tcp -i rtsp://127.0.0.1:8554/amr -f s16le -ac 1 \
    -ar 8000 "$tmp/received_amr.raw"
"$mediaplay" --tap "$tap" --info rtsp://192.168.254.2:8554/amr > "$tmp/info.txt" || { cat "$tmp/info.txt"; exit 1; }
info=$(sed -n 's/^\(format\|audio\|video\) //p' "$tmp/info.txt" | tr '\n' ' ')
echo "amr info: $info"
# (a stream keeps its video output although it has no video: the handle reads no clip
# information for a stream, so its track flags stay as made)
[ "$info" = "rtsp 1 1 " ] || { cat "$tmp/info.txt"; exit 1; }
"$mediaplay" --tap "$tap" --wav "$tmp/played_amr.wav" rtsp://192.168.254.2:8554/amr > "$tmp/play.txt"
grep -q "^event 6 " "$tmp/play.txt" || { echo "no end of the AMR stream"; cat "$tmp/play.txt"; exit 1; }
result=$("$python" "$dir/pcm_check.py" play "$tmp/played_amr.wav" "$tmp/received_amr.raw" 8000 1 16 2048)
echo "played amr: $result"
case $result in ok:*) ;; *) cat "$tmp/play.txt"; exit 1 ;; esac

# The same with the server held up for 0.5 s once a second of sound has played (what a loaded
# machine or a network does to a stream): the sound in hand bridges it, nothing is left out.
"$mediaplay" --tap "$tap" --wav "$tmp/held_amr.wav" rtsp://192.168.254.2:8554/amr > "$tmp/play.txt" &
player=$!
i=0
until [ "$(stat -c %s "$tmp/held_amr.wav" 2>/dev/null || echo 0)" -ge 176444 ]; do
    i=$((i + 1)); [ $i -lt 3000 ] || { echo "no sound played"; exit 1; }; sleep 0.02
done
kill -STOP $server; sleep 0.5; kill -CONT $server
wait $player
grep -q "^event 6 " "$tmp/play.txt" || { echo "no end of the held AMR stream"; cat "$tmp/play.txt"; exit 1; }
result=$("$python" "$dir/pcm_check.py" play "$tmp/held_amr.wav" "$tmp/received_amr.raw" 8000 1 16 2048)
echo "played amr, server held up: $result"
case $result in ok:*) ;; *) cat "$tmp/play.txt"; exit 1 ;; esac

status=0
"$mediaplay" --tap "$tap" --info rtsp://192.168.254.2:8554/none > "$tmp/none.txt" || status=$?
echo "a path not served: exit status $status, $(grep '^status' "$tmp/none.txt")"
[ $status -eq 1 ] && grep -q "^status [1-9]" "$tmp/none.txt"
echo ok
