#!/usr/bin/env python3
"""The Self Test screens on the booted system image, driven by keys of the keypad model and read
back from LCD screenshots: the handset started with the left soft key and '#' held opens the
Self Test menu.
- "LCD Display": each of its eight pictures is compared pixel by pixel with a frame built here
  with numpy (the white frame one cell wide, the six full-screen colours, the built-in JPEG
  decoded by PIL and centred).
- "GSM": "Read IMEI/IMSI" shows what the modem model answers on its AT channel (beside the
  AT-command console, which runs from boot on the same channel), and "Make a Call" dials the
  number typed (the right soft key erasing a digit), which the modem model records, and hangs
  up.
- "SD Card": the card's capacity, then its removal.
- "IRDA": the eleven test frames sent, unwrapped from the infrared air by a decoder here (BOFs,
  escapes, the frame check sequence), and a test frame wrapped here and received.
- "Camera": the camera model streams for the preview test's two passes and stops; with a
  sensor that does not identify itself the screen says the camera did not turn on.
- "Burn": the loop's first screen, then a key during its display test ends it with the count
  of iterations and tests run.
- "Sound": 4 s recorded from the audio model's microphone tone, then played back on the speaker:
  the model's WAV file holds 4 s of that tone. A burn-in after the sound menu was left plays
  its tone sweep (the model's WAV file is not silent).

usage: selftest_boot_test.py BUILD"""
import io
import os
import re
import select
import socket
import sys
import time
import wave

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "display"))
from booted_handset import BootedHandset, build_argument, verdict  # noqa: E402
from console_model import read_png  # noqa: E402
from dialog_keys import GSM, IRDA, SELF_TEST, DialogKeys  # noqa: E402
from screen_text import ScreenText  # noqa: E402
from sir_air import sir_frames, sir_wrap  # noqa: E402

W, H, CELL_W, CELL_H = 176, 220, 7, 9
COLS, ROWS = W // CELL_W, H // CELL_H
PALETTE = {0: (0, 0, 0), 1: (255, 0, 0), 2: (0, 255, 0), 4: (0, 0, 255), 7: (255, 255, 255)}
DOWN = "0xE0B3"
PICTURE_SOURCE = os.path.join(HERE, "..", "..", "ruda", "omap", "3.2", "factory-crvl",
                              "selftest_picture.cpp")


def filled(colour):
    return np.tile(np.array(PALETTE[colour], dtype=np.uint8), (H, W, 1))


def framed():
    """White, with the cells inside a border of one cell black."""
    f = filled(7)
    f[CELL_H:(ROWS - 1) * CELL_H, CELL_W:(COLS - 1) * CELL_W] = PALETTE[0]
    return f


def picture_frame():
    """The built-in JPEG, decoded by PIL and rounded to the panel's RGB565, centred on white."""
    text = open(PICTURE_SOURCE).read()
    data = bytes(int(v, 16) for v in re.findall(r"0x([0-9a-f]{2})", text[text.index("{"):]))
    img = np.asarray(Image.open(io.BytesIO(data)).convert("RGB")).astype(np.uint16)
    r, g, b = img[..., 0] >> 3, img[..., 1] >> 2, img[..., 2] >> 3
    rgb = np.stack([r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2], axis=-1).astype(np.uint8)
    f = filled(7)
    ph, pw = rgb.shape[:2]
    y0, x0 = H // 2 - ph // 2, W // 2 - pw // 2
    f[y0:y0 + ph, x0:x0 + pw] = rgb
    inside = np.zeros((H, W), dtype=bool)
    inside[y0:y0 + ph, x0:x0 + pw] = True
    return f, inside


def as_array(path):
    width, height, rows = read_png(path)
    return np.frombuffer(b"".join(bytes(r) for r in rows), dtype=np.uint8).reshape(height, width, 3)


def compare(got, want, tolerance=None, where=None):
    """None when equal (within tolerance inside where), else the count of differing pixels."""
    diff = np.abs(got.astype(np.int16) - want.astype(np.int16)).max(axis=2)
    if where is None:
        bad = diff > 0
    else:
        bad = np.where(where, diff > tolerance, diff > 0)
    n = int(bad.sum())
    if not n:
        return None
    ys, xs = np.nonzero(bad)
    return "%d pixels differ, first at (%d, %d): %s, expected %s" % (
        n, xs[0], ys[0], tuple(got[ys[0], xs[0]]), tuple(want[ys[0], xs[0]]))


TEST_FRAME = bytes(range(0xA5, 0xB1))


def loud_samples(path):
    """Of the audio model's WAV file (none when nothing was played, and read while it is
    written): the samples above 1000."""
    try:
        with wave.open(path) as w:
            data = w.readframes(w.getnframes())
    except (OSError, EOFError, wave.Error):
        return 0
    samples = np.frombuffer(data[:len(data) // 2 * 2], dtype="<i2")
    return int((np.abs(samples.astype(np.int32)) > 1000).sum())


def played_tone(path, transcript):
    """None when the WAV file holds 4 s of a 1 kHz tone (between silences), else why not."""
    if not os.path.exists(path):
        return "nothing was played"
    with wave.open(path) as w:
        rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
        samples = np.frombuffer(w.readframes(frames), dtype="<i2").reshape(-1, channels)
    left = samples[:, 0].astype(np.float64)
    loud = np.nonzero(np.abs(left) > 1000)[0]
    if not len(loud):
        return "the played file is silent (%d frames at %d Hz)" % (frames, rate)
    span = (loud[-1] - loud[0] + 1) / rate
    part = left[loud[0]:loud[-1] + 1]
    peak = np.argmax(np.abs(np.fft.rfft(part))) * rate / len(part)
    transcript.append("played: %d Hz, %d channels, %.3f s of sound, peak at %.0f Hz" %
                      (rate, channels, span, peak))
    if not 3.9 <= span <= 4.1:
        return "the playback lasted %.3f s, the recording 4 s" % span
    if abs(peak - 1000) > 20:
        return "the playback's tone is at %.0f Hz" % peak
    return None


def main():
    build = build_argument(__doc__)
    failure, transcript = None, []
    text = ScreenText()
    h = BootedHandset(build, "selftest-")
    shot, key = h.screenshot, h.key

    choose = DialogKeys(h, text).choose

    def wait_text(row, pattern, seconds):
        """The text of the row once it matches, or the last text read."""
        end, line = time.time() + seconds, ""
        while time.time() < end:
            lines = text.lines(shot())
            line = lines[row] if row < len(lines) else ""
            if re.search(pattern, line):
                return line, True
            time.sleep(0.5)
        return line, False

    try:
        h.start(600)
        if not h.hold_keys(("0xE0C1", "#"), b"Starting autotest detect"):
            failure = "the start-up did not reach the factory step"

        # "LCD Display": eight pictures, each left with a key.
        if not failure:
            choose(5, SELF_TEST)
            pictures = [("frame", framed(), None)]
            pictures += [("colour %d" % c, filled(c), None) for c in (0, 7, 1, 4, 2, 7)]
            pictures.append(("picture",) + picture_frame())
            for i, (name, want, inside) in enumerate(pictures):
                if i:
                    key("0", 1.0)
                got = as_array(shot())
                # The picture passes two JPEG decoders: within a few steps of RGB565.
                problem = compare(got, want, 24, inside) if inside is not None else \
                    compare(got, want)
                transcript.append("display %s: %s" % (name, problem or "as built"))
                if problem:
                    failure = "display test, %s: %s" % (name, problem)
                    break
            key("0", 1.0)

        # "GSM": the IMEI and IMSI, then a call.
        if not failure:
            choose(9, SELF_TEST)
            choose(2, GSM)
            line, ok = wait_text(14, r"IMSI: ", 20)
            lines = text.lines(shot())
            transcript += ["imei/imsi screen %2d: %s" % (i, l) for i, l in enumerate(lines) if l]
            if lines[12].strip() != "IMEI: 490154203237518":
                failure = "the IMEI row reads %r" % lines[12]
            elif lines[14].strip() != "IMSI: 001010123456789":
                failure = "the IMSI row reads %r" % lines[14]
            key("0", 1.0)
        if not failure:
            choose(1, GSM)
            line, ok = wait_text(10, r"Dial and Send", 20)
            if not ok:
                failure = "no dial screen: %r" % line
        if not failure:
            time.sleep(1)  # the screen shows before the number's key loop reads
            for code in ("1", "2", "3", "0xE0C4", "9"):
                key(code, 0.5)
            line, ok = wait_text(11, r"^ ?129$", 5)
            if not ok:
                failure = "the typed number reads %r" % line
        if not failure:
            key("0xE0A6", 2.0)
            state = h.control("modem at")
            transcript.append("after send: " + state)
            if "dialled=129" not in state or "call=1" not in state:
                failure = "the modem was not asked to call 129: " + state
            line, ok = wait_text(12, r"Calling 129", 5)
            if not failure and not ok:
                failure = "no calling row: %r" % line
        if not failure:
            key("0xE0A7", 2.0)
            state = h.control("modem at")
            transcript.append("after end: " + state)
            # The menu comes back at once, so only the modem shows the hang-up.
            if "call=0" not in state:
                failure = "the call was not hung up: " + state
        if not failure:
            choose(3, GSM)  # "Return"

        # "SD Card": the build's card is in; then it is removed.
        if not failure:
            size = os.path.getsize(h.sd)
            choose(1, SELF_TEST)
            line, ok = wait_text(10, r"Cap: ", 15)
            lines = text.lines(shot())
            transcript += ["sd: " + lines[r] for r in (10, 11, 20)]
            if lines[10].strip() != "Cap: %d Bytes" % size:
                failure = "the capacity row reads %r, the card has %d bytes" % (lines[10], size)
            elif lines[11].strip() != "PASSED!" or lines[20].strip() != "SD Card is In ->[]":
                failure = "the SD rows read %r and %r" % (lines[11], lines[20])
        if not failure:
            transcript.append("sd remove -> " + h.control("sd remove"))
            line, ok = wait_text(20, r"SD Card is Out", 5)
            lines = text.lines(shot())
            if not ok or lines[10].strip():
                failure = "after the removal: %r, capacity row %r" % (line, lines[10])
            key("0", 1.0)

        # "IRDA": the air is a TCP connection to this test.
        if not failure:
            srv = socket.socket()
            srv.bind(("127.0.0.1", 0))
            srv.listen(1)
            srv.settimeout(10)
            transcript.append("air -> " + h.control("irda air tcp:%d" % srv.getsockname()[1]))
            air = srv.accept()[0]
            choose(2, SELF_TEST)
            choose(0, IRDA)  # "Start Transmitting"
            heard, end = b"", time.time() + 12
            while time.time() < end:
                if select.select([air], [], [], 0.2)[0]:
                    chunk = air.recv(4096)
                    if not chunk:
                        break
                    heard += chunk
            frames = sir_frames(heard)
            transcript.append("irda: %d frames heard, %d with a good FCS" %
                              (len(frames), sum(ok for _, ok in frames)))
            if frames != [(TEST_FRAME, True)] * 11:
                failure = "the frames sent: %r" % frames[:3]
            line, ok = wait_text(2, r"IRDA transmit done!", 5)
            if not failure and not ok:
                failure = "no end of the transmission: %r" % line
            key("0", 1.0)
        if not failure:
            choose(1, IRDA)  # "Start Receiving"
            time.sleep(0.3)
            air.sendall(sir_wrap(TEST_FRAME))
            line, ok = wait_text(2, r"IRDA rx", 8)
            transcript.append("irda receive: " + line.strip())
            if line.strip() != "IRDA rx succeeded!":
                failure = "the test frame sent to the handset: %r" % line
            key("0", 1.0)
        if not failure:
            choose(1, IRDA)  # a frame that is not the test frame fails
            time.sleep(0.3)
            air.sendall(sir_wrap(TEST_FRAME[:-1] + b"\x00"))
            line, ok = wait_text(2, r"IRDA rx", 8)
            transcript.append("irda receive, another frame: " + line.strip())
            if line.strip() != "IRDA rx failed!":
                failure = "a frame other than the test frame: %r" % line
            key("0", 1.0)
            choose(2, IRDA)
            air.close()
            srv.close()

        # "Camera": two preview passes of 5 s, then the menu; then a sensor of the wrong kind.
        if not failure:
            choose(0, SELF_TEST)
            time.sleep(1)
            during = h.control("camera state")
            time.sleep(11)
            after = h.control("camera state")
            transcript += ["camera during: " + during[:60], "camera after: " + after[:60]]
            frames = re.search(r"frames=(\d+)", after)
            if "streaming=1" not in during or "streaming=0" not in after or \
                    not frames or int(frames.group(1)) == 0:
                failure = "the preview test: %s / %s" % (during, after)
        if not failure:
            h.control("camera sensor 12 34")
            choose(0, SELF_TEST)
            screen = text.lines(shot())
            transcript += ["camera failed: " + screen[r].strip() for r in (22, 23)]
            if [screen[r].strip() for r in (22, 23)] != ["Unable to turn on camera",
                                                          "Press any key to continue"]:
                failure = "a sensor of the wrong kind: %r" % [l for l in screen if l]
            key("0", 1.0)
            h.control("camera sensor 96 52")

        # "Burn": stopped by a key while its first display test runs.
        if not failure:
            choose(10, SELF_TEST)
            first = text.lines(shot())
            transcript += ["burn: " + first[r].strip() for r in (1, 6, 7)]
            if [first[r].strip() for r in (1, 6, 7)] != ["Burn Test", "Iteration: 1",
                                                          "Tests run: 0"]:
                failure = "the burn-in's first screen: %r" % [l for l in first if l]
        if not failure:
            time.sleep(7)  # 3 s before the first test, then the display test's pictures
            key("0", 1.0)
            line, ok = wait_text(1, r"Burn Test Complete", 10)
            done = text.lines(shot())
            transcript += ["burn done: " + done[r].strip() for r in (1, 6, 7, 8)]
            if not ok or [done[r].strip() for r in (6, 7)] != ["Iterations: 1", "Tests run: 1"] \
                    or not re.match(r"Elapsed time: \d+ secs$", done[8].strip()):
                failure = "the burn-in's last screen: %r" % [l for l in done if l]
            key("0", 1.0)

        # "Sound": a recording of the model's 1 kHz microphone tone, played back.
        if not failure:
            wav = os.path.join(h.work, "played.wav")
            transcript.append("capture -> " + h.control("audio capture tone 1000 8000"))
            transcript.append("playback -> " + h.control("audio playback " + wav))
            choose(7, SELF_TEST)
            for _ in range(3):
                key(DOWN, 0.3)
            key("0xE0A5", 1.0)  # "Record from Handset"
            if not h.wait_log(b"ms of data", 30):
                failure = "the recording did not end"
        if not failure:
            got = re.search(rb"Got (\d+) ms of data", open(h.logpath, "rb").read())
            transcript.append("recorded: %s ms" % got.group(1).decode())
            for _ in range(3):
                key(DOWN, 0.3)
            key("0xE0A5", 1.0)  # "Sound to speaker"
            if not h.wait_log(b"played 64000 bytes of the recording", 30):
                failure = "the recording was not played whole"
        if not failure:
            time.sleep(1)
            h.control("audio playback none")
            failure = played_tone(wav, transcript)
            key("0xE0A7", 1.0)  # leaves the sound menu

        # A burn-in after the sound menu: its sound pass plays the sweep.
        if not failure:
            wav = os.path.join(h.work, "burn.wav")
            h.control("audio playback " + wav)
            choose(10, SELF_TEST)
            # The first screen, the display test, then the sweep: the key once it plays.
            end = time.time() + 3 + 8 * 2 + 6
            while time.time() < end and loud_samples(wav) < 1000:
                time.sleep(0.5)
            key("0", 1.0)
            line, ok = wait_text(1, r"Burn Test Complete", 10)
            h.control("audio playback none")
            loud = loud_samples(wav)
            transcript.append("burn-in sound pass: %d loud samples" % loud)
            if not ok:
                failure = "the second burn-in did not end: %r" % line
            elif loud < 1000:
                failure = "the burn-in's sound pass played nothing"
            key("0", 1.0)
    finally:
        h.stop(failure)
    return verdict("selftest_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
