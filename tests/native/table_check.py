#!/usr/bin/env python3
"""table_check.py EXE [CLASS METHOD SIGNATURE FUNCTION]...: reads the .nativemethods section of an
executable and checks it as the VM's binary search needs it: N keys in ascending unsigned order
without duplicates, then N function words, each the address of a function symbol of the image
(bit 0 the convention). Each given native must be present under the key computed from its names,
bound to the named function: in the stack convention, or in the JNI one when the name ends in
"+1"."""
import hashlib
import struct
import subprocess
import sys
import tempfile


def key(text):
    return struct.unpack("<I", hashlib.md5(text.encode()).digest()[:4])[0]


def main():
    if len(sys.argv) < 2 or (len(sys.argv) - 2) % 4 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(sys.argv) == 2 else 2
    exe = sys.argv[1]
    assert key("java/lang/ObjecthashCode()I") == 0x6126dc62  # the key rule itself
    with tempfile.NamedTemporaryFile() as f:
        subprocess.run(["objcopy", "-O", "binary", "--only-section=.nativemethods", exe, f.name],
                       check=True)
        data = open(f.name, "rb").read()
    symbols = {}
    for line in subprocess.run(["nm", exe], capture_output=True, text=True, check=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3:
            symbols[parts[2]] = int(parts[0], 16)
    words = struct.unpack("<%dI" % (len(data) // 4), data)
    start, functions = symbols["nativemethods_start"], symbols["nativemethods_functions"]
    n = (functions - start) // 4
    if len(words) != 2 * n:
        sys.exit(f"{exe}: section of {len(words)} words for {n} natives")
    keys, targets = words[:n], words[n:]
    errors = []
    for i in range(1, n):
        if keys[i - 1] >= keys[i]:
            errors.append(f"keys {i - 1} and {i} out of order: {keys[i - 1]:#010x} {keys[i]:#010x}")
    addresses = {a: name for name, a in symbols.items()}
    for i, t in enumerate(targets):
        if (t & ~1) not in addresses:
            errors.append(f"function word {i} ({t:#x}) is no symbol")
    table = dict(zip(keys, targets))
    args = sys.argv[2:]
    for j in range(0, len(args), 4):
        cls, method, sig, function = args[j:j + 4]
        k = key(cls + method + sig)
        if k not in table:
            errors.append(f"{cls}.{method}{sig} ({k:#010x}) is not in the table")
        elif table[k] != symbols.get(function.removesuffix("+1"), -2) + function.endswith("+1"):
            errors.append(f"{cls}.{method}{sig} ({k:#010x}) is bound to {table[k]:#x}, not {function}")
    if errors:
        sys.exit(f"{exe}:\n  " + "\n  ".join(errors))
    print(f"{exe}: {n} natives, sorted and unique")
    return 0


sys.exit(main())
