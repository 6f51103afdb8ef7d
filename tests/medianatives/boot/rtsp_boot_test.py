#!/usr/bin/env python3
"""A Java player on the booted image plays an RTSP stream of GStreamer's RTSP server, in a
network namespace of the test's own (run under unshare -rn): the application RtspOnImage is the
only one of the image, the USB Ethernet link is bridged to a TAP device, and the server
(rtsp_serve.py) streams a 4 s MPEG-4 clip with 16 kHz AAC that ffmpeg made. The player's
locator is the rtsp:// URL alone (the class library gives it its source kind). The sound in the
audio model's playback WAV must be what ffmpeg's own RTSP client receives and decodes of the
same stream (pcm_check.py: length, correlation, no drift), the stream's duration once played
must match ffprobe's reading of the file, and the picture size must be the clip's.

usage: rtsp_boot_test.py BUILD CLASSES_DIR MEDIA_TEST_DIR"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES, MEDIA = sys.argv[1], sys.argv[2], sys.argv[3]
IFACE = f"hsm{os.getpid() % 10000}"
HOST = "192.168.254.2"
PORT = 8554
# The audio output's buffer at 16 kHz, half of it in frames: the length tolerance of a stream.
TOLERANCE = 6144 // 2


def audible_ms(raw):
    """The span of 16-bit mono PCM at 16 kHz between its first and last audible samples."""
    data = open(raw, "rb").read()
    loud = [i for i in range(0, len(data) - 1, 2)
            if abs(int.from_bytes(data[i:i + 2], "little", signed=True)) > 200]
    return (loud[-1] - loud[0]) // 2 * 1000 // 16000 if loud else 0


def main():
    transcript, failure, server = [], None, None
    h = BootedHandset(BUILD, "rtsp-boot-")
    try:
        clip = os.path.join(h.work, "clip.mp4")
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=size=176x144:rate=10", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=16000", "-t", "4", "-c:v", "mpeg4",
                        "-c:a", "aac", "-ac", "1", "-b:a", "32k", clip], check=True)
        probe_ms = float(subprocess.check_output(
            ["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
             clip]).decode()) * 1000
        subprocess.check_call(["ip", "link", "set", "lo", "up"])
        log = open(os.path.join(h.work, "server.log"), "w")
        server = subprocess.Popen(["/usr/bin/python3", os.path.join(MEDIA, "rtsp_serve.py"), clip,
                                   "0.0.0.0", str(PORT)], stdout=log, stderr=log)
        for _ in range(200):
            if "listening" in open(log.name).read():
                break
            time.sleep(0.05)
        else:
            failure = "the RTSP server did not start: " + open(log.name).read()[-500:]
        # What the server streams, as ffmpeg's RTSP client receives and decodes it.
        raw = os.path.join(h.work, "received.raw")
        if not failure:
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-rtsp_transport", "tcp", "-i",
                            f"rtsp://127.0.0.1:{PORT}/clip", "-vn", "-f", "s16le", "-ac", "1",
                            "-ar", "16000", raw], check=True)
            transcript.append(f"ffmpeg received {audible_ms(raw)} ms of sound; ffprobe reads"
                              f" {probe_ms:.0f} ms")
        if not failure:
            h.put_app("rtsp", CLASSES, "RtspOnImage", ["RtspOnImage$Peer", "PlayerEvents"])
            h.start(300)
            if not h.wait_log(b"Init: started", 90):
                failure = "the Java side did not start"
        if not failure:
            failure = h.usb_ethernet_up(IFACE, HOST + "/24", transcript)
        played = os.path.join(h.work, "played.wav")
        if not failure:
            if not h.wait_log(b"rtsp: cue", 120):
                failure = "the stream did not open"
            else:
                transcript.append("playback: " + h.control("audio playback " + played))
        if not failure and not h.wait_log(b"rtsp: done", 90):
            failure = "the program did not end"
        h.control("audio playback none")
        text = open(h.logpath, "rb").read().decode(errors="replace")
        got = dict(re.findall(r"rtsp: (.+?) (\S*)\r?$", text, re.M))
        transcript += [f"{k} = {v}" for k, v in got.items()]
        want = {"kind": "1501", "open": "0", "connects": "yes", "duration before": "-1",
                "prefetch": "0", "size": "176x144", "start": "0", "ended": "true",
                "engine after": "false"}
        for k, v in want.items():
            if not failure and got.get(k) != v:
                failure = f"{k}: {got.get(k)!r}, wanted {v!r}"
        if not failure:
            d = int(got.get("duration", "0")) / 1000
            if abs(d - probe_ms) > 100:
                failure = f"played {d:.0f} ms, ffprobe {probe_ms:.0f} ms"
        if not failure:
            check = subprocess.run(["/usr/bin/python3", os.path.join(MEDIA, "pcm_check.py"),
                                    "play", played, raw, "16000", "1", "16", str(TOLERANCE)],
                                   capture_output=True, text=True).stdout.strip()
            transcript.append("played: " + check)
            if not check.startswith("ok:"):
                failure = "played sound: " + check
    except Exception as e:  # noqa: BLE001
        failure = f"{type(e).__name__}: {e}"
    finally:
        if server:
            server.kill()
            server.wait()
        h.stop(failure)
    return verdict("rtsp_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
