#!/usr/bin/env python3
"""m3g_api_check.py JRUN CLASSES: the getters of the 3D classes give back what their setters were
given (and the published defaults on new objects), find, getReferences and duplicate walk the
object graph, and each misuse raises its exception (with the engine's empty message)."""
import subprocess
import sys

JRUN, CLASSES = sys.argv[1:3]

IAE, IOOBE = "java.lang.IllegalArgumentException:", "java.lang.IndexOutOfBoundsException:"
EXPECTED = {
    "fog defaults": "81 0.0 1.0 1.0 0",
    "fog set": "80 2.5 40.0 0.125 123456",
    "compositing defaults": "68 0.0 truetruetruetrue 0.0 0.0",
    "compositing set": "67 0.75 falsefalsefalsefalse -1.5 3.0",
    "polygon defaults": "160 165 168 false",
    "polygon set": "161 164 169 true",
    "material defaults": "333333 ffcccccc 0 0 0.0 false",
    "material set": "102030 102030 64.5 true",
    "texture defaults": "227 241 241 0 true",
    "texture set": "226 240 241 405060 true",
    "appearance defaults": "0 truetruetruetruetrue",
    "appearance set": "-7 truetruetruetruetruetrue",
    "light defaults": "129 ffffff 1.0 1.0 0.0 0.0 45.0 0.0",
    "light set": "131 223344 2.5 0.5 0.25 0.125 30.0 12.0",
    "background defaults": "0 32 32 truetrue true",
    "background set": "80ff0000 33 32 falsefalse true 0,0,10,6 -2,3,7,5",
    "sprite defaults": "true true true 0,0,16,8",
    "sprite set": "2,1,-8,4 true true 4x4",
    "node defaults": "1.0 -1 truetrue true",
    "node set": "0.25 6 falsefalse true true 1 true",
    "transform to": "true 1.0 2.0 2.0 false",
    "removed": "0 true",
    "camera default": "48",
    "camera parallel": "49 3.0 1.5 0.5 20.0",
    "camera generic": "48 2.0 3.0 4.0 1.0",
    "world": "true true",
    "skinned": "true true 1 5",
    "controller defaults": "0 0 1.0 1.0 0",
    "controller set": "10 20 0.5",
    "sequence": "5 4",
    "vertex buffer": "4 true true true 0.5 0.25 0.75 true ffffffff",
    "mesh": "2 true truetrue truetrue",
    "find": "true true true true true",
    "references": "3 true true",
    "duplicate": "true 2 true 1 true 3 true true true 1.0,2.0,3.0 true 1",
    "duplicate image": "2x2 true",
    "error sequence of no keyframes": IAE,
    "error keyframe past the end": IOOBE,
    "error keyframe too short": IAE,
    "error valid range past the end": IOOBE,
    "error zero duration": IAE,
    "error singular inverse": "java.lang.ArithmeticException:",
    "error render without a target": "java.lang.IllegalStateException:",
    "error target twice": "java.lang.IllegalStateException",
    "error immutable target": IAE,
    "error light index past the lights": IOOBE,
    "error set on an immutable image": "java.lang.IllegalStateException:",
    "error palette index past the palette": IOOBE,
    "error layer out of range": IOOBE,
    "error submesh past the mesh": IOOBE,
    "error child past the group": IOOBE,
    "error texture unit past the units": IOOBE,
    "error texture of 3 pixels": IAE,
    "error spot angle above 90": IAE,
    "error negative weight": IAE,
    "error interval backwards": IAE,
    "error track of another width": IAE,
    "error bone outside the skeleton": IAE,
    "error skeleton with a parent": IAE,
    "error alignment to itself": IAE,
    "error null submesh array": "java.lang.NullPointerException:",
    "error bad depth range": IAE,
}


def main():
    r = subprocess.run([JRUN, "-cp", CLASSES, "M3gApiCheck"], capture_output=True, text=True,
                       timeout=240)
    got = dict(l.split(" = ", 1) for l in r.stdout.splitlines() if " = " in l)
    failures = 0
    if r.returncode != 0:
        print(f"FAIL jrun status {r.returncode} {r.stderr[-800:]}")
        failures += 1
    for name, want in EXPECTED.items():
        ok = got.get(name) == want
        print(("ok   " if ok else "FAIL ") + f"{name}: {got.get(name)!r}" + ("" if ok else f" (want {want!r})"))
        failures += not ok
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
