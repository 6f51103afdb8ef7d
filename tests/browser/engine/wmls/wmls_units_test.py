#!/usr/bin/env python3
"""Units that no compiler emits, built from the bytecode format (wmls_unit.py), run through
`browse wmls`: one row per validator rule, then version 0, constant types 5 and 6, wide forms,
pops below the frame, the quotient that does not fit, heap exhaustion and text that is not
UTF-8. Every run must also leave the heap whole (T heap 4048)."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wmls_unit import (asm, c_charset, c_empty, c_float, c_int8, c_int32, c_utf8, function,  # noqa: E402
                       pragma, unit, uintvar)
from wmls_runner import check_mutants, run  # noqa: E402

ONE = function(asm("CONST_1", "RETURN"))


def with_code_size(u, delta):
    """The unit with its CodeSize (one octet here) changed by delta."""
    assert u[1] < 0x7F
    return bytes([u[0], u[1] + delta]) + u[2:]


def padded(total):
    """A valid unit of exactly total octets (one string constant takes the rest)."""
    for pad in range(total, 0, -1):
        u = unit([ONE], constants=[c_utf8(b"x" * pad)])
        if len(u) == total:
            return u
    raise AssertionError(total)


# name, unit bytes, expected status (1: valid, ran to its end)
VALIDATOR = [
    ("five octets", unit([ONE])[:5], -10),
    ("version 2", bytes([2]) + unit([ONE])[1:], -10),
    ("version 0 has no character set", unit([ONE], version=0), 1),
    ("CodeSize one more", with_code_size(unit([ONE]), 1), -10),
    ("CodeSize one less", with_code_size(unit([ONE]), -1), -10),
    ("CodeSize with a leading 0x80", bytes([1, 0x80]) + uintvar(len(unit([ONE])) - 2) +
     unit([ONE])[2:], -10),
    ("constant type 7", unit([ONE], constants=[bytes([7, 0])]), -10),
    ("float constant", unit([ONE], constants=[c_float()]), 1),
    ("string constant past the end", unit([ONE], constants=[bytes([4, 0x7F])]), -10),
    ("constant count past the pool", unit([ONE], constants=[c_int8(1)], constant_count=2), -10),
    ("pragma type 4", unit([ONE], constants=[c_utf8("a")], pragmas=[pragma(4, 0)]), -10),
    ("pragma naming an integer", unit([ONE], constants=[c_int8(1)], pragmas=[pragma(0, 0)]), -10),
    ("pragma index equal to the count", unit([ONE], constants=[c_utf8("a")], pragmas=[pragma(0, 1)]), -10),
    ("pragmas of each type", unit([ONE], constants=[c_utf8("a"), c_empty()],
                                   pragmas=[pragma(0, 0), pragma(1, 1), pragma(2, 0, 1),
                                            pragma(3, 0, 1, 0)]), 1),
    ("name index equal to NumberOfFunctions", unit([ONE], names=[(1, "f0")]), -10),
    ("name running past the end", unit([ONE], names=[(0, "f0")])[:-len(ONE)] + b"", -10),
    ("JUMP_FW into a LOAD_CONST_W operand",
     unit([function(asm("CONST_1", ("JUMP_FW", 1), ("LOAD_CONST_W", 0), "RETURN"))],
          constants=[c_int8(5)]), -10),
    ("JUMP_FW_S into the same operand",
     unit([function(asm("CONST_1", ("JUMP_FW_S", 2), ("LOAD_CONST_W", 0), "RETURN"))],
          constants=[c_int8(5)]), 1),
    ("JUMP_FW to the end of the code", unit([function(asm(("JUMP_FW", 1), "CONST_0"))]), 1),
    ("JUMP_FW past the end", unit([function(asm(("JUMP_FW", 2), "CONST_0"))]), -10),
    ("JUMP_BW before the start", unit([function(asm("CONST_0", ("JUMP_BW", 2)))]), -10),
    ("JUMP_BW_S before the start", unit([function(asm(("JUMP_BW_S", 1)))]), -10),
    ("CALL_URL ending with the function", unit([function(asm(("CALL_URL", 0, 0, 0)))]), 23),
    ("CALL_URL running past the function", unit([function(bytes([0x0C, 0, 0]))]), -10),
    ("INCR and DECR are one octet", unit([function(asm("CONST_1", "INCR", "INCR", "DECR", "RETURN"))]), 1),
    ("ADD_ASG of variable S", unit([function(asm("CONST_1", ("ADD_ASG", 2), "RETURN_ES"), 0, 2)]), -10),
    ("ADD_ASG of variable S - 1", unit([function(asm("CONST_1", ("ADD_ASG", 1), "RETURN_ES"), 0, 2)]), 1),
    ("LOAD_VAR_S of variable S", unit([function(asm(("LOAD_VAR_S", 0), "RETURN"))]), -10),
    ("LOAD_CONST of the count", unit([function(asm(("LOAD_CONST", 1), "RETURN"))], constants=[c_int8(1)]), -10),
    ("LOAD_CONST_W of the count", unit([function(asm(("LOAD_CONST_W", 1), "RETURN"))], constants=[c_int8(1)]), -10),
    ("CALL of NumberOfFunctions", unit([function(asm(("CALL", 1), "RETURN"))]), -10),
    ("CALL_S of NumberOfFunctions", unit([function(asm(("CALL_S", 1), "RETURN"))]), -10),
    ("opcode 0x7A", unit([function(bytes([0x14, 0x7A, 0x3A]))]), -10),
    # Pops below the frame's operands on a path of the code.
    ("POP of nothing", unit([function(asm("POP", "RETURN_ES"))]), -10),
    ("STORE_VAR of nothing", unit([function(asm(("STORE_VAR_S", 0), "RETURN_ES"), 0, 1)]), -10),
    ("ADD of one operand", unit([function(asm("CONST_1", "ADD", "RETURN"))]), -10),
    ("RETURN of nothing", unit([function(asm("RETURN"))]), -10),
    ("a callee popping more than it has", unit([function(asm("CONST_1", ("CALL_S", 1), "RETURN")),
                                                function(asm("POP", "RETURN_ES"), 1)]), -10),
    ("CALL short of the callee's arguments", unit([function(asm("CONST_1", ("CALL_S", 1), "RETURN")),
                                                   function(asm("RETURN_ES"), 2)]), -10),
    ("a library call short of arguments", unit([function(asm(("CALL_LIB", 1, 0), "RETURN"))]), -10),
    ("CALL_URL short of its arguments", unit([function(asm("CONST_1", ("CALL_URL", 0, 0, 2), "RETURN"))]), -10),
    ("a pop where both paths meet with nothing",
     unit([function(asm("CONST_FALSE", ("TJUMP_FW_S", 1), "DEBUG", "POP", "RETURN_ES"))]), -10),
    ("SCAND and SCOR with their jumps",
     unit([function(asm("CONST_1", "SCAND", ("TJUMP_FW_S", 2), "CONST_0", "TOBOOL",
                        "CONST_0", "SCOR", ("TJUMP_FW_S", 2), "CONST_1", "TOBOOL", "B_AND", "RETURN"))]), 1),
    ("one octet after the last function", unit([ONE], tail=b"\x00"), -10),
    ("function with no code", unit([function(b"")]), 1),
    ("32767 octets", padded(32767), 1),
    ("32768 octets", padded(32768), -10),
]

LANG, STRING = 0, 2
INT_MIN = -2**31
PAD = ["DEBUG"] * 1100  # longer than the validator follows operand depths


def fn(code, args=0, locals_=0):
    return function(asm(*code), args, locals_)


# name, unit, function, call literals, expected (status, result type, result text)
MACHINE = [
    ("running off the end returns the empty string", unit([fn(["CONST_1", "POP"])]), "f0", [], (1, 2, "")),
    ("arguments and locals", unit([fn([("LOAD_VAR_S", 1), ("LOAD_VAR_S", 4), "ADD", ("LOAD_VAR_S", 0), "ADD",
                                       "RETURN"], 2, 3)]), "f0", ["'a'", "'b'"], (1, 2, "ba")),
    ("version 0 strings of type 6 are UTF-8",
     unit([fn([("LOAD_CONST_S", 0), "RETURN"])], constants=[c_charset("é".encode())], version=0), "f0", [],
     (1, 2, "é")),
    ("Latin-1 strings of type 6 become UTF-8",
     unit([fn([("LOAD_CONST_S", 0), ("LOAD_CONST_S", 1), "ADD", "RETURN"])],
          constants=[c_charset(b"caf\xe9"), c_utf8("!")], charset=4), "f0", [], (1, 2, "café!")),
    ("type 6 in an unknown character set",
     unit([fn([("LOAD_CONST_S", 0), "RETURN"])], constants=[c_charset(b"x")], charset=2026), "f0", [],
     (-10, None, None)),
    ("the empty-string constant", unit([fn([("LOAD_CONST_W", 1), "TYPEOF", ("LOAD_CONST_W", 1), "ADD", "RETURN"])],
                                       constants=[c_int8(1), c_empty()]), "f0", [], (1, 2, "2")),
    ("wide jumps", unit([fn([("JUMP_FW_W", 2), "CONST_0", "RETURN", "CONST_1", ("JUMP_BW_W", 2)])]),
     "f0", [], (1, 0, "1")),
    ("wide conditional jumps",
     unit([fn(["CONST_FALSE", ("TJUMP_FW_W", 2), "CONST_M1", "RETURN", "CONST_FALSE", ("TJUMP_BW_W", 3)])]),
     "f0", [], (1, 0, "-1")),
    ("CALL_LIB_W", unit([fn(["CONST_M1", ("CALL_LIB_W", 0, LANG), "RETURN"])]), "f0", [], (1, 0, "1")),
    ("library 6 does not exist", unit([fn(["CONST_1", ("CALL_LIB", 0, 6), "RETURN"])]), "f0", [], (-5, None, None)),
    ("Lang has no function 15", unit([fn([("CALL_LIB", 15, LANG), "RETURN"])]), "f0", [], (-5, None, None)),
    # Pops below the frame that the validator cannot follow (a function longer than it tracks,
    # paths that meet with different depths): the machine stops them.
    ("POP below the frame", unit([fn(PAD + ["POP", "RETURN_ES"])]), "f0", [], (-2, None, None)),
    ("STORE_VAR below the frame", unit([fn(PAD + [("STORE_VAR_S", 0), "RETURN_ES"], 0, 1)]), "f0", [],
     (-2, None, None)),
    ("ADD with one operand", unit([fn(PAD + ["CONST_1", "ADD", "RETURN"])]), "f0", [], (-2, None, None)),
    ("a callee popping into its caller", unit([fn(["CONST_1", "CONST_1", ("CALL_S", 1), "RETURN"]),
                                               fn(["CONST_TRUE", ("TJUMP_FW_S", 1), "CONST_1", "POP", "POP",
                                                   "RETURN_ES"])]), "f0", [], (-2, None, None)),
    ("RETURN with nothing to return", unit([fn(PAD + ["RETURN"])]), "f0", [], (-2, None, None)),
    ("a pop in a loop's second turn",
     unit([fn(["CONST_1", "CONST_TRUE", ("TJUMP_FW_S", 2), "POP", ("JUMP_BW_S", 3), "RETURN_ES"])]), "f0", [],
     (-2, None, None)),
    ("a library call short of arguments", unit([fn(PAD + [("CALL_LIB", 1, LANG), "RETURN"])]), "f0", [],
     (-12, None, None)),
    ("IDIV of the least integer by -1", unit([fn([("LOAD_CONST_S", 0), "CONST_M1", "IDIV", "RETURN"])],
                                             constants=[c_int32(INT_MIN)]), "f0", [], (1, 4, "invalid")),
    ("REM of the least integer by -1", unit([fn([("LOAD_CONST_S", 0), "CONST_M1", "REM", "RETURN"])],
                                            constants=[c_int32(INT_MIN)]), "f0", [], (1, 4, "invalid")),
    ("SUB_ASG", unit([fn([("LOAD_VAR_S", 0), ("SUB_ASG", 0), ("LOAD_VAR_S", 0), "RETURN"], 1)]), "f0", ["'7'"],
     (1, 0, "0")),
    ("deep recursion", unit([fn([("CALL_S", 0), "RETURN"])]), "f0", [], (-13, None, None)),
    ("a loop of concatenation", unit([fn([("LOAD_CONST_S", 0), ("STORE_VAR_S", 0), ("LOAD_VAR_S", 0),
                                          ("LOAD_VAR_S", 0), "ADD", ("STORE_VAR_S", 0), ("JUMP_BW_S", 4)], 0, 1)],
                                     constants=[c_utf8("ab")]), "f0", [], (-13, None, None)),
    # Strings that are not UTF-8, made by escapes in call literals.
    ("length of a lone lead octet", unit([fn([("LOAD_VAR_S", 0), ("CALL_LIB_S", 0, STRING), "RETURN"], 1)]),
     "f0", ["'\\xC3'"], (1, 0, "1")),
    ("length of cut-off characters", unit([fn([("LOAD_VAR_S", 0), ("CALL_LIB_S", 0, STRING), "RETURN"], 1)]),
     "f0", ["'\\xF0\\x9F\\x98a\\xE2'"], (1, 0, "5")),
    ("find behind a broken lead octet",
     unit([fn([("LOAD_VAR_S", 0), ("LOAD_CONST_S", 0), ("CALL_LIB_S", 4, STRING), "RETURN"], 1)],
          constants=[c_utf8("c")]), "f0", ["'\\xF0abc'"], (1, 0, "3")),
    ("character at the end of a cut-off string",
     unit([fn([("LOAD_VAR_S", 0), "CONST_1", ("CALL_LIB_S", 2, STRING), ("CALL_LIB_S", 0, STRING), "RETURN"], 1)]),
     "f0", ["'a\\xE2\\x82'"], (1, 0, "1")),
]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: wmls_units_test.py BROWSE")
    browse = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "unit.wmlsc")
        for name, u, want in VALIDATOR:
            with open(path, "wb") as f:
                f.write(u)
            r = run(browse, path, "f0")
            if r.status != want or r.heap != 4048:
                failures.append(f"validator: {name}: status {r.status} heap {r.heap}, want {want}: {r.lines}")
        for name, u, function_name, args, (status, rtype, rtext) in MACHINE:
            with open(path, "wb") as f:
                f.write(u)
            r = run(browse, path, function_name, args)
            got = (r.status, *(r.result or (None, None)))
            if got != (status, rtype, rtext) or r.heap != 4048:
                failures.append(f"machine: {name}: {got} heap {r.heap}, want {(status, rtype, rtext)}: {r.lines}")
            if (r.rc == 0) != (status in (1, 200, 201)):
                failures.append(f"machine: {name}: exit {r.rc} for status {r.status}")
        # A unit with every pool and instruction form, broken on purpose.
        constants = [c_utf8("a.example"), c_int32(-5), c_charset(b"x"), c_empty(), c_float()]
        pools = unit([fn([("LOAD_VAR_S", 0), ("LOAD_CONST_S", 1), "ADD", ("STORE_VAR_S", 1), ("CALL", 1),
                          ("TJUMP_FW", 3), ("LOAD_CONST_W", 0), ("CALL_LIB", 0, STRING), ("JUMP_BW", 14), "RETURN"],
                         1, 1),
                      fn([("LOAD_CONST_S", 2), ("CALL_LIB_S", 0, 4), "SCOR", ("JUMP_FW_S", 0), "RETURN"])],
                     constants=constants, pragmas=[pragma(0, 0), pragma(3, 0, 2, 3)])
        code_start = pools.index(bytes([2, 2, 0, 2]) + b"f0")  # the function pool, at the end
        with open(path, "wb") as f:
            f.write(pools)
        r = run(browse, path, "f0", ["'x'"], ["--slices", "20"])
        if r.status != 99 or "T request 5 WMLBrowser.getVar 'x'" not in r.lines:
            failures.append(f"the unit to break does not run: {r.lines}")
        bad, count = check_mutants(browse, path, pools, code_start, "f0", ["'x'"], first_constant=4)
        failures += bad
    total = len(VALIDATOR) + len(MACHINE) + count
    for f in failures:
        print("FAIL", f)
    print(f"{total - len(failures)} of {total} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
