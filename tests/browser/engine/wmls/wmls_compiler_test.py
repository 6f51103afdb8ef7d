#!/usr/bin/env python3
"""Units from a real compiler: the .wmls sources beside this file, compiled by Debian's wmlsc
(kannel_tools.py), run through `browse wmls` with call literals as arguments. Expected values
come from the WMLScript operator and library tables. wmlsdasm cross-checks that each fixture
holds the instruction its cases are about. Skipped (77) when the compiler cannot be had."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from kannel_tools import tools  # noqa: E402
from wmls_runner import check_mutants, run  # noqa: E402

I, S, B, N = 0, 2, 3, 4  # result types: integer, string, boolean, invalid
INV = (N, "invalid")

# unit, function, call literals, expected (type, text) or a status
CASES = [
    ("operators", "add", ["'12'", "3"], (S, "123")),
    ("operators", "sub", ["'12'", "3"], (I, "9")),
    ("operators", "sub", ["'12abc'", "3"], INV),
    ("operators", "add", ["true", "1"], (I, "2")),
    ("operators", "add", ["2147483647", "1"], INV),
    ("operators", "sub", ["-2147483648", "1"], INV),
    ("operators", "sub", ["-2147483648", "-2147483648"], (I, "0")),
    ("operators", "mul", ["65536", "32768"], INV),
    ("operators", "mul", ["-65536", "32768"], (I, "-2147483648")),
    ("operators", "mul", ["46341", "46341"], INV),
    ("operators", "quot", ["7", "2"], INV),
    ("operators", "idiv", ["7", "2"], (I, "3")),
    ("operators", "idiv", ["-7", "2"], (I, "-3")),
    ("operators", "rem", ["-7", "2"], (I, "-1")),
    ("operators", "idiv", ["5", "0"], INV),
    ("operators", "idiv", ["-2147483648", "-1"], INV),
    ("operators", "rem", ["-2147483648", "-1"], INV),
    ("operators", "shl", ["1", "32"], (I, "0")),
    ("operators", "sar", ["-8", "40"], (I, "-1")),
    ("operators", "shr", ["-1", "28"], (I, "15")),
    ("operators", "eq", ["invalid", "''"], INV),
    ("operators", "lt", ["'abc'", "'abd'"], (B, "true")),
    ("operators", "lt", ["'ab'", "'abc'"], (B, "true")),
    ("operators", "lt", ["'10'", "9"], (B, "false")),
    ("operators", "lt", ["10", "'9a'"], (B, "true")),
    ("operators", "orElse", ["invalid", "true"], INV),
    ("operators", "orElse", ["true", "invalid"], (B, "true")),
    ("operators", "andAlso", ["0", "invalid"], (B, "false")),
    ("operators", "neg", ["'5'"], (I, "-5")),
    ("operators", "bitNot", ["'1'"], INV),
    ("operators", "incr", ["'5'"], (I, "6")),
    ("operators", "incr", ["'abc'"], (S, "abc1")),
    ("operators", "addAssign", ["'a'", "1"], (S, "a1")),
    ("operators", "typeofFloat", [], (I, "4")),
    ("operators", "typeOf", ["invalid"], (I, "4")),
    ("operators", "locals", ["1", "2"], (S, "2|12")),
    ("operators", "sumTo", ["100"], (I, "4950")),
    ("operators", "pair", ["'a'", "'b'"], (S, "a-bb-a")),
    ("operators", "sub", ["'4294967297'", "0"], INV),
    ("operators", "sub", ["4294967297", "0"], INV),
    ("operators", "recurse", ["1"], -13),
    ("operators", "grow", [], -13),
    ("libraries", "abs", ["-2147483648"], (I, "-2147483648")),
    ("libraries", "min", ["3", "'4'"], INV),
    ("libraries", "parseInt", ["'  42xyz'"], (I, "42")),
    ("libraries", "parseInt", ["true"], (I, "1")),
    ("libraries", "parseInt", ["'x'"], INV),
    ("libraries", "parseInt", ["'4294967297'"], INV),
    ("libraries", "isInt", ["true"], (B, "true")),
    ("libraries", "random", ["0"], (I, "0")),
    ("libraries", "random", ["-1"], INV),
    ("libraries", "seed", ["'5'"], (S, "")),
    ("libraries", "maxInt", [], (I, "2147483647")),
    ("libraries", "isFloat", [], (B, "false")),
    ("libraries", "floatInt", ["3"], INV),
    ("libraries", "charSet", [], (I, "106")),
    ("libraries", "length", ["12345"], (I, "5")),
    ("libraries", "length", ["true"], INV),
    ("libraries", "length", ["'h\\u00e9'"], (I, "2")),
    ("libraries", "isEmpty", ["0"], INV),
    ("libraries", "charAt", ["'abc'", "3"], (S, "")),
    ("libraries", "charAt", ["'abc'", "-1"], (S, "")),
    ("libraries", "subString", ["'abcdef'", "2", "10"], (S, "cdef")),
    ("libraries", "subString", ["'abcdef'", "-3", "2"], (S, "ab")),
    ("libraries", "find", ["'abc'", "'abc'"], (I, "0")),
    ("libraries", "find", ["'abc'", "'abcd'"], (I, "-1")),
    ("libraries", "find", ["'abc'", "''"], INV),
    ("libraries", "replace", ["'ab'", "'abc'", "'x'"], (S, "ab")),
    ("libraries", "replace", ["'aaa'", "'aa'", "'b'"], (S, "ba")),
    ("libraries", "elements", ["''", "','"], (I, "1")),
    ("libraries", "elements", ["'a,b'", "';,'"], (I, "1")),
    ("libraries", "elements", ["'a,b,,c'", "','"], (I, "4")),
    ("libraries", "elementAt", ["'a,b,c'", "5", "','"], (S, "c")),
    ("libraries", "elementAt", ["'a,b,c'", "-1", "','"], (S, "a")),
    ("libraries", "elementAt", ["'a,b,c'", "1", "44"], INV),
    ("libraries", "removeAt", ["'a,b,c'", "1", "','"], (S, "a,c")),
    ("libraries", "removeAt", ["'a,b,c'", "2", "','"], (S, "a,b")),
    ("libraries", "replaceAt", ["'a,b,c'", "'X'", "1", "','"], (S, "a,X,c")),
    ("libraries", "insertAt", ["'a,b,c'", "'X'", "1", "','"], (S, "a,X,b,c")),
    ("libraries", "insertAt", ["'a,b'", "'X'", "9", "','"], (S, "a,b,X")),
    ("libraries", "insertAt", ["''", "'X'", "0", "','"], (S, "X")),
    ("libraries", "squeeze", ["'a  b\\t\\tc'"], (S, "a b\tc")),
    ("libraries", "trim", ["'  x y  '"], (S, "x y")),
    ("libraries", "compare", ["'a'", "'b'"], (I, "-1")),
    ("libraries", "compare", ["true", "'true'"], (I, "0")),
    ("libraries", "toString", ["invalid"], (S, "invalid")),
    ("libraries", "format", ["'%5d'", "42"], (S, "   42")),
    ("libraries", "format", ["'%.3d'", "7"], (S, "007")),
    ("libraries", "format", ["'%f'", "1"], INV),
    ("libraries", "format", ["'%x'", "1"], -8),
    ("libraries", "format", ["'%d'", "invalid"], -9),
    ("libraries", "format", ["'a%%b'", "1"], (S, "a%b")),
    ("libraries", "format", ["'[%6.2s|%s]'", "'hello'"], (S, "[he|]")),
    ("libraries", "format", ["'[%6s]'", "'hello'"], (S, "[ hello]")),
    # WTAI (library 512): a host request; browse wmls has no user to say yes, so the script hears -1.
    ("libraries", "makeCall", ["'123'"], (I, "-1")),
    ("libraries", "makeCall", ["123"], (I, "-1")),
    ("libraries", "addEntry", ["'123'", "'Ann'"], (I, "-1")),
    ("libraries", "exitWith", ["7"], 201),
    ("libraries", "abortWith", ["'bad'"], 200),
]

# unit, function, literals, options, the transcript lines expected (slices excepted)
TRANSCRIPTS = [
    ("browser", "setGet", ["'v'"], ["--var", "in=hello"],
     ["T request 5 WMLBrowser.getVar 'in'", "T request 6 WMLBrowser.setVar 'v' 'hello!'", "T var v hello!",
      "T request 5 WMLBrowser.getVar 'v'", "T result 2 hello!", "T status 1"]),
    ("browser", "navigate", ["'http://a.example/b'"], [],
     ["T request 8 WMLBrowser.go 'http://a.example/b'", "T go http://a.example/b",
      "T request 9 WMLBrowser.prev", "T prev", "T result 2 left", "T status 1"]),
    ("browser", "ask", ["'sure?'"], ["--answer", "Yes", "--answer", "Ann"],
     ["T request 3 Dialogs.confirm 'sure?' 'Yes' 'No'", "T request 4 Dialogs.prompt 'Name?' 'nobody'",
      "T result 2 Ann", "T status 1"]),
    ("browser", "ask", ["'sure?'"], [],
     ["T request 3 Dialogs.confirm 'sure?' 'Yes' 'No'", "T request 2 Dialogs.alert 'declined'",
      "T result 2 no", "T status 1"]),
    ("browser", "host", ["'http://x.example/'"], [],
     ["T request 10 URL.isValid 'http://x.example/'", "T result 4 invalid", "T status 1"]),
    ("libraries", "exitWith", ["7"], [], ["T result 0 7", "T status 201"]),
]

# function of a fixture, an instruction its code must hold (wmlsdasm's mnemonic)
SHAPES = [
    ("operators", "typeofFloat", "typeof"),
    ("operators", "incr", "incr_var_s"),
    ("operators", "orElse", "scor"),
    ("operators", "andAlso", "scand"),
    ("operators", "spin", "jump_bw_s"),
    ("operators", "idiv", "idiv"),
    ("browser", "external", "call_url"),
    ("libraries", "format", "call_lib"),
    ("libraries", "addEntry", "call_lib_w"),
]


def disassembly(env, wmlsdasm, path):
    """Function name -> its disassembled lines."""
    out = subprocess.run([wmlsdasm, "-c", "-f", "-n", path], env=env, capture_output=True, text=True).stdout
    functions, current = {}, None
    for line in out.splitlines():
        if line.startswith("Function "):
            current = line.split("<")[1].split(">")[0] if "<" in line else line.split(":")[0]
            functions[current] = []
        elif current and line.strip():
            functions[current].append(line.strip())
    return functions


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: wmls_compiler_test.py BROWSE PEERS_DIR")
    browse, peers = sys.argv[1], sys.argv[2]
    found = tools(peers)
    if not found:
        print("skipped: the kannel package's wmlsc cannot be had here")
        return 77
    env, wmlsc, wmlsdasm = found
    out_dir = os.path.join(peers, "units")
    os.makedirs(out_dir, exist_ok=True)
    units = {}
    for name in ("operators", "libraries", "browser"):
        src = os.path.join(out_dir, name + ".wmls")
        with open(os.path.join(HERE, name + ".wmls"), "rb") as f, open(src, "wb") as g:
            g.write(f.read())
        subprocess.run([wmlsc, src], env=env, check=True, capture_output=True)
        units[name] = src + "c"
    failures = []
    for name, function, args, want in CASES:
        r = run(browse, units[name], function, args)
        if isinstance(want, int):
            ok = r.status == want
        else:
            ok = r.status == 1 and r.result == want
        if not ok or r.heap != 4048:
            failures.append(f"{name}.{function}({', '.join(args)}): {r.lines}, want {want}")
    for name, function, args, options, want in TRANSCRIPTS:
        r = run(browse, units[name], function, args, options)
        got = [line for line in r.lines if not line.startswith(("T slice", "T heap"))]
        if got != want:
            failures.append(f"{name}.{function}: {got}, want {want}")
    # The slice budget: 75 counted instructions and one more, then status 99, slice after slice.
    r = run(browse, units["operators"], "spin", [], ["--budget", "75", "--slices", "3"])
    if [line for line in r.lines if line.startswith("T slice")] != ["T slice 99 76"] * 3 or r.status != 99:
        failures.append(f"budget 75: {r.lines}")
    r = run(browse, units["browser"], "external", ["1"])
    if r.last("call-url") is None or r.status != 23:
        failures.append(f"CALL_URL: {r.lines}")
    else:
        url, name_index, argc = r.last("call-url").split()
        dis = disassembly(env, wmlsdasm, units["browser"])
        call = [line for line in dis["external"] if "call_url" in line]
        if argc != "3" or not call or not call[0].endswith(f"{url}.{name_index} {argc}"):
            failures.append(f"CALL_URL integers {url} {name_index} {argc} against {call}")
    for name, function, mnemonic in SHAPES:
        dis = disassembly(env, wmlsdasm, units[name])
        if not any(line.split(":", 1)[-1].split()[0:1] == [mnemonic] for line in dis.get(function, [])):
            failures.append(f"fixture {name}.{function} lacks {mnemonic}: {dis.get(function)}")
    # The compiler's unit broken the ways a network can (its first constant's type octet follows
    # the version, CodeSize, constant count and character set: offset 5 here).
    with open(units["browser"], "rb") as f:
        compiled = f.read()
    bad, mutated = check_mutants(browse, os.path.join(out_dir, "mutant.wmlsc"), compiled,
                                 len(compiled) // 2, "navigate", ["'u'"], first_constant=5)
    failures += bad
    for f in failures:
        print("FAIL", f)
    total = len(CASES) + len(TRANSCRIPTS) + 2 + len(SHAPES) + mutated
    print(f"{total - len(failures)} of {total} checks pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
