// The verifier's first passes over a method: instruction boundaries, the decoding of every
// instruction into its record (operands checked against the code, the locals and the constant
// pool), and the exception table.
#include <cstring>

#include "jvm/runtime/jni/vm_poolquery.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/names.h"
#include "jvm/runtime/verify/verify_context.h"

namespace verify {

namespace {

enum : u8 {
    kOpIload = 0x15,
    kOpAload = 0x19,
    kOpIload0 = 0x1a,
    kOpAload3 = 0x2d,
    kOpIstore = 0x36,
    kOpAstore = 0x3a,
    kOpIstore0 = 0x3b,
    kOpAstore3 = 0x4e,
    kOpIinc = 0x84,
    kOpIfeq = 0x99,
    kOpJsr = 0xa8,
    kOpRet = 0xa9,
    kOpTableswitch = 0xaa,
    kOpLookupswitch = 0xab,
    kOpGetstatic = 0xb2,
    kOpPutstatic = 0xb3,
    kOpGetfield = 0xb4,
    kOpPutfield = 0xb5,
    kOpInvokevirtual = 0xb6,
    kOpInvokespecial = 0xb7,
    kOpInvokestatic = 0xb8,
    kOpInvokeinterface = 0xb9,
    kOpNew = 0xbb,
    kOpNewarray = 0xbc,
    kOpAnewarray = 0xbd,
    kOpCheckcast = 0xc0,
    kOpInstanceof = 0xc1,
    kOpWide = 0xc4,
    kOpMultianewarray = 0xc5,
    kOpIfnull = 0xc6,
    kOpIfnonnull = 0xc7,
    kOpGotoW = 0xc8,
    kOpJsrW = 0xc9,
};

// Fixed lengths of opcodes 0 to 0xC9; 0 for the variable ones (switches, wide) and the illegal
// 0xBA.
u8 fixed_length(u8 op) {
    if (op <= 0x0f) return 1;
    if (op == 0x10) return 2;
    if (op == 0x11) return 3;
    if (op == 0x12) return 2;
    if (op <= 0x14) return 3;
    if (op <= 0x19) return 2;
    if (op <= 0x35) return 1;
    if (op <= 0x3a) return 2;
    if (op <= 0x83) return 1;
    if (op == kOpIinc) return 3;
    if (op <= 0x98) return 1;
    if (op <= kOpJsr) return 3;
    if (op == kOpRet) return 2;
    if (op <= kOpLookupswitch) return 0;
    if (op <= 0xb1) return 1;
    if (op <= kOpInvokestatic) return 3;
    if (op == kOpInvokeinterface) return 5;
    if (op == 0xba) return 0;
    if (op == kOpNew) return 3;
    if (op == kOpNewarray) return 2;
    if (op == kOpAnewarray) return 3;
    if (op <= 0xbf) return 1;
    if (op <= kOpInstanceof) return 3;
    if (op <= 0xc3) return 1;
    if (op == kOpWide) return 0;
    if (op == kOpMultianewarray) return 4;
    if (op <= kOpIfnonnull) return 3;
    if (op <= kOpJsrW) return 5;
    return 0;
}

[[noreturn]] void stops_in_middle(Context* x, u32 offset) {
    fail(x, "Code stops in the middle of instruction  starting at offset %d", s32(offset));
}

// The length of the instruction at offset; illegal instructions and ones that run past the end of
// the code fail.
u32 instruction_length(Context* x, u32 offset) {
    const u8* code = x->code;
    u32 end = x->code_length;
    u8 op = code[offset];
    if (op > kOpJsrW) fail(x, "Illegal instruction found at offset %d", s32(offset));
    u32 length = fixed_length(op);
    if (length) {
        if (u64(offset) + length > end) stops_in_middle(x, offset);
        return length;
    }
    if (op == kOpWide) {
        if (offset + 1 >= end) stops_in_middle(x, offset);
        u8 inner = code[offset + 1];
        if (inner == kOpIinc)
            length = 6;
        else if ((inner >= kOpIload && inner <= kOpAload) ||
                 (inner >= kOpIstore && inner <= kOpAstore) || inner == kOpRet)
            length = 4;
        else
            fail(x, "Illegal instruction found at offset %d", s32(offset));
        if (u64(offset) + length > end) stops_in_middle(x, offset);
        return length;
    }
    if (op != kOpTableswitch && op != kOpLookupswitch)
        fail(x, "Illegal instruction found at offset %d", s32(offset));
    u32 table = (offset + 4) & ~3u; // after the padding
    u64 header = u64(table) + (op == kOpTableswitch ? 12 : 8);
    if (header > end) stops_in_middle(x, offset);
    u64 entries;
    if (op == kOpTableswitch) {
        u32 span = u32(code_s4(code + table + 8)) - u32(code_s4(code + table + 4));
        if (span >= 65536) fail(x, "Illegal instruction found at offset %d", s32(offset));
        entries = u64(span + 1) * 4;
    } else {
        u32 pairs = u32(code_s4(code + table + 4));
        if (pairs >= 65536) fail(x, "Illegal instruction found at offset %d", s32(offset));
        entries = u64(pairs) * 8;
    }
    if (header + entries > end) stops_in_middle(x, offset);
    return u32(header + entries - offset);
}

// The instruction index of a jump target, or -1 when the target is not an instruction's start.
s32 target_index(Context* x, s64 target) {
    if (target < 0 || target >= s64(x->code_length)) return -1;
    return x->index_of[target];
}

s32 branch_target(Context* x, u32 offset, s32 displacement) {
    s32 index = target_index(x, s64(offset) + displacement);
    if (index < 0) fail(x, "Illegal target of jump or branch");
    return index;
}

void check_local(Context* x, u32 index, bool pair) {
    if (index >= x->max_locals || (pair && index + 1 >= x->max_locals))
        fail(x, "Illegal local variable number");
}

// Local kind of a load or store opcode: 0 int, 1 long, 2 float, 3 double, 4 reference.
u32 local_kind(u8 op) {
    if (op >= kOpIload && op <= kOpAload) return op - kOpIload;
    if (op >= kOpIload0 && op <= kOpAload3) return (op - kOpIload0) / 4;
    if (op >= kOpIstore && op <= kOpAstore) return op - kOpIstore;
    return (op - kOpIstore0) / 4;
}

u8 pool_tag(Context* x, u32 index) {
    const VmClass* c = class_of_handle(x->clazz);
    if (index == 0 || index >= c->constant_count) fail(x, "Illegal constant pool index");
    return vm_poolTagAt(c, index);
}

void expect_tags(Context* x, u32 index, u32 accepted) {
    u8 tag = pool_tag(x, index);
    if (!(accepted & pool_tag_bit(tag))) fail(x, "Illegal type in constant pool");
}

// The type of the Class entry at index (its tag already checked).
Type pool_class_type(Context* x, u32 index) {
    const char* name = vm_poolClassNameAt(class_of_handle(x->clazz), index);
    if (!name) fail(x, "Illegal type in constant pool");
    return class_name_type(x, name);
}

char letter_of(Type t) {
    if (type_dimensions(t)) return 'A';
    switch (type_item(t)) {
    case kItemInt:
        return 'I';
    case kItemFloat:
        return 'F';
    case kItemLong:
        return 'L';
    case kItemDouble:
        return 'D';
    default:
        return 'A';
    }
}

bool is_superclass_number(Context* x, u32 number) {
    for (const u16* s = x->superclasses; *s; s++)
        if (*s == number) return true;
    return false;
}

// Finds the member in clazz or its superclasses; the declaring class and its access flags.
bool find_member(ObjHandle* clazz, bool field, const char* name, const char* signature,
                 ObjHandle** declaring, u16* access) {
    for (ObjHandle* c = clazz; c; c = word_ptr<ObjHandle>(class_of_handle(c)->superclass)) {
        VmClass* k = class_of_handle(c);
        if (field) {
            for (u32 i = 0; i < k->field_count; i++) {
                VmField* f = &class_fields(k)[i];
                if (word_ptr<const char>(f->name) == name &&
                    word_ptr<const char>(f->signature) == signature) {
                    *declaring = c;
                    *access = f->access;
                    return true;
                }
            }
        } else {
            for (u32 i = 0; i < k->method_count; i++) {
                VmMethod* m = &class_methods(k)[i];
                if (word_ptr<const char>(m->name) == name &&
                    word_ptr<const char>(m->signature) == signature) {
                    *declaring = c;
                    *access = m->access;
                    return true;
                }
            }
        }
    }
    return false;
}

// A protected member declared in a superclass of another runtime package needs the object to be
// of the verified class.
bool protected_access(Context* x, const Member* m, bool field) {
    if (m->class_number == 0 || m->class_number == x->self_n) return false;
    if (!is_superclass_number(x, m->class_number)) return false;
    ObjHandle* declaring;
    u16 access;
    if (!find_member(class_of(x, m->class_number), field, word_ptr<const char>(m->name),
                     word_ptr<const char>(m->signature), &declaring, &access))
        return false;
    if (!(access & kAccProtected)) return false;
    return (access & kAccPrivate) || !vm_isSamePackage(declaring, x->clazz);
}

char* arena_string(Context* x, const char* text, u32 length) {
    char* s = arena_new<char>(x, length + 1);
    memcpy(s, text, length);
    return s;
}

Member* decode_field(Context* x, Instr* in, u32 index) {
    const char *owner, *name, *signature;
    if (!vm_poolMemberAt(class_of_handle(x->clazz), index, pool_tag_bit(kPoolFieldref), &owner,
                         &name, &signature))
        fail(x, "Illegal type in constant pool");
    Member* m = arena_new<Member>(x);
    m->clazz = class_name_type(x, owner);
    if (m->clazz == kBogus) fail(x, "Illegal type in constant pool");
    if (!type_dimensions(m->clazz)) m->class_number = u16(type_extra(m->clazz));
    const char* p = signature;
    const char* end = signature + strlen(signature);
    m->type = descriptor_type(x, &p, end, false);
    if (m->type == kBogus || p != end) fail(x, "Illegal type in constant pool");
    m->name = ptr_word(name);
    m->signature = ptr_word(signature);
    char letter[2] = {letter_of(m->type), 0};
    switch (in->opcode) {
    case kOpGetstatic:
        m->pops = ptr_word(arena_string(x, "", 0));
        m->pushes = ptr_word(arena_string(x, letter, 1));
        break;
    case kOpPutstatic:
        m->pops = ptr_word(arena_string(x, letter, 1));
        m->pushes = ptr_word(arena_string(x, "", 0));
        break;
    case kOpGetfield:
        m->pops = ptr_word(arena_string(x, "A", 1));
        m->pushes = ptr_word(arena_string(x, letter, 1));
        break;
    default: {
        char pops[3] = {'A', letter[0], 0};
        m->pops = ptr_word(arena_string(x, pops, 2));
        m->pushes = ptr_word(arena_string(x, "", 0));
        break;
    }
    }
    return m;
}

Member* decode_method(Context* x, Instr* in, u32 index, u32* argument_words) {
    u32 tags = in->opcode == kOpInvokeinterface ? pool_tag_bit(kPoolInterfaceMethodref)
                                                : pool_tag_bit(kPoolMethodref);
    const char *owner, *name, *signature;
    if (!vm_poolMemberAt(class_of_handle(x->clazz), index, tags, &owner, &name, &signature))
        fail(x, "Illegal type in constant pool");
    Member* m = arena_new<Member>(x);
    m->clazz = class_name_type(x, owner);
    if (m->clazz == kBogus) fail(x, "Illegal type in constant pool");
    if (!type_dimensions(m->clazz)) m->class_number = u16(type_extra(m->clazz));
    m->name = ptr_word(name);
    m->signature = ptr_word(signature);
    const char* end = signature + strlen(signature);
    if (*signature != '(') fail(x, "Illegal type in constant pool");
    char letters[258];
    u32 n = 0;
    if (in->opcode != kOpInvokestatic) letters[n++] = 'A';
    Type arguments[256];
    u32 count = 0, words = 0;
    const char* p = signature + 1;
    while (p < end && *p != ')') {
        Type t = descriptor_type(x, &p, end, false);
        if (t == kBogus) fail(x, "Illegal type in constant pool");
        if (n >= 255) fail(x, "Signature %s has too many arguments", signature);
        char letter = letter_of(t);
        letters[n++] = letter;
        arguments[count++] = t;
        words += (letter == 'L' || letter == 'D') ? 2 : 1;
    }
    if (p >= end) fail(x, "Illegal type in constant pool");
    p++;
    m->type = descriptor_type(x, &p, end, true);
    if (m->type == kBogus || p != end) fail(x, "Illegal type in constant pool");
    m->argument_count = u16(count);
    Type* stored = arena_new<Type>(x, count ? count : 1);
    memcpy(stored, arguments, count * sizeof(Type));
    m->arguments = ptr_word(stored);
    m->pops = ptr_word(arena_string(x, letters, n));
    char result[2] = {m->type == kVoid ? char(0) : letter_of(m->type), 0};
    m->pushes = ptr_word(arena_string(x, result, result[0] ? 1 : 0));
    *argument_words = words;
    return m;
}

void decode_invoke(Context* x, Instr* in, u32 offset) {
    const u8* code = x->code;
    u32 index = code_u2(code + offset + 1);
    expect_tags(x, index,
                in->opcode == kOpInvokeinterface ? pool_tag_bit(kPoolInterfaceMethodref)
                                                 : pool_tag_bit(kPoolMethodref));
    u32 words = 0;
    Member* m = decode_method(x, in, index, &words);
    in->operand = s32(index);
    in->operand2 = s32(ptr_word(m));
    const char* name = word_ptr<const char>(m->name);
    if (name[0] == '<') {
        if (name != vm_names.init) fail(x, "Illegal call to internal method");
        if (in->opcode != kOpInvokespecial) fail(x, "Must call initializers using invokespecial");
        in->opcode = kOpInit;
    } else if (in->opcode == kOpInvokespecial) {
        if (m->class_number == 0 ||
            (m->class_number != x->self_n && !is_superclass_number(x, m->class_number)))
            fail(x, "Illegal use of nonvirtual function call");
    }
    if (in->opcode == kOpInvokeinterface) {
        if (code[offset + 3] != words + 1)
            fail(x, "Inconsistent args_size for opc_invokeinterface");
        if (code[offset + 4] != 0) fail(x, "Fourth operand byte of invokeinterface must be zero");
    }
    if ((in->opcode == kOpInvokevirtual || in->opcode == kOpInvokespecial) &&
        protected_access(x, m, false))
        in->flags |= kProtectedAccess;
}

// A switch's targets as a word array: count, then default and cases.
void decode_switch(Context* x, Instr* in, u32 offset) {
    const u8* code = x->code;
    u32 table = (offset + 4) & ~3u;
    s32 default_target = target_index(x, s64(offset) + code_s4(code + table));
    if (default_target < 0) fail(x, "Illegal default target in switch");
    u32 cases;
    const u8* first;
    u32 step;
    if (in->opcode == kOpTableswitch) {
        cases = u32(code_s4(code + table + 8)) - u32(code_s4(code + table + 4)) + 1;
        first = code + table + 12;
        step = 4;
    } else {
        cases = u32(code_s4(code + table + 4));
        first = code + table + 8 + 4;
        step = 8;
        for (u32 i = 1; i < cases; i++)
            if (code_s4(code + table + 8 + i * 8) <= code_s4(code + table + 8 + (i - 1) * 8))
                fail(x, "Unsorted lookup switch");
    }
    u32* targets = arena_new<u32>(x, cases + 2);
    targets[0] = cases + 1;
    targets[1] = u32(default_target);
    for (u32 i = 0; i < cases; i++) {
        s32 t = target_index(x, s64(offset) + code_s4(first + i * step));
        if (t < 0) fail(x, "Illegal branch in opc_tableswitch");
        targets[i + 2] = u32(t);
    }
    in->operand = s32(ptr_word(targets));
}

void decode_one(Context* x, u32 i) {
    Instr* in = &x->instrs[i];
    const u8* code = x->code;
    u32 offset = in->offset;
    u8 op = code[offset];
    in->opcode = op;
    in->operand2 = 0;
    if (op == kOpWide) {
        u8 inner = code[offset + 1];
        in->opcode = inner;
        u32 index = code_u2(code + offset + 2);
        if (inner == kOpIinc || inner == kOpRet) {
            check_local(x, index, false);
        } else {
            u32 kind = local_kind(inner);
            check_local(x, index, kind == 1 || kind == 3);
        }
        in->operand = s32(index);
        return;
    }
    if ((op >= kOpIload && op <= kOpAload) || (op >= kOpIstore && op <= kOpAstore)) {
        u32 kind = local_kind(op);
        u32 index = code[offset + 1];
        check_local(x, index, kind == 1 || kind == 3);
        in->operand = s32(index);
        return;
    }
    if ((op >= kOpIload0 && op <= kOpAload3) || (op >= kOpIstore0 && op <= kOpAstore3)) {
        u32 base = op <= kOpAload3 ? kOpIload0 : kOpIstore0;
        u32 kind = local_kind(op);
        u32 index = (op - base) % 4;
        check_local(x, index, kind == 1 || kind == 3);
        in->operand = s32(index);
        return;
    }
    switch (op) {
    case kOpIinc:
    case kOpRet:
        check_local(x, code[offset + 1], false);
        in->operand = code[offset + 1];
        return;
    case kOpGotoW:
    case kOpJsrW:
        in->operand = branch_target(x, offset, code_s4(code + offset + 1));
        if (op == kOpJsrW) in->operand2 = -1;
        return;
    case kOpTableswitch:
    case kOpLookupswitch:
        decode_switch(x, in, offset);
        return;
    case 0x12:
    case 0x13:
    case 0x14: {
        u32 index = op == 0x12 ? code[offset + 1] : code_u2(code + offset + 1);
        u8 tag = pool_tag(x, index);
        bool wide = op == 0x14;
        if (wide ? (tag != kPoolLong && tag != kPoolDouble)
                 : (tag != kPoolInteger && tag != kPoolFloat && tag != kPoolString))
            fail(x, "Illegal type in constant pool");
        in->operand = s32(index);
        in->operand2 = tag;
        return;
    }
    case kOpGetstatic:
    case kOpPutstatic:
    case kOpGetfield:
    case kOpPutfield: {
        u32 index = code_u2(code + offset + 1);
        expect_tags(x, index, pool_tag_bit(kPoolFieldref));
        Member* m = decode_field(x, in, index);
        in->operand = s32(index);
        in->operand2 = s32(ptr_word(m));
        if ((op == kOpGetfield || op == kOpPutfield) && protected_access(x, m, true))
            in->flags |= kProtectedAccess;
        return;
    }
    case kOpInvokevirtual:
    case kOpInvokespecial:
    case kOpInvokestatic:
    case kOpInvokeinterface:
        decode_invoke(x, in, offset);
        return;
    case kOpNew:
    case kOpAnewarray:
    case kOpCheckcast:
    case kOpInstanceof:
    case kOpMultianewarray: {
        u32 index = code_u2(code + offset + 1);
        expect_tags(x, index, pool_tag_bit(kPoolClass));
        Type t = pool_class_type(x, index);
        if (type_item(t) == kItemBogus) fail(x, "Illegal type");
        if (op == kOpNew) {
            if (type_dimensions(t)) fail(x, "Illegal creation of multi-dimensional array");
        } else if (op == kOpAnewarray) {
            if (type_dimensions(t) >= kMaxDimensions) fail(x, "Array with too many dimensions");
            t = make_type(type_item(t), type_dimensions(t) + 1, type_extra(t));
        } else if (op == kOpMultianewarray) {
            u32 dimensions = code[offset + 3];
            if (dimensions == 0 || dimensions > type_dimensions(t))
                fail(x, "Illegal dimension argument");
            in->operand2 = s32(dimensions);
        }
        in->operand = s32(index);
        if (op != kOpMultianewarray)
            in->operand2 = s32(t);
        else
            in->operand = s32(t); // the result type; the pool index is not needed again
        return;
    }
    case kOpNewarray: {
        u32 item;
        switch (code[offset + 1]) {
        case 4:
        case 8:
            item = kItemByte;
            break;
        case 5:
            item = kItemChar;
            break;
        case 6:
            item = kItemFloat;
            break;
        case 7:
            item = kItemDouble;
            break;
        case 9:
            item = kItemShort;
            break;
        case 10:
            item = kItemInt;
            break;
        case 11:
            item = kItemLong;
            break;
        default:
            fail(x, "Bad type passed to opc_newarray");
        }
        in->operand2 = s32(make_type(item, 1, 0));
        return;
    }
    default:
        break;
    }
    if ((op >= kOpIfeq && op <= kOpJsr) || op == kOpIfnull || op == kOpIfnonnull) {
        in->operand = branch_target(x, offset, code_s2(code + offset + 1));
        if (op == kOpJsr) in->operand2 = -1;
    }
}

} // namespace

void walk_instructions(Context* x) {
    x->index_of = arena_new<s32>(x, x->code_length ? x->code_length : 1);
    for (u32 i = 0; i < x->code_length; i++)
        x->index_of[i] = -1;
    u32 count = 0;
    for (u32 offset = 0; offset < x->code_length;) {
        u32 length = instruction_length(x, offset);
        x->index_of[offset] = s32(count++);
        offset += length;
    }
    if (count == 0) fail(x, "Empty code");
    x->count = count;
    x->instrs = arena_new<Instr>(x, count);
    for (u32 offset = 0; offset < x->code_length; offset++) {
        s32 index = x->index_of[offset];
        if (index < 0) continue;
        Instr* in = &x->instrs[index];
        in->offset = offset;
        in->state.stack_size = -1;
        in->state.register_count = -1;
        in->state.and_flags = 0xFFFF;
    }
}

void decode_instructions(Context* x) {
    for (u32 i = 0; i < x->count; i++)
        decode_one(x, i);
}

void read_handlers(Context* x) {
    VmMethod* m = x->method;
    x->handler_count = m->handler_count;
    x->handlers = arena_new<Handler>(x, m->handler_count ? m->handler_count : 1);
    const VmHandler* table = word_ptr<const VmHandler>(m->handlers);
    const VmClass* c = class_of_handle(x->clazz);
    Type throwable = object_type(x->throwable_n);
    for (u32 i = 0; i < m->handler_count; i++) {
        const VmHandler& e = table[i];
        Handler* h = &x->handlers[i];
        s32 start = target_index(x, e.start_pc);
        s32 end = e.end_pc == x->code_length ? s32(x->count) : target_index(x, e.end_pc);
        if (start < 0 || end < 0 || e.start_pc >= e.end_pc)
            fail(x, "Illegal exception table range");
        s32 handler = target_index(x, e.handler_pc);
        if (handler < 0) fail(x, "Illegal exception table handler");
        Type catch_type = throwable;
        if (e.catch_type) {
            const char* name = vm_poolClassNameAt(c, e.catch_type);
            catch_type = name ? class_name_type(x, name) : kBogus;
            if (!is_reference(catch_type) || catch_type == kNull ||
                !vm_isAssignableType(x, catch_type, throwable))
                fail(x, "catch_type not a subclass of Throwable");
        }
        h->start = u32(start);
        h->end = u32(end);
        h->handler = u32(handler);
        h->catch_type = catch_type;
        Node* node = arena_new<Node>(x);
        node->type = catch_type;
        h->stack = ptr_word(node);
    }
}

} // namespace verify
