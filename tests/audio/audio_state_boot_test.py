#!/usr/bin/env python3
"""AudioControl.setAudioState from a Java program on the booted image (java/AudioStateOnImage)
reaches the audio driver: after state 0 with setting 3 the audio model shows the route word
0x030 (mode 0, output 3, option 0) with the codec interface powered at 8000 Hz; after state 2
with setting 2 and the flag on (asked once the test has plugged a headset in), the route word
0x122 (mode 2, output 2, option 1) with the interface powered and the amplifier on.

usage: audio_state_boot_test.py BUILD CLASSES_DIR"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402


def fields(answer):
    return dict(re.findall(r"(\w+)=(\S+)", answer or ""))


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    build, classes = sys.argv[1], sys.argv[2]
    h = BootedHandset(build, "audio-state-")
    h.put_app("audiostate", classes, "AudioStateOnImage")
    h.start(300)
    failure, transcript = None, []
    try:
        # (the program's line, the model's fields it must show after it)
        steps = [(b"audiostate: state 0 set",
                  {"route": "0x30", "powered": "1", "rate": "8000", "amp": "0"}),
                 (b"audiostate: state 2 set",
                  {"route": "0x122", "powered": "1", "amp": "1"})]
        for i, (line, want) in enumerate(steps):
            if i == 1:
                transcript.append("audio headset in -> " + h.control("audio headset in"))
            if not h.wait_log(line, 180):
                failure = "the program did not say %r" % line.decode()
                break
            answer = h.control("audio state")
            transcript.append("after %s: audio state -> %s" % (line.decode(), answer))
            got = fields(answer)
            wrong = {k: got.get(k) for k, v in want.items() if got.get(k) != v}
            if wrong:
                failure = "after %s: %r, expected %r" % (line.decode(), wrong, want)
                break
        if not failure and b"audiostate: failed" in open(h.logpath, "rb").read():
            failure = "the program failed"
    finally:
        h.stop(failure)
    return verdict("audio_state_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
