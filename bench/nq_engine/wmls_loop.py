#!/usr/bin/env python3
"""wmls_loop.py BUILDER_DIR OUT.h: the benchmark loop of bench_wmls as a compiled WMLScript unit
(made with the tests' unit builder) and as the same loop in Lua, both as C++ constants. Per
turn: an integer add, a string concatenation and String.length, the string emptied past 16
characters. loop(n) returns the sum of 0 .. n-1; the Lua program prints that sum and the CPU
seconds of its loop."""
import sys

sys.path.insert(0, sys.argv[1])
from wmls_unit import asm, c_int8, c_utf8, function, unit  # noqa: E402

# Variables: 0 n (the argument), 1 i, 2 a, 3 s, 4 k.
body = asm(("LOAD_VAR_S", 2), ("LOAD_VAR_S", 1), "ADD", ("STORE_VAR_S", 2),
           ("LOAD_VAR_S", 3), ("LOAD_CONST_S", 0), "ADD", ("STORE_VAR_S", 3),
           ("LOAD_VAR_S", 3), ("CALL_LIB_S", 0, 2), ("STORE_VAR_S", 4),
           ("LOAD_VAR_S", 4), ("LOAD_CONST_S", 1), "GT", ("TJUMP_FW_S", 2),
           "CONST_ES", ("STORE_VAR_S", 3),
           ("INCR_VAR_S", 1))
test = asm(("LOAD_VAR_S", 1), ("LOAD_VAR_S", 0), "LT")
# test; TJUMP_FW_W over body and the jump back; body; JUMP_BW_W to test.
loop_len = len(test) + 3 + len(body) + 3
code = asm("CONST_0", ("STORE_VAR_S", 1), "CONST_0", ("STORE_VAR_S", 2), "CONST_ES", ("STORE_VAR_S", 3),
           "CONST_0", ("STORE_VAR_S", 4))
code += test + asm(("TJUMP_FW_W", len(body) + 3)) + body + asm(("JUMP_BW_W", loop_len - 3))
code += asm(("LOAD_VAR_S", 2), "RETURN")
data = unit([function(code, 1, 4)], constants=[c_utf8("x"), c_int8(16)], names=[(0, "loop")])
lua = """local n = tonumber(arg[1])
local t0 = os.clock()
local i, a, s, k = 0, 0, "", 0
while i < n do
  a = a + i
  s = s .. "x"
  k = utf8.len(s)
  if k > 16 then s = "" end
  i = i + 1
end
print(a, os.clock() - t0)
"""
with open(sys.argv[2], "w") as f:
    f.write("// Made by bench/nq_engine/wmls_loop.py.\n#pragma once\n#include <cstdint>\n")
    f.write("const uint8_t kWmlsLoopUnit[] = {%s};\n" % ", ".join(str(b) for b in data))
    f.write("const char kLuaLoop[] = R\"(%s)\";\n" % lua)
