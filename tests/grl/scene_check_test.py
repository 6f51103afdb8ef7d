#!/usr/bin/env python3
"""SceneCheck under jrun against the scene tool: every scene of the test set that the Java
renderers can draw (the kernel's surfaces and half-size YUV are not theirs) is drawn by
com.veltra.grl.SceneCheck from a FAT card made by mkfs.fat and mcopy, and its CRC-32 must be
zlib's CRC-32 of grlscene --raw. Scenes the Java side refuses must be refused with a message."""
import os
import subprocess
import sys
import tempfile
import zlib


def main():
    jrun, grlscene, scenes = sys.argv[1:4]
    names = sorted(n for n in os.listdir(scenes) if n.endswith(".scene"))
    failures = drawn = refused = 0
    formats = set()
    with tempfile.TemporaryDirectory() as tmp:
        card = os.path.join(tmp, "sd.img")
        subprocess.run(["mkfs.fat", "-C", card, "8192"], check=True, capture_output=True)
        for n in names:
            subprocess.run(["mcopy", "-i", card, os.path.join(scenes, n), "::/" + n], check=True)
        for n in names:
            path = os.path.join(scenes, n)
            text = open(path).read()
            lines = [l.split() for l in text.splitlines()]
            java_can = not any(w and (w[0] == "surface" or w[0].startswith("s.") or
                                      (w[0] == "yuv" and w[-1] == "half")) for w in lines)
            raw = os.path.join(tmp, n + ".raw")
            subprocess.run([grlscene, path, os.path.join(tmp, n + ".png"), "--raw", raw],
                           check=True, capture_output=True)
            want = zlib.crc32(open(raw, "rb").read())
            got = subprocess.run([jrun, "--sd", card, "com.veltra.grl.SceneCheck", "/sd/" + n],
                                 capture_output=True, text=True)
            out = got.stdout.strip().splitlines()
            last = out[-1] if out else ""
            if not java_can:
                if got.returncode == 0 or "kernel's own" not in last:
                    print(f"{n}: expected a refusal, got {got.returncode}: {last}")
                    failures += 1
                refused += 1
                continue
            if got.returncode != 0 or not last.startswith("crc32 "):
                print(f"{n}: SceneCheck failed ({got.returncode}): {got.stdout}{got.stderr}")
                failures += 1
                continue
            crc = int(last.split()[1], 16)
            formats.add(last.split()[3])
            drawn += 1
            if crc != want:
                print(f"{n}: SceneCheck crc {crc:08x}, grlscene {want:08x}")
                failures += 1
            else:
                print(f"{n}: {crc:08x}")
    print(f"{drawn} scenes drawn alike, {refused} refused, formats {sorted(formats)}")
    if drawn < 6 or formats != {"565", "argb", "rgb"}:
        print("too few scenes or formats")
        failures += 1
    print("FAILED" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
