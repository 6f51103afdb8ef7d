#!/usr/bin/python3
"""Compares the audio model's playback WAV with the raw PCM that was written to the audio
output component.

    pcm_check.py play PLAYED.wav SENT.raw RATE CHANNELS BITS TOLERANCE_FRAMES
        The sound in the WAV (the stretch between its first and last audible frames) is as long
        as the PCM sent, within the tolerance, and correlates with it after resampling; along
        its length it lines up with the PCM at one offset (its end drifts at most 2 output
        frames against its start), so the sound plays at the rate it was sent at.
    pcm_check.py gap PLAYED.wav MS SOUND_MS [SENT.raw RATE TOLERANCE_FRAMES]
        The WAV holds SOUND_MS of sound (within 60 ms: nothing lost or played twice) with one
        silence inside it, at least 100 ms and at most MS + 60 ms long (the engine writes nothing
        while no voice plays, so the model's file holds less than a paused stream's wall time).
        With SENT.raw (16-bit mono at RATE), the sound with that silence cut out must also pass
        "play" against it: the two sides of the pause join without a repeat or a hole.

The WAV is the engine's 16-bit stereo at its own rate, with the engine's right channel first:
the second channel of the WAV is the left channel of a stereo source.
"""
import sys
import wave

import numpy as np

THRESHOLD = 200  # an audible sample of the 16-bit output


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2, "not 16-bit"
        rate, channels = w.getframerate(), w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
    return rate, data.reshape(-1, channels)


def read_raw(path, channels, bits):
    raw = open(path, "rb").read()
    if bits == 8:
        data = np.frombuffer(raw, dtype=np.uint8).astype(np.float64) - 128.0
    else:
        data = np.frombuffer(raw[: len(raw) // 2 * 2], dtype="<i2").astype(np.float64)
    return data[: len(data) // channels * channels].reshape(-1, channels)


def sound_span(x):
    loud = np.nonzero(np.max(np.abs(x), axis=1) > THRESHOLD)[0]
    if len(loud) == 0:
        return None
    return loud[0], loud[-1] + 1


def play(played, sent, rate, channels, bits, tolerance):
    out_rate, out = read_wav(played)
    return compare(out_rate, out, read_raw(sent, channels, bits), rate, channels, bits, tolerance)


def compare(out_rate, out, src, rate, channels, bits, tolerance):
    span = sound_span(out)
    if span is None:
        return "no sound in the playback"
    first, last = span
    want = len(src) * out_rate / rate
    # The sound's own silent ends do not count: measure the source's audible span too.
    sspan = sound_span(src * (256.0 if bits == 8 else 1.0))
    src_len = (sspan[1] - sspan[0]) * out_rate / rate
    got = last - first
    if abs(got - src_len) > tolerance * out_rate / rate:
        return "sound lasts %d frames, the PCM sent %d (tolerance %d)" % (got, src_len, tolerance)
    # Resample the source's first channel to the output rate and line it up with the output.
    t = np.arange(int(want)) * rate / out_rate
    mono = src[:, 0]
    resampled = np.interp(t, np.arange(len(mono)), mono)
    # Left channel of the source is the WAV's second channel.
    channel = out[:, 1] if channels == 2 else out[:, 0]
    start = first - int(sspan[0] * out_rate / rate)
    # The first audible frames line the two up only roughly: a decoder that starts quietly (AMR)
    # crosses the threshold later at a lower level, so 25 ms either way are searched.
    best, best_at = -2.0, 0
    reach = out_rate // 40
    for shift in range(-reach, reach + 1):
        a = start + shift
        if a < 0:
            continue
        seg = channel[a : a + len(resampled)]
        n = min(len(seg), len(resampled))
        if n < len(resampled) * 0.9:
            continue
        c = np.corrcoef(seg[:n], resampled[:n])[0, 1]
        if c > best:
            best, best_at = c, shift
    if best < 0.97:
        return "correlation %.4f at shift %d" % (best, best_at)
    drift, steps = rate_drift(channel, resampled, start + best_at, out_rate)
    if drift is None:
        return "the sound cannot be lined up with the PCM along its length"
    if abs(drift) > 2:
        return "the sound drifts %.1f frames from the PCM over its length" % drift
    return "ok: %d frames, correlation %.4f, drift %.2f frames, %d windows off the line" % (
        got, best, drift, steps)


def rate_drift(channel, resampled, at, out_rate):
    """How far the sound's end drifts from the PCM against its start, in output frames: where
    windows of a quarter second, every half second (at least eight of them), lie in the output
    (to a tenth of a frame),
    and the median of the slopes between every two of them (so that a stretch lost or delayed
    by the network counts as a step, not as a rate) over the length. Also how many windows lie
    more than 2 frames off that line. None when fewer than four windows line up."""
    n = out_rate // 4
    if len(resampled) < 2 * n:
        return None, 0
    count = max(8, (len(resampled) - n) // (out_rate // 2) + 1)
    points = []
    for begin in np.linspace(0, len(resampled) - n, count).astype(int):
        offset = offset_at(channel, resampled, at, begin, n)
        if offset is not None:
            points.append((begin, offset))
    if len(points) < 4:
        return None, 0
    slopes = [(b[1] - a[1]) / (b[0] - a[0]) for i, a in enumerate(points) for b in points[i + 1:]]
    slope = float(np.median(slopes))
    middle = float(np.median([o - slope * b for b, o in points]))
    steps = sum(1 for b, o in points if abs(o - middle - slope * b) > 2)
    return slope * len(resampled), steps


def offset_at(channel, resampled, at, begin, n):
    """Where the stretch [begin, begin + n) of the resampled source lies in the output, in
    frames relative to at (to a tenth of one, by a parabola through the correlations); None
    when it lies beyond 40 frames or nowhere."""
    ref = resampled[begin : begin + n]
    scores = []
    for shift in range(-40, 41):
        a = at + begin + shift
        seg = channel[a : a + n] if a >= 0 else np.zeros(0)
        scores.append(np.dot(seg, ref) if len(seg) == n else -np.inf)
    k = int(np.argmax(scores))
    if k == 0 or k == len(scores) - 1 or not np.isfinite(scores[k]):
        return None
    seg = channel[at + begin + k - 40 : at + begin + k - 40 + n]
    if np.corrcoef(seg, ref)[0, 1] < 0.9:
        return None
    l, c, r = scores[k - 1], scores[k], scores[k + 1]
    frac = 0.0
    if np.isfinite(l + r) and l - 2 * c + r != 0:  # (not at the output's first frame)
        frac = 0.5 * (l - r) / (l - 2 * c + r)
    return k - 40 + frac


def gap(played, ms, sound_ms, sent=None, rate=0, tolerance=0):
    out_rate, out = read_wav(played)
    loud = np.max(np.abs(out), axis=1) > THRESHOLD
    idx = np.nonzero(loud)[0]
    if len(idx) < 2:
        return "no sound in the playback"
    gaps = np.diff(idx)
    longest = gaps.max() * 1000.0 / out_rate
    silences = np.count_nonzero(gaps > out_rate // 50)  # quieter than 20 ms
    sound = (idx[-1] - idx[0] + 1 - gaps.max()) * 1000.0 / out_rate
    if silences != 1 or longest < 100 or longest > ms + 60:
        return "%d silences, the longest %.1f ms, for a pause of %d ms" % (silences, longest, ms)
    if abs(sound - sound_ms) > 60:
        return "%.1f ms of sound, %d sent" % (sound, sound_ms)
    if sent is not None:
        # Without its silence the sound is the mono PCM sent, as in "play": what was heard
        # before the pause and after it join up, nothing played twice or left out between.
        k = int(np.argmax(gaps))
        joined = np.concatenate((out[: idx[k] + 1], out[idx[k + 1]:]))
        r = compare(out_rate, joined, read_raw(sent, 1, 16), rate, 1, 16, tolerance)
        if not r.startswith("ok:"):
            return "around the silence: " + r
        return "ok: silence %.1f ms, sound %.1f ms; joined: %s" % (longest, sound, r[4:])
    return "ok: silence %.1f ms, sound %.1f ms" % (longest, sound)


def main():
    if sys.argv[1] == "play":
        print(play(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]),
                   int(sys.argv[6]), int(sys.argv[7])))
    elif sys.argv[1] == "gap":
        if len(sys.argv) > 5:
            print(gap(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5],
                      int(sys.argv[6]), int(sys.argv[7])))
        else:
            print(gap(sys.argv[2], int(sys.argv[3]), int(sys.argv[4])))
    else:
        print(__doc__)


if __name__ == "__main__":
    main()
