// The simple-method inliner. A callee's code is scanned from its first byte over loads of
// consecutive locals, drops, inlined-away calls and null checks, up to its first working
// instruction; when that instruction and the return after it fit in three bytes of stack
// shuffles, null check and the instruction itself, the replacement becomes the callee's
// verdict. The scan reads the callee's current (partly quickened) code, so its field accesses
// count only once they are quick forms; until then the analysis is put off.
#include "jvm/runtime/exec/inline.h"

#include "jvm/runtime/classresolver.h"

u8 vm_rewritingSwitch;

namespace {

// Kinds of the per-opcode table.
enum : u8 {
    kLoad = 21,         // iload..aload with an index byte
    kLoadN = 26,        // iload_0..aload_3
    kDrop = 87,         // nop, pop, pop2
    kSimple = 96,       // one working instruction
    kReturn = 177,      // ireturn..return
    kInvokeEmpty = 220, // q_invoke_empty
    kFieldWide = 227,   // q_getfield_wide, q_putfield_wide
    kNonNull = 229,     // q_nonnull
    kUnresolved = 254,  // field and call instructions not yet quickened
    kNever = 255,
};

// Flags of kind-96 rows.
enum : u8 {
    kThrows = 1,    // may throw an exception of its own
    kNullCheck = 2, // throws NullPointerException on a null reference operand
    kPoolIndex = 4, // its operand is a constant-pool index
};

enum : u8 {
    kOpNop = 0x00,
    kOpPop = 0x57,
    kOpPop2 = 0x58,
    kOpDup = 0x59,
    kOpSwap = 0x5f,
    kOpReturn = 0xb1,
    kOpAthrow = 0xbf,
    kOpGetfieldWord = 0xce,
    kOpPutfieldWord = 0xcf,
    kOpGetfieldPair = 0xd0,
    kOpPutfieldPair = 0xd1,
    kOpInvokeSlot = 0xd6,
    kOpInvokeObject = 0xdb,
    kOpInvokeEmpty = 0xdc,
    kOpInvokeWide = 0xe2,
    kOpGetfieldWide = 0xe3,
    kOpPutfieldWide = 0xe4,
    kOpNonNull = 0xe5,
};

struct Row {
    u8 kind, a, b, flags;
};

struct Table {
    Row rows[256];
    u8 length[256]; // instruction length where the scan or a replacement needs it
};

constexpr void simple(Table& t, u32 op, u8 pops, u8 pushes, u8 flags, u8 length = 1) {
    t.rows[op] = {kSimple, pops, pushes, flags};
    t.length[op] = length;
}

constexpr Table make_table() {
    Table t{};
    for (u32 op = 0; op < 256; op++)
        t.rows[op] = {kNever, 0, 0, 0};
    for (u32 op = 0x15; op <= 0x19; op++) {
        t.rows[op] = {kLoad, u8(op == 0x16 || op == 0x18 ? 2 : 1), 0, 0};
        t.length[op] = 2;
    }
    for (u32 op = 0x1a; op <= 0x2d; op++) {
        u32 type = (op - 0x1a) / 4; // i, l, f, d, a
        t.rows[op] = {kLoadN, u8(type == 1 || type == 3 ? 2 : 1), u8((op - 0x1a) % 4), 0};
        t.length[op] = 1;
    }
    t.rows[0x00] = {kDrop, 0, 0, 0};
    t.rows[0x57] = {kDrop, 1, 0, 0};
    t.rows[0x58] = {kDrop, 2, 0, 0};
    t.length[0x00] = t.length[0x57] = t.length[0x58] = 1;
    for (u32 op = 0xac; op <= 0xb1; op++)
        t.rows[op] = {kReturn, u8(op == 0xad || op == 0xaf ? 2 : op == 0xb1 ? 0 : 1), 0, 0};
    t.rows[kOpInvokeEmpty] = {kInvokeEmpty, 0, 0, 0};
    t.length[kOpInvokeEmpty] = 3;
    t.rows[kOpGetfieldWide] = t.rows[kOpPutfieldWide] = {kFieldWide, 0, 0, 0};
    t.rows[kOpNonNull] = {kNonNull, 0, 0, 0};
    t.length[kOpNonNull] = 1;
    for (u32 op = 0xb2; op <= 0xb9; op++)
        t.rows[op] = {kUnresolved, 0, 0, 0};

    // Constants.
    simple(t, 0x01, 0, 1, 0);
    for (u32 op = 0x02; op <= 0x08; op++)
        simple(t, op, 0, 1, 0);
    simple(t, 0x09, 0, 2, 0);
    simple(t, 0x0a, 0, 2, 0);
    for (u32 op = 0x0b; op <= 0x0d; op++)
        simple(t, op, 0, 1, 0);
    simple(t, 0x0e, 0, 2, 0);
    simple(t, 0x0f, 0, 2, 0);
    simple(t, 0x10, 0, 1, 0, 2);
    simple(t, 0x11, 0, 1, 0, 3);
    // Array loads and stores, arraylength.
    for (u32 op = 0x2e; op <= 0x35; op++)
        simple(t, op, 2, u8(op == 0x2f || op == 0x31 ? 2 : 1), kNullCheck);
    for (u32 op = 0x4f; op <= 0x56; op++)
        simple(t, op, u8(op == 0x50 || op == 0x52 ? 4 : 3), 0, kNullCheck);
    simple(t, 0xbe, 1, 1, kNullCheck);
    // Arithmetic: add, sub, mul (i, l, f, d each), fdiv, ddiv, frem, drem.
    for (u32 op = 0x60; op <= 0x6b; op++) {
        bool wide = (op - 0x60) % 4 == 1 || (op - 0x60) % 4 == 3;
        simple(t, op, wide ? 4 : 2, wide ? 2 : 1, 0);
    }
    simple(t, 0x6e, 2, 1, 0);
    simple(t, 0x6f, 4, 2, 0);
    simple(t, 0x72, 2, 1, 0);
    simple(t, 0x73, 4, 2, 0);
    // idiv, ldiv, irem, lrem may throw.
    simple(t, 0x6c, 2, 1, kThrows);
    simple(t, 0x6d, 4, 2, kThrows);
    simple(t, 0x70, 2, 1, kThrows);
    simple(t, 0x71, 4, 2, kThrows);
    // Negation.
    simple(t, 0x74, 1, 1, 0);
    simple(t, 0x75, 2, 2, 0);
    simple(t, 0x76, 1, 1, 0);
    simple(t, 0x77, 2, 2, 0);
    // Shifts: the count is one word.
    simple(t, 0x78, 2, 1, 0);
    simple(t, 0x79, 3, 2, 0);
    simple(t, 0x7a, 2, 1, 0);
    simple(t, 0x7b, 3, 2, 0);
    simple(t, 0x7c, 2, 1, 0);
    simple(t, 0x7d, 3, 2, 0);
    // Logic.
    for (u32 op = 0x7e; op <= 0x83; op++) {
        bool wide = (op - 0x7e) % 2 == 1;
        simple(t, op, wide ? 4 : 2, wide ? 2 : 1, 0);
    }
    // Conversions i2l .. i2s.
    const u8 conversions[][2] = {{1, 2}, {1, 1}, {1, 2}, {2, 1}, {2, 1}, {2, 2}, {1, 1}, {1, 2},
                                 {1, 2}, {2, 1}, {2, 2}, {2, 1}, {1, 1}, {1, 1}, {1, 1}};
    for (u32 i = 0; i < 15; i++)
        simple(t, 0x85 + i, conversions[i][0], conversions[i][1], 0);
    // Comparisons.
    simple(t, 0x94, 4, 1, 0);
    simple(t, 0x95, 2, 1, 0);
    simple(t, 0x96, 2, 1, 0);
    simple(t, 0x97, 4, 1, 0);
    simple(t, 0x98, 4, 1, 0);
    simple(t, 0xbc, 1, 1, kThrows, 2); // newarray
    simple(t, 0xbf, 1, 0, kThrows | kNullCheck);
    simple(t, 0xc2, 1, 0, kThrows | kNullCheck);
    simple(t, 0xc3, 1, 0, kThrows | kNullCheck);
    // Quick forms, by the instruction each replaces.
    simple(t, 0xcb, 0, 1, kPoolIndex, 2);
    simple(t, 0xcc, 0, 1, kPoolIndex, 3);
    simple(t, 0xcd, 0, 2, kPoolIndex, 3);
    simple(t, 0xd2, 0, 1, kPoolIndex, 3);
    simple(t, 0xd3, 1, 0, kPoolIndex, 3);
    simple(t, 0xd4, 0, 2, kPoolIndex, 3);
    simple(t, 0xd5, 2, 0, kPoolIndex, 3);
    simple(t, 0xe1, 1, 1, kPoolIndex, 3);
    simple(t, kOpGetfieldWord, 1, 1, kNullCheck, 3);
    simple(t, kOpPutfieldWord, 2, 0, kNullCheck, 3);
    simple(t, kOpGetfieldPair, 1, 2, kNullCheck, 3);
    simple(t, kOpPutfieldPair, 3, 0, kNullCheck, 3);
    simple(t, 0xdd, 0, 1, kThrows | kPoolIndex, 3);
    simple(t, 0xde, 1, 1, kThrows | kPoolIndex, 3);
    simple(t, 0xe0, 1, 1, kThrows | kPoolIndex, 3);
    return t;
}

constexpr Table kTable = make_table();

// The wide field accesses as kind-96 rows: {pops, pushes}, flags kNullCheck | kPoolIndex.
struct FieldRow {
    u8 pops, pushes, quick;
};
constexpr FieldRow kFieldRows[2][2] = {
    {{1, 1, kOpGetfieldWord}, {1, 2, kOpGetfieldPair}},
    {{2, 0, kOpPutfieldWord}, {3, 0, kOpPutfieldPair}},
};

constexpr u8 drop_byte(s32 words) {
    return words == 0 ? kOpNop : words == 1 ? kOpPop : kOpPop2;
}

inline u32 pack(u8 b0, u8 b1, u8 b2) {
    return u32(b0) | u32(b1) << 8 | u32(b2) << 16;
}

// Appends the drops of n words (pop2 while two or more remain, then pop).
void put_drops(u8* bytes, u32* at, s32 n) {
    while (n >= 2) {
        bytes[(*at)++] = kOpPop2;
        n -= 2;
    }
    if (n == 1) bytes[(*at)++] = kOpPop;
}

struct Scan {
    s32 e = 0; // words on the callee's operand stack
    s32 g = 0; // local index of the first load since the stack was last empty
    bool h;    // the receiver must still be null-checked
    s32 m = 0; // g + e: the local that a further consecutive load must name
};

// The return form: the callee returns a words after the scan.
u32 return_form(const Scan& s, s32 a, s32 args) {
    if (a == 0) return pack(kOpInvokeEmpty, u8(args), s.h);
    if (s.m == a) {
        if (!s.h) return pack(kOpInvokeEmpty, u8(args - s.m), 0);
        if (args >= 2 && args - s.m <= 2) return pack(drop_byte(args - s.m), kOpDup, kOpNonNull);
        return kInlineNever;
    }
    if (a == 1 && s.m == 2 && args - 2 <= 2)
        return pack(drop_byte(args - 2), kOpSwap, s.h ? kOpNonNull : kOpPop);
    return kInlineNever;
}

u32 simple_form(const VmMethod* callee, Scan s, const u8* code, u32 at, u32 len, s32 c, s32 p,
                u8 flags) {
    u32 end = callee->code_length;
    if (at + len >= end) return kInlineNever;
    u8 next = code[at + len];
    u8 op = code[at];
    if (p == 0 ? (next != kOpReturn && op != kOpAthrow) : (next < 0xac || next > 0xb0))
        return kInlineNever;
    // The instruction's own null check covers the receiver only when its reference operand is
    // local 0, that is when it consumes every loaded word from local 0 up.
    if (s.g == 0 && s.m <= c && (flags & kNullCheck)) s.h = false;
    if (len < 1 || len > 3) return kInlineNever;
    u32 r = vm_buildInlineSequence(callee, s.h, s.m, c, len, op, len > 1 ? code[at + 1] : 0,
                                   len > 2 ? code[at + 2] : 0, p, flags);
    if (r != kInlineNever && (flags & kPoolIndex)) r |= kInlineSameClass;
    return r;
}

u32 wide_field_form(const VmMethod* callee, const Scan& s, const u8* code, u32 at) {
    u32 end = callee->code_length;
    if (at + 3 >= end) return kInlineNever;
    bool put = code[at] == kOpPutfieldWide;
    u8 next = code[at + 3];
    if (put ? next != kOpReturn : (next < 0xac || next > 0xb0)) return kInlineNever;
    u32 index = u32(code[at + 1]) << 8 | code[at + 2];
    const u32* pool = class_pool(class_of_handle(word_ptr<ObjHandle>(callee->clazz)));
    if (index == 0 || !(pool_tags(pool)[index] & kPoolResolved)) return kInlineNever;
    auto* f = word_ptr<VmField>(pool[index]);
    char sig = *word_ptr<const char>(f->signature);
    const FieldRow& row = kFieldRows[put][sig == 'D' || sig == 'J'];
    u32 word_offset = f->position / 4u;
    if (word_offset <= 255 && s.g == 0)
        return vm_buildInlineSequence(callee, false, s.m, row.pops, 3, row.quick, u8(word_offset),
                                      0, row.pushes, kNullCheck);
    return simple_form(callee, s, code, at, 3, row.pops, row.pushes, kNullCheck | kPoolIndex);
}

// The verdict of a scan of the callee's code, or 0 when an unresolved instruction puts it off.
u32 analyse(const VmMethod* callee) {
    const u8* code = word_ptr<const u8>(callee->code);
    u32 end = callee->code_length;
    s32 args = callee->argument_words;
    Scan s;
    s.h = !(callee->access & kAccStatic);
    for (u32 at = 0; at < end;) {
        if (s.e == 0) s.g = 0;
        s.m = s.g + s.e;
        u8 op = code[at];
        const Row& row = kTable.rows[op];
        switch (row.kind) {
        case kLoad:
        case kLoadN: {
            if (row.kind == kLoad && at + 1 >= end) return kInlineNever;
            s32 i = row.kind == kLoad ? code[at + 1] : row.b;
            if (s.e == 0)
                s.g = i;
            else if (i != s.m)
                return kInlineNever;
            s.e += row.a;
            at += kTable.length[op];
            break;
        }
        case kDrop:
            s.e -= row.a;
            if (s.e < 0) return kInlineNever;
            at += 1;
            break;
        case kInvokeEmpty: {
            if (at + 2 >= end) return kInlineNever;
            s32 c = code[at + 1];
            if (code[at + 2]) {
                if (s.m != c) return kInlineNever;
                s.h = true;
            }
            s.e -= c;
            if (s.e < 0) return kInlineNever;
            at += 3;
            break;
        }
        case kNonNull:
            if (s.m != 1) return kInlineNever;
            s.e = 0;
            s.h = true;
            at += 1;
            break;
        case kUnresolved:
            return 0;
        case kReturn:
            return return_form(s, row.a, args);
        case kSimple:
            return simple_form(callee, s, code, at, kTable.length[op], row.a, row.b, row.flags);
        case kFieldWide:
            return wide_field_form(callee, s, code, at);
        default:
            return kInlineNever;
        }
    }
    return kInlineNever;
}

} // namespace

u32 vm_buildInlineSequence(const VmMethod* callee, bool h, s32 m, s32 c, u32 len, u8 op, u8 b1,
                           u8 b2, s32 p, u8 flags) {
    s32 args = callee->argument_words;
    s32 below = m - c, above = args - m;
    u8 bytes[3] = {kOpNop, kOpNop, kOpNop};
    const u8 instruction[3] = {op, b1, b2};
    if (c == 0 || below <= 0) {
        // Shape 1: the instruction takes nothing, or exactly locals 0 to c - 1.
        s32 d = args - c, k = 3 - s32(len);
        if (h) {
            if (len == 3 || c > 0) return kInlineNever;
            k -= 1;
            d -= 1;
        }
        if (d > 2 * k || d < 0) return kInlineNever;
        u32 at = 0;
        for (s32 j = 0; j < k; j++)
            bytes[at++] = j >= d ? kOpNop : k + j < d ? kOpPop2 : kOpPop;
        if (h) bytes[at++] = kOpNonNull;
        for (u32 i = 0; i < len; i++)
            bytes[at++] = instruction[i];
        return pack(bytes[0], bytes[1], bytes[2]);
    }
    if (len != 1) return kInlineNever;
    if (p == 0) {
        // Shape 2: drop the words above the operands, run the instruction, drop those below.
        if (h || (below + 1) / 2 + (above + 1) / 2 > 2 || above < 0) return kInlineNever;
        u32 at = 0;
        put_drops(bytes, &at, above);
        bytes[at++] = op;
        put_drops(bytes, &at, below);
        return pack(bytes[0], bytes[1], bytes[2]);
    }
    // Shape 3: the value lies above local 0 alone.
    if (below != 1 || above > 0) return kInlineNever;
    u8 last = h ? kOpNonNull : kOpPop;
    if (c == 1) return pack(kOpSwap, last, op);
    if ((flags & (kThrows | kNullCheck)) || p != 1) return kInlineNever;
    return pack(op, kOpSwap, last);
}

s32 vm_inlineSimpleMethod(const u8* proposed, const VmMethod* caller, VmMethod* callee, u8* out) {
    if (vm_rewritingSwitch) return -1;
    // A virtual call reaches whatever overrides the callee: only a method that nothing can
    // override may be inlined there. This holds for the calls of java/lang/Object's methods too,
    // whose overrides in any class would otherwise be skipped.
    u8 op = proposed[0];
    if ((op == kOpInvokeWide || op == kOpInvokeSlot || op == kOpInvokeObject) &&
        !(callee->access & kAccNonvirtual))
        return -1;
    u32 verdict = callee->inline_verdict;
    if (verdict & kInlineNever) return -1;
    if (!verdict) {
        if ((callee->access & (kAccSynchronized | kAccNative | kAccAbstract)) ||
            callee->handler_count || !callee->code || !callee->code_length) {
            callee->inline_verdict = kInlineNever;
            return -1;
        }
        verdict = analyse(callee);
        callee->inline_verdict = verdict;
        if (verdict & kInlineNever) return -1;
        if (!verdict) return 1;
    }
    if ((verdict & kInlineSameClass) && (!caller || callee->clazz != caller->clazz)) return -1;
    out[0] = u8(verdict);
    out[1] = u8(verdict >> 8);
    out[2] = u8(verdict >> 16);
    return 0;
}
