"""A builder of compiled WMLScript units, written from the WMLScript bytecode format: the header
(version octet, CodeSize uintvar), the constant pool (count, character set in version 1,
typed constants), the pragma pool, the function pool (counts, name table, functions). Each
helper gives bytes, so a test can also break any field on purpose."""

OPS = {
    "JUMP_FW": 0x01, "JUMP_FW_W": 0x02, "JUMP_BW": 0x03, "JUMP_BW_W": 0x04,
    "TJUMP_FW": 0x05, "TJUMP_FW_W": 0x06, "TJUMP_BW": 0x07, "TJUMP_BW_W": 0x08,
    "CALL": 0x09, "CALL_LIB": 0x0A, "CALL_LIB_W": 0x0B, "CALL_URL": 0x0C, "CALL_URL_W": 0x0D,
    "LOAD_VAR": 0x0E, "STORE_VAR": 0x0F, "INCR_VAR": 0x10, "DECR_VAR": 0x11,
    "LOAD_CONST": 0x12, "LOAD_CONST_W": 0x13, "CONST_0": 0x14, "CONST_1": 0x15,
    "CONST_M1": 0x16, "CONST_ES": 0x17, "CONST_INVALID": 0x18, "CONST_TRUE": 0x19,
    "CONST_FALSE": 0x1A, "INCR": 0x1B, "DECR": 0x1C, "ADD_ASG": 0x1D, "SUB_ASG": 0x1E,
    "UMINUS": 0x1F, "ADD": 0x20, "SUB": 0x21, "MUL": 0x22, "DIV": 0x23, "IDIV": 0x24,
    "REM": 0x25, "B_AND": 0x26, "B_OR": 0x27, "B_XOR": 0x28, "B_NOT": 0x29,
    "B_LSHIFT": 0x2A, "B_RSSHIFT": 0x2B, "B_RSZSHIFT": 0x2C, "EQ": 0x2D, "LE": 0x2E,
    "LT": 0x2F, "GE": 0x30, "GT": 0x31, "NE": 0x32, "NOT": 0x33, "SCAND": 0x34, "SCOR": 0x35,
    "TOBOOL": 0x36, "POP": 0x37, "TYPEOF": 0x38, "ISVALID": 0x39, "RETURN": 0x3A,
    "RETURN_ES": 0x3B, "DEBUG": 0x3C,
}
# Short forms: the operand goes into the opcode's low bits.
SHORT = {
    "JUMP_FW_S": (0x80, 0x1F), "JUMP_BW_S": (0xA0, 0x1F), "TJUMP_FW_S": (0xC0, 0x1F),
    "LOAD_VAR_S": (0xE0, 0x1F), "STORE_VAR_S": (0x40, 0x0F), "LOAD_CONST_S": (0x50, 0x0F),
    "CALL_S": (0x60, 0x07), "CALL_LIB_S": (0x68, 0x07), "INCR_VAR_S": (0x70, 0x07),
}
WIDE = {"JUMP_FW_W", "JUMP_BW_W", "TJUMP_FW_W", "TJUMP_BW_W", "LOAD_CONST_W"}


def uintvar(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def asm(*items):
    """Code from mnemonics: "ADD", ("LOAD_CONST", 3), ("LOAD_VAR_S", 1), ("CALL_LIB_W", 0, 512),
    ("CALL_URL", u, n, argc), or raw ints/bytes."""
    out = bytearray()
    for it in items:
        if isinstance(it, (bytes, bytearray)):
            out += it
            continue
        if isinstance(it, int):
            out.append(it)
            continue
        if isinstance(it, str):
            it = (it,)
        name, *args = it
        if name in SHORT:
            base, mask = SHORT[name]
            assert 0 <= args[0] <= mask, it
            out.append(base | args[0])
            if name == "CALL_LIB_S":
                out.append(args[1])
            continue
        out.append(OPS[name])
        if name in WIDE:
            out += args[0].to_bytes(2, "big")
        elif name == "CALL_LIB_W":
            out += bytes([args[0]]) + args[1].to_bytes(2, "big")
        elif name == "CALL_URL_W":
            out += args[0].to_bytes(2, "big") + args[1].to_bytes(2, "big") + bytes([args[2]])
        else:
            out += bytes(args)
    return bytes(out)


def c_int8(v): return bytes([0]) + (v & 0xFF).to_bytes(1, "big")
def c_int16(v): return bytes([1]) + (v & 0xFFFF).to_bytes(2, "big")
def c_int32(v): return bytes([2]) + (v & 0xFFFFFFFF).to_bytes(4, "big")
def c_float(raw=b"\x3f\xc0\x00\x00"): return bytes([3]) + raw
def c_utf8(text): b = text if isinstance(text, bytes) else text.encode(); return bytes([4]) + uintvar(len(b)) + b
def c_empty(): return bytes([5])
def c_charset(raw): return bytes([6]) + uintvar(len(raw)) + raw


def function(code, args=0, locals_=0):
    return bytes([args, locals_]) + uintvar(len(code)) + code


def unit(functions, constants=(), pragmas=(), names=None, version=1, charset=106,
         constant_count=None, tail=b""):
    """functions: function records (function()); names: [(index, name)], default "f0", "f1"...;
    pragmas: raw pragma bytes (type octet and indexes)."""
    if names is None:
        names = [(i, "f%d" % i) for i in range(len(functions))]
    body = uintvar(len(constants) if constant_count is None else constant_count)
    if version == 1:
        body += uintvar(charset)
    body += b"".join(constants)
    body += uintvar(len(pragmas)) + b"".join(pragmas)
    body += bytes([len(functions), len(names)])
    for index, name in names:
        n = name.encode()
        body += bytes([index, len(n)]) + n
    body += b"".join(functions) + tail
    return bytes([version]) + uintvar(len(body)) + body


def pragma(kind, *indexes):
    return bytes([kind]) + b"".join(uintvar(i) for i in indexes)
