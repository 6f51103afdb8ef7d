#!/usr/bin/env python3
"""The rate and the values of a Java player's media time while it plays, under jrun.

The engine tells the player interface its position once a second of the handset's clock, and
the player's media time is the last position told. A 6.5 s tone made by sox is played from the
card (jrun --sd, virtual time, so the handset's clock is exact and the sound never falls behind):
the media time must move once a second, each time by a second, standing where the clock since
the start stands (within what the outputs hold); the end event carries ffprobe's duration, and
the audio model's WAV (read back with sox) lasts the clip.

usage: position_test.py JRUN CLASSES
"""
import array
import os
import re
import subprocess
import sys
import tempfile

RATE_MS = 1000     # the engine's position reports, in the handset's milliseconds
SLACK_MS = 15      # a report is seen by the program's next 5 ms look
AHEAD_MS = 250     # sound handed to the outputs before it plays (the engine's buffers at 22.05 kHz)


def run(cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def main():
    jrun, classes = sys.argv[1], sys.argv[2]
    failures = []

    def expect(what, ok, detail):
        if not ok:
            failures.append(f"{what}: {detail}")

    with tempfile.TemporaryDirectory() as work:
        tone, sd, played = (os.path.join(work, n) for n in ("tone.wav", "sd.img", "played.wav"))
        run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", tone, "synth", "6.5", "sine",
             "700", "vol", "0.5"])
        run(["mkfs.fat", "-C", sd, "16384"])
        run(["mcopy", "-i", sd, tone, "::/tone.wav"])
        clip_ms = float(run(["ffprobe", "-v", "error", "-show_entries", "format=duration",
                             "-of", "default=nw=1:nk=1", tone])) * 1000
        out = subprocess.run([jrun, "--sd", sd, "--sound", played, "-cp", classes,
                              "MediaPosition", "cf0/tone.wav"], capture_output=True, text=True,
                             timeout=300)
        text = out.stdout
        print(text)
        if "position: done" not in text:
            print(out.stderr)
            print("FAIL: the program did not finish")
            return 1
        moves = [(int(t), int(v)) for t, v in re.findall(r"^moved (\d+) (\d+)$", text, re.M)]
        # Event values in microseconds, with the handset's milliseconds since the start.
        events = [(int(c), int(v) // 1000, int(t)) for c, v, t in
                  re.findall(r"^event (\d+) (-?\d+) (\d+)$", text, re.M)]
        for step in ("open", "prefetch", "start"):
            expect(step, re.search(rf"^{step} 0$", text, re.M), "did not answer 0")

        # Once a second while it plays: a report for each second but the last one's.
        want = int(clip_ms // RATE_MS)
        expect("reports", want - 1 <= len(moves) <= want, f"{len(moves)} moves, wanted {want}")
        for (t1, v1), (t2, v2) in zip(moves, moves[1:]):
            expect("report interval", abs((t2 - t1) - RATE_MS) <= SLACK_MS,
                   f"{t2 - t1} ms between the reports at {t1} and {t2} ms")
            expect("media time step", abs((v2 - v1) - (t2 - t1)) <= SLACK_MS,
                   f"moved {v2 - v1} ms in {t2 - t1} ms of the clock")
        # Each value is the clip's time at that moment: the clock since the start, less what
        # the sound path has not yet played.
        for t, v in moves:
            expect("media time", 0 <= t - v <= AHEAD_MS and v <= clip_ms,
                   f"{v} ms at {t} ms after the start")

        ends = [(v, t) for c, v, t in events if c in (5, 6)]
        expect("end events", [c for c, _, _ in events if c in (5, 6)] == [5, 6],
               f"events {events}")
        # The end of media carries the clip's duration and comes once it has been heard.
        expect("end of media", ends and all(abs(v - clip_ms) <= 100 for v, _ in ends),
               f"{ends}: ffprobe says {clip_ms:.0f} ms")
        expect("end of media", ends and all(clip_ms <= t <= clip_ms + AHEAD_MS for _, t in ends),
               f"at {[t for _, t in ends]} ms after the start of a {clip_ms:.0f} ms clip")
        # The tone in the audio model's WAV, from its first loud sample to its last (sox reads
        # the file as 16-bit samples of the first channel), lasts the clip.
        raw = subprocess.run(["sox", played, "-t", "raw", "-e", "signed", "-b", "16", "-",
                              "remix", "1"], check=True, capture_output=True).stdout
        rate = int(run(["soxi", "-r", played]))
        samples = array.array("h", raw)
        loud = [i for i in range(len(samples)) if abs(samples[i]) > 1000]
        heard_ms = (loud[-1] - loud[0] + 1) * 1000 / rate if loud else 0
        expect("played sound", abs(heard_ms - clip_ms) <= 5,
               f"{heard_ms:.1f} ms of tone played of a {clip_ms:.0f} ms clip")
    for f in failures:
        print("FAIL " + f)
    print(f"position: {len(moves)} reports, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
