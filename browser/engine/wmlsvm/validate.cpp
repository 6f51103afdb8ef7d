// The compiled-unit validator: one walk over the whole unit before a machine trusts it. Every
// pool and instruction is bounded, every index names something that exists and every long jump
// lands on an instruction start. Nothing is allocated; a failure writes no output.
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/wmlsvm/wmlsvm.h"

namespace {

struct ValidateInfo {
    uint8_t version;
    uint16_t charset;
    const uint8_t* start;
    const uint8_t* end;
    const uint8_t* cpool; // the first constant
    uint32_t constants;
    const uint8_t* ppool;
    uint32_t pragmas;
    const uint8_t* fpool;
    uint32_t functions;
};

// Octets of the uintvar at p that ends before end (0: none).
int32_t decode(const uint8_t* p, const uint8_t* end, uint32_t* value) {
    if (p >= end) return 0;
    return UintvarDecode(value, p, int32_t(end - p));
}

// The size of the constant at p (type octet included), 0 when it does not lie in the unit.
int32_t constant_size(const uint8_t* p, const uint8_t* end) {
    if (p >= end) return 0;
    int32_t need;
    switch (*p) {
    case 0: need = 2; break;
    case 1: need = 3; break;
    case 2:
    case 3: need = 5; break;
    case 5: need = 1; break;
    case 4:
    case 6: {
        if (end - p < 2) return 0;
        uint32_t len = 0;
        int32_t n = decode(p + 1, end, &len);
        if (n == 0 || len > uint32_t(end - p - 1 - n)) return 0;
        return 1 + n + int32_t(len);
    }
    default: return 0;
    }
    return end - p >= need ? need : 0;
}

// The type of constant n, or -1.
int32_t constant_type(const ValidateInfo& vi, uint32_t n) {
    if (n >= vi.constants) return -1;
    const uint8_t* p = vi.cpool;
    for (uint32_t i = 0; i < n; i++) p += constant_size(p, vi.end);
    return *p;
}

// The octets of the pragma index at p, 0 on a failure.
int32_t pragma_index(const ValidateInfo& vi, const uint8_t* p) {
    if (p >= vi.end) return 0;
    uint32_t index = 0;
    int32_t n = UintvarDecode(&index, p, int32_t(vi.end - p));
    if (n == 0) return 0;
    if (index > uint32_t(vi.end - p)) return 0;
    int32_t type = constant_type(vi, index);
    if (type != 4 && type != 5 && type != 6) return 0;
    return n;
}

// A jump may land on an instruction or on the end of the code (the implicit return that the
// compiler's loops and conditionals jump to).
bool jump_target_ok(const uint8_t* code, uint32_t target, uint32_t size) {
    return target <= size && VMCodeBoundary(code, target, size) == 0;
}

bool check_function(const ValidateInfo& vi, const uint8_t* code, uint32_t size, uint32_t vars) {
    uint32_t q = 0;
    while (q < size) {
        uint8_t op = code[q];
        int32_t len = VMInstructionLength(op);
        if (len == 0) return false;
        if (q + uint32_t(len) > size) return false;
        const uint8_t* a = code + q + 1;
        if (op >= 0x80) {
            if (op < 0xA0 || (op >= 0xC0 && op < 0xE0)) {
                if (q + (op & 0x1Fu) + 1 > size) return false;
            } else if (op < 0xC0) {
                if ((op & 0x1Fu) > q) return false;
            } else if ((op & 0x1Fu) >= vars) {
                return false; // LOAD_VAR_S
            }
        } else if (op >= 0x40) {
            if (op < 0x50) {
                if ((op & 0x0Fu) >= vars) return false;
            } else if (op < 0x60) {
                if ((op & 0x0Fu) >= vi.constants) return false;
            } else if (op < 0x68) {
                if ((op & 0x0Fu) >= vi.functions) return false;
            } else if (op >= 0x70 && (op & 0x07u) >= vars) {
                return false;
            }
        } else {
            switch (op) {
            case 0x01:
            case 0x05:
                if (!jump_target_ok(code, q + 2 + a[0], size)) return false;
                break;
            case 0x02:
            case 0x06:
                if (!jump_target_ok(code, q + 3 + (uint32_t(a[0]) << 8 | a[1]), size)) return false;
                break;
            case 0x03:
            case 0x07:
                if (a[0] > q || !jump_target_ok(code, q - a[0], size)) return false;
                break;
            case 0x04:
            case 0x08: {
                uint32_t off = uint32_t(a[0]) << 8 | a[1];
                if (off > q || !jump_target_ok(code, q - off, size)) return false;
                break;
            }
            case 0x09:
                if (a[0] >= vi.functions) return false;
                break;
            case 0x0E:
            case 0x0F:
            case 0x10:
            case 0x11:
            case 0x1D:
            case 0x1E:
                if (a[0] >= vars) return false;
                break;
            case 0x12:
                if (a[0] >= vi.constants) return false;
                break;
            case 0x13:
                if ((uint32_t(a[0]) << 8 | a[1]) >= vi.constants) return false;
                break;
            default: break;
            }
        }
        q += uint32_t(len);
    }
    return true;
}

// The operand stack's depth along every path of a function's code, where it can be known: a
// function of at most kMaxTracked octets whose library calls name functions that exist and
// whose paths agree on the depth wherever they meet. An instruction that would pop below the
// frame's operands on such a path makes the unit invalid; what cannot be followed here is
// checked by the machine as it runs.
constexpr uint32_t kMaxTracked = 1024;
constexpr int8_t kUnknown = -1;
constexpr int8_t kPaired = -2; // the TJUMP that consumes a SCAND or SCOR

int32_t library_argc(uint32_t library, uint32_t index) {
    for (const VMLibrary* const* l = kVMLibraries; *l; l++)
        if ((*l)->id == library) return index < (*l)->count ? (*l)->functions[index].argc : -1;
    return -1;
}

// Operands popped and pushed by the instruction at code[q]; false when not known here.
bool stack_effect(const uint8_t* code, uint32_t q, const uint8_t* const* records, int32_t* pops,
                  int32_t* pushes) {
    uint8_t op = code[q];
    const uint8_t* a = code + q + 1;
    *pops = *pushes = 0;
    int32_t argc;
    if (op >= 0x80) {
        if (op >= 0xE0) *pushes = 1; // LOAD_VAR_S
        else if (op >= 0xC0) *pops = 1; // TJUMP_FW_S
        return true;
    }
    if (op >= 0x40) {
        if (op < 0x50) *pops = 1;
        else if (op < 0x60) *pushes = 1;
        else if (op < 0x68) *pops = records[op & 0x07][0], *pushes = 1;
        else if (op < 0x70) {
            if ((argc = library_argc(a[0], op & 0x07)) < 0) return false;
            *pops = argc, *pushes = 1;
        }
        return true;
    }
    switch (op) {
    case 0x05: case 0x06: case 0x07: case 0x08: case 0x0F: case 0x1D: case 0x1E: case 0x37:
    case 0x3A: *pops = 1; break;
    case 0x09: *pops = records[a[0]][0], *pushes = 1; break;
    case 0x0A:
    case 0x0B:
        if ((argc = library_argc(op == 0x0A ? a[1] : uint32_t(a[1]) << 8 | a[2], a[0])) < 0) return false;
        *pops = argc, *pushes = 1;
        break;
    case 0x0C: *pops = a[2], *pushes = 1; break;
    case 0x0D: *pops = a[4], *pushes = 1; break;
    case 0x0E: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16: case 0x17: case 0x18:
    case 0x19: case 0x1A: *pushes = 1; break;
    case 0x1B: case 0x1C: case 0x1F: case 0x29: case 0x33: case 0x36: case 0x38: case 0x39:
        *pops = 1, *pushes = 1;
        break;
    default:
        if (op >= 0x20 && op <= 0x32) *pops = 2, *pushes = 1;
        break;
    }
    return true;
}

bool is_tjump(uint8_t op) {
    return (op >= 0x05 && op <= 0x08) || (op >= 0xC0 && op <= 0xDF);
}

// The offset an unconditional or conditional jump at q goes to.
uint32_t jump_target(const uint8_t* code, uint32_t q) {
    uint8_t op = code[q];
    const uint8_t* a = code + q + 1;
    if (op >= 0x80) return (op & 0xE0) == 0xA0 ? q - (op & 0x1F) : q + (op & 0x1F) + 1;
    switch (op) {
    case 0x01: case 0x05: return q + 2 + a[0];
    case 0x02: case 0x06: return q + 3 + (uint32_t(a[0]) << 8 | a[1]);
    case 0x03: case 0x07: return q - a[0];
    default: return q - (uint32_t(a[0]) << 8 | a[1]);
    }
}

bool is_jump(uint8_t op) {
    return (op >= 0x01 && op <= 0x08) || (op >= 0x80 && op < 0xE0);
}

// false when some path of the function pops below its operands.
bool check_depths(const uint8_t* code, uint32_t size, const uint8_t* const* records) {
    if (size > kMaxTracked) return true;
    int8_t depth[kMaxTracked + 1];
    for (uint32_t i = 0; i <= size; i++) depth[i] = kUnknown;
    depth[0] = 0;
    bool gaveUp = false;
    // Sets the depth at an offset; a second, different depth gives up (paths disagree).
    auto reach = [&](uint32_t at, int32_t d) {
        if (d > 100) gaveUp = true;
        else if (depth[at] == kUnknown) depth[at] = int8_t(d);
        else if (depth[at] != d) gaveUp = true;
    };
    for (bool changed = true; changed && !gaveUp;) {
        changed = false;
        for (uint32_t q = 0; q < size && !gaveUp; q += uint32_t(VMInstructionLength(code[q]))) {
            int32_t d = depth[q];
            if (d < 0) continue;
            uint8_t op = code[q];
            int32_t pops, pushes;
            if (!stack_effect(code, q, records, &pops, &pushes)) return true;
            if (pops > d) return false;
            uint32_t next = q + uint32_t(VMInstructionLength(op));
            int32_t after = d - pops + pushes;
            auto mark = [&](uint32_t at, int32_t v) {
                int8_t old = depth[at];
                reach(at, v);
                changed |= depth[at] != old;
            };
            if (op == 0x34 || op == 0x35) { // SCAND, SCOR: with the TJUMP that follows
                if (next >= size || !is_tjump(code[next])) return true;
                if (depth[next] != kUnknown && depth[next] != kPaired) return true;
                depth[next] = kPaired;
                mark(jump_target(code, next), d);
                mark(next + uint32_t(VMInstructionLength(code[next])), d - 1);
                continue;
            }
            if (op == 0x3A || op == 0x3B) continue; // the path ends
            if (is_jump(op)) {
                mark(jump_target(code, q), after);
                if (!is_tjump(op)) continue;
            }
            mark(next, after);
        }
    }
    return true;
}

} // namespace

int32_t VMInstructionLength(uint8_t op) {
    if (op >= 0x78 && op <= 0x7F) return 0;
    if (op >= 0x68 && op <= 0x6F) return 2;
    if (op >= 0x40 || op == 0x00 || (op >= 0x14 && op <= 0x1C) || op >= 0x1F) return 1;
    switch (op) {
    case 0x02:
    case 0x04:
    case 0x06:
    case 0x08:
    case 0x0A:
    case 0x13: return 3;
    case 0x0B:
    case 0x0C: return 4;
    case 0x0D: return 6;
    default: return 2;
    }
}

int32_t VMCodeBoundary(const uint8_t* code, uint32_t offset, uint32_t limit) {
    uint32_t q = 0;
    while (q < offset) {
        if (q >= limit) return kVMErrUnit;
        int32_t len = VMInstructionLength(code[q]);
        if (len == 0) return kVMErrUnit;
        q += uint32_t(len);
    }
    return q == offset ? kVMOk : kVMErrUnit;
}

int32_t VMValidateUnit(const uint8_t* code, int16_t length, const uint8_t** constants,
                       const uint8_t** pragmas, const uint8_t** functions, uint8_t* version,
                       uint16_t* charset) {
    if (!code || length <= 5) return kVMErrUnit;
    ValidateInfo vi{};
    vi.start = code;
    vi.end = code + length;
    vi.version = code[0];
    if (vi.version > 1) return kVMErrUnit;
    uint32_t codeSize = 0;
    int32_t n = UintvarDecode(&codeSize, code + 1, length - 1);
    if (n == 0 || 1 + uint32_t(n) + codeSize != uint32_t(length)) return kVMErrUnit;
    const uint8_t* p = code + 1 + n;
    const uint8_t* cpoolField = p;
    if (vi.end - p < 2) return kVMErrUnit;
    uint32_t v = 0;
    if ((n = decode(p, vi.end, &v)) == 0) return kVMErrUnit;
    vi.constants = v & 0xFFFF;
    p += n;
    vi.charset = 106;
    if (vi.version == 1) {
        if (vi.end - p < 2) return kVMErrUnit;
        if ((n = decode(p, vi.end, &v)) == 0) return kVMErrUnit;
        vi.charset = uint16_t(v);
        p += n;
    }
    vi.cpool = p;
    for (uint32_t i = 0; i < vi.constants; i++) {
        int32_t size = constant_size(p, vi.end);
        if (size == 0) return kVMErrUnit;
        p += size;
    }
    if (p >= vi.end) return kVMErrUnit;
    vi.ppool = p;
    if ((n = decode(p, vi.end, &v)) == 0) return kVMErrUnit;
    vi.pragmas = v & 0xFFFF;
    p += n;
    for (uint32_t i = 0; i < vi.pragmas; i++) {
        if (p >= vi.end) return kVMErrUnit;
        uint8_t type = *p++;
        if (type > 3) return kVMErrUnit;
        int32_t indexes = type < 2 ? 1 : type == 2 ? 2 : 3;
        for (int32_t k = 0; k < indexes; k++) {
            int32_t used = pragma_index(vi, p);
            if (used == 0) return kVMErrUnit;
            p += used;
        }
    }
    if (vi.end - p < 2) return kVMErrUnit;
    vi.fpool = p;
    vi.functions = p[0];
    uint32_t names = p[1];
    p += 2;
    for (uint32_t i = 0; i < names; i++) {
        if (vi.end - p < 2) return kVMErrUnit;
        if (p[0] >= vi.functions) return kVMErrUnit;
        uint32_t len = p[1];
        p += 2;
        if (uint32_t(vi.end - p) < len) return kVMErrUnit;
        p += len;
    }
    const uint8_t* records[256];
    for (uint32_t i = 0; i < vi.functions; i++) {
        records[i] = p;
        if (vi.end - p < 3) return kVMErrUnit;
        uint32_t vars = uint32_t(p[0]) + p[1];
        uint32_t size = 0;
        if ((n = decode(p + 2, vi.end, &size)) == 0) return kVMErrUnit;
        p += 2 + n;
        if (uint32_t(vi.end - p) < size) return kVMErrUnit;
        if (!check_function(vi, p, size, vars)) return kVMErrUnit;
        p += size;
    }
    if (p != vi.end) return kVMErrUnit;
    for (uint32_t i = 0; i < vi.functions; i++) {
        const uint8_t* q = records[i] + 2;
        uint32_t size = 0;
        q += UintvarDecode(&size, q, int32_t(vi.end - q));
        if (!check_depths(q, size, records)) return kVMErrUnit;
    }
    *constants = cpoolField;
    *pragmas = vi.ppool;
    *functions = vi.fpool;
    *version = vi.version;
    *charset = vi.charset;
    return kVMOk;
}
