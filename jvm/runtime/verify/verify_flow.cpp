// The verifier's data flow: passes over the instructions in index order until no state changes.
// Each changed instruction takes its incoming state (registers, operand stack, subroutine masks,
// flags), checks its register use and operands, computes its outgoing state and merges it into
// its exception handlers and successors. States share their lists and arrays; every change makes
// new ones from the method's arena.
#include <cstring>

#include "jvm/runtime/util/names.h"
#include "jvm/runtime/verify/verify_context.h"
#include "jvm/runtime/verify/verify_flow.h"

namespace verify {

namespace {

enum : u16 {
    kOpAconstNull = 0x01,
    kOpLdc = 0x12,
    kOpLdc2W = 0x14,
    kOpIload = 0x15,
    kOpLload = 0x16,
    kOpFload = 0x17,
    kOpDload = 0x18,
    kOpAload = 0x19,
    kOpIload0 = 0x1a,
    kOpAload3 = 0x2d,
    kOpAaload = 0x32,
    kOpIstore = 0x36,
    kOpAstore = 0x3a,
    kOpIstore0 = 0x3b,
    kOpAstore3 = 0x4e,
    kOpAastore = 0x53,
    kOpIinc = 0x84,
    kOpIfeq = 0x99,
    kOpIfAcmpne = 0xa6,
    kOpGoto = 0xa7,
    kOpJsr = 0xa8,
    kOpRet = 0xa9,
    kOpTableswitch = 0xaa,
    kOpLookupswitch = 0xab,
    kOpIreturn = 0xac,
    kOpAreturn = 0xb0,
    kOpReturn = 0xb1,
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
    kOpAthrow = 0xbf,
    kOpCheckcast = 0xc0,
    kOpMultianewarray = 0xc5,
    kOpIfnull = 0xc6,
    kOpIfnonnull = 0xc7,
    kOpGotoW = 0xc8,
    kOpJsrW = 0xc9,
};

bool is_load(u16 op) {
    return (op >= kOpIload && op <= kOpAload) || (op >= kOpIload0 && op <= kOpAload3);
}
bool is_store(u16 op) {
    return (op >= kOpIstore && op <= kOpAstore) || (op >= kOpIstore0 && op <= kOpAstore3);
}
// 0 int, 1 long, 2 float, 3 double, 4 reference.
u32 local_kind(u16 op) {
    if (op >= kOpIload && op <= kOpAload) return op - kOpIload;
    if (op >= kOpIload0 && op <= kOpAload3) return (op - kOpIload0) / 4;
    if (op >= kOpIstore && op <= kOpAstore) return op - kOpIstore;
    return (op - kOpIstore0) / 4;
}
bool is_member_op(u16 op) {
    return (op >= kOpGetstatic && op <= kOpInvokeinterface) || op == kOpInit;
}
bool is_invoke(u16 op) {
    return (op >= kOpInvokevirtual && op <= kOpInvokeinterface) || op == kOpInit;
}
bool is_jsr(u16 op) {
    return op == kOpJsr || op == kOpJsrW;
}

} // namespace

Type* regs_of(const State& s) {
    return word_ptr<Type>(s.registers);
}
Mask* masks_of(const State& s) {
    return word_ptr<Mask>(s.masks);
}
u32* bitmap_of(const Mask& m) {
    return word_ptr<u32>(m.bitmap);
}

namespace {

// ---- the operand stack ----

Type pop(Context* x, State* s) {
    if (s->stack_size <= 0) fail(x, "Unable to pop operand off an empty stack");
    Node* n = word_ptr<Node>(s->stack);
    s->stack = n->next;
    s->stack_size--;
    return n->type;
}

void push(Context* x, State* s, Type t) {
    Node* n = arena_new<Node>(x);
    n->type = t;
    n->next = s->stack;
    s->stack = ptr_word(n);
    s->stack_size++;
    if (u32(s->stack_size) > x->max_stack) fail(x, "Stack size too large");
}

// ---- registers and masks ----

Type* copy_registers(Context* x, const State& s, u32 count) {
    Type* regs = arena_new<Type>(x, count ? count : 1);
    u32 n = u32(s.register_count) < count ? u32(s.register_count) : count;
    if (n) memcpy(regs, regs_of(s), n * sizeof(Type));
    return regs; // beyond the old count: bogus (zero)
}

// Sets the register bits in every active subroutine mask (masks are copied when a bit is new).
void mark_modified(Context* x, State* s, u32 index, u32 words) {
    if (!s->mask_count) return;
    bool all_set = true;
    for (u32 i = 0; i < s->mask_count && all_set; i++)
        for (u32 r = index; r < index + words; r++)
            if (!(bitmap_of(masks_of(*s)[i])[r / 32] & (1u << (r % 32)))) all_set = false;
    if (all_set) return;
    Mask* masks = arena_new<Mask>(x, s->mask_count);
    for (u32 i = 0; i < s->mask_count; i++) {
        u32* bits = arena_new<u32>(x, x->bitmap_words);
        memcpy(bits, bitmap_of(masks_of(*s)[i]), x->bitmap_words * 4);
        for (u32 r = index; r < index + words; r++)
            bits[r / 32] |= 1u << (r % 32);
        masks[i] = {masks_of(*s)[i].entry, ptr_word(bits)};
    }
    s->masks = ptr_word(masks);
}

void write_registers(Context* x, State* s, u32 index, Type first, Type second, u32 words) {
    u32 count = u32(s->register_count);
    if (index + words > count) count = index + words;
    Type* regs = copy_registers(x, *s, count);
    regs[index] = first;
    if (words == 2) regs[index + 1] = second;
    s->registers = ptr_word(regs);
    s->register_count = s32(count);
    mark_modified(x, s, index, words);
}

} // namespace

void drop_new_objects(Context* x, State* s) {
    bool found = false;
    for (u32 n = s->stack; n && !found; n = word_ptr<Node>(n)->next)
        if (type_item(word_ptr<Node>(n)->type) == kItemNew) found = true;
    if (found) {
        // Rebuild the list bottom-up from an array of its types.
        u32 size = u32(s->stack_size);
        Type* types = arena_new<Type>(x, size ? size : 1);
        u32 i = 0;
        for (u32 n = s->stack; n; n = word_ptr<Node>(n)->next)
            types[i++] = word_ptr<Node>(n)->type;
        u32 list = 0;
        for (u32 k = size; k-- > 0;) {
            Node* node = arena_new<Node>(x);
            node->type = type_item(types[k]) == kItemNew ? kBogus : types[k];
            node->next = list;
            list = ptr_word(node);
        }
        s->stack = list;
    }
    u32 count = u32(s->register_count);
    bool in_regs = false;
    for (u32 r = 0; r < count && !in_regs; r++)
        if (type_item(regs_of(*s)[r]) == kItemNew) in_regs = true;
    if (in_regs) {
        Type* regs = copy_registers(x, *s, count);
        for (u32 r = 0; r < count; r++)
            if (type_item(regs[r]) == kItemNew) regs[r] = kBogus;
        s->registers = ptr_word(regs);
    }
}

namespace {

// ---- one instruction ----

struct Operands {
    Type values[260]; // by letter, in pop order (the top first)
    u32 count;
    Type slots[8]; // the dup and swap family's slots by digit
};

bool is_uninitialised(Type t) {
    return type_item(t) == kItemNew || type_item(t) == kItemInitObject;
}

// Checks one popped reference for the instruction's 'A' letter at position at of its effect.
Type check_reference(Context* x, const Instr* in, Type t, u32 at) {
    u16 op = in->opcode;
    if (op == kOpInit && at == 0) {
        if (!is_uninitialised(t)) fail(x, "Expecting to find unitialized object on stack");
        return t;
    }
    if (is_reference(t)) return t;
    if (is_store(op) && (type_item(t) == kItemAddress || is_uninitialised(t))) return t;
    if ((op == kOpIfnull || op == kOpIfnonnull) && is_uninitialised(t)) return t;
    if (op == kOpPutfield && at == 0 && type_item(t) == kItemInitObject) {
        const Member* m = word_ptr<const Member>(u32(in->operand2));
        if (m->class_number == x->self_n) return object_type(x->self_n);
    }
    fail(x, "Expecting to find object/array on stack");
}

void check_array(Context* x, Type t, char element) {
    if (t == kNull) return;
    u32 d = type_dimensions(t), item = type_item(t);
    switch (element) {
    case '?':
        if (!d) fail(x, "Expecting to find array on stack");
        return;
    case 'A':
        if (!(d >= 2 || (d == 1 && item == kItemObject)))
            fail(x, "Expecting to find array of objects or arrays on stack");
        return;
    case 'B':
        if (!(d == 1 && item == kItemByte)) fail(x, "Expecting to find array of bytes on stack");
        return;
    case 'C':
        if (!(d == 1 && item == kItemChar)) fail(x, "Expecting to find array of chars on stack");
        return;
    case 'D':
        if (!(d == 1 && item == kItemDouble))
            fail(x, "Expecting to find array of doubles on stack");
        return;
    case 'F':
        if (!(d == 1 && item == kItemFloat)) fail(x, "Expecting to find array of floats on stack");
        return;
    case 'I':
        if (!(d == 1 && item == kItemInt)) fail(x, "Expecting to find array of ints on stack");
        return;
    case 'L':
        if (!(d == 1 && item == kItemLong)) fail(x, "Expecting to find array of longs on stack");
        return;
    case 'S':
        if (!(d == 1 && item == kItemShort)) fail(x, "Expecting to find array of shorts on stack");
        return;
    default:
        fail(x, "Internal error #2");
    }
}

const char* pops_of(const Instr* in) {
    if (is_member_op(in->opcode))
        return word_ptr<const char>(word_ptr<Member>(u32(in->operand2))->pops);
    if (in->opcode == kOpMultianewarray) return nullptr;
    return kEffects[in->opcode].pops;
}

void pop_operands(Context* x, const Instr* in, State* s, Operands* o) {
    o->count = 0;
    if (in->opcode == kOpMultianewarray) {
        for (s32 d = 0; d < in->operand2; d++) {
            Type t = pop(x, s);
            if (t != kInt) fail(x, "Expecting to find integer on stack");
            o->values[o->count++] = t;
        }
        return;
    }
    const char* pops = pops_of(in);
    for (s32 i = s32(strlen(pops)) - 1; i >= 0;) {
        char ch = pops[i];
        if (ch == ']') {
            if (i < 2 || pops[i - 2] != '[') fail(x, "Internal error #1");
            Type t = pop(x, s);
            check_array(x, t, pops[i - 1]);
            o->values[o->count++] = t;
            i -= 3;
            continue;
        }
        if (ch >= '1' && ch <= '4') {
            Type t = pop(x, s);
            u32 item = type_dimensions(t) ? kItemObject : type_item(t);
            if (item == kItemLong2 || item == kItemDouble2) {
                if (i < 2 || pops[i - 1] != '+' || pops[i - 2] < '1' || pops[i - 2] > '4')
                    fail(x, "Attempt to split long or double on the stack");
                Type first = pop(x, s);
                if (first != make_type(item - 1, 0, 0))
                    fail(x, "Attempt to split long or double on the stack");
                o->slots[ch - '0'] = t;
                o->slots[pops[i - 2] - '0'] = first;
                i -= 3;
                continue;
            }
            if (item == kItemLong || item == kItemDouble)
                fail(x, "Attempt to split long or double on the stack");
            o->slots[ch - '0'] = t;
            i--;
            continue;
        }
        switch (ch) {
        case '+':
            i--;
            continue;
        case 'I':
            if (pop(x, s) != kInt) fail(x, "Expecting to find integer on stack");
            o->values[o->count++] = kInt;
            break;
        case 'F':
            if (pop(x, s) != kFloat) fail(x, "Expecting to find float on stack");
            o->values[o->count++] = kFloat;
            break;
        case 'L':
            if (pop(x, s) != make_type(kItemLong2, 0, 0) || pop(x, s) != make_type(kItemLong, 0, 0))
                fail(x, "Expecting to find long on stack");
            o->values[o->count++] = make_type(kItemLong, 0, 0);
            break;
        case 'D':
            if (pop(x, s) != make_type(kItemDouble2, 0, 0) ||
                pop(x, s) != make_type(kItemDouble, 0, 0))
                fail(x, "Expecting to find double on stack");
            o->values[o->count++] = make_type(kItemDouble, 0, 0);
            break;
        case 'A':
            o->values[o->count++] = check_reference(x, in, pop(x, s), u32(i));
            break;
        case 'O': {
            Type t = pop(x, s);
            if (!is_reference(t)) fail(x, "Expecting to find object on stack");
            o->values[o->count++] = t;
            break;
        }
        default:
            fail(x, "Internal error #1");
        }
        i--;
    }
}

// The state's copies of an uninitialised type become the initialised one.
void initialise(Context* x, State* s, Type from, Type to) {
    u32 size = u32(s->stack_size);
    if (size) {
        Type* types = arena_new<Type>(x, size);
        u32 i = 0;
        for (u32 n = s->stack; n; n = word_ptr<Node>(n)->next)
            types[i++] = word_ptr<Node>(n)->type;
        u32 list = 0;
        for (u32 k = size; k-- > 0;) {
            Node* node = arena_new<Node>(x);
            node->type = types[k] == from ? to : types[k];
            node->next = list;
            list = ptr_word(node);
        }
        s->stack = list;
    }
    u32 count = u32(s->register_count);
    Type* regs = copy_registers(x, *s, count);
    for (u32 r = 0; r < count; r++)
        if (regs[r] == from) regs[r] = to;
    s->registers = ptr_word(regs);
}

void check_register_use(Context* x, const Instr* in, const State& s) {
    u16 op = in->opcode;
    bool load = is_load(op);
    if (!load && op != kOpIinc && op != kOpRet) return;
    u32 r = u32(in->operand);
    u32 count = u32(s.register_count);
    const Type* regs = regs_of(s);
    u32 kind = load ? local_kind(op) : 0;
    if (load && (kind == 1 || kind == 3)) {
        if (r + 1 >= count)
            fail(x, "Accessing value from uninitialized register pair %d/%d", r, r + 1);
        u32 item = kind == 1 ? kItemLong : kItemDouble;
        if (regs[r] != make_type(item, 0, 0) || regs[r + 1] != make_type(item + 1, 0, 0))
            fail(x, "Register pair %d/%d contains wrong type", r, r + 1);
        return;
    }
    if (r >= count) fail(x, "Accessing value from uninitialized register %d", r);
    Type t = regs[r];
    if (op == kOpRet) {
        if (type_item(t) != kItemAddress) fail(x, "Register %d contains wrong type", r);
        return;
    }
    switch (kind) {
    case 0:
        if (t != kInt) fail(x, "Register %d contains wrong type", r);
        return;
    case 2:
        if (t != kFloat) fail(x, "Register %d contains wrong type", r);
        return;
    default:
        if (type_item(t) == kItemAddress) fail(x, "Cannot load return address from register %d", r);
        if (!is_reference(t) && !is_uninitialised(t)) fail(x, "Register %d contains wrong type", r);
        return;
    }
}

void check_operands(Context* x, const Instr* in, const State& before, const Operands& o) {
    u16 op = in->opcode;
    bool protect = in->flags & kProtectedAccess;
    Type self = object_type(x->self_n);
    switch (op) {
    case kOpAastore: {
        Type value = o.values[0], array = o.values[2];
        Type element = element_type(array);
        bool plain = type_dimensions(value) == 0 && type_item(value) == kItemObject &&
                     type_dimensions(element) == 0 && type_item(element) == kItemObject;
        if (!plain && !vm_isAssignableType(x, value, element))
            fail(x, "Incompatible types for storing into array of arrays or objects");
        return;
    }
    case kOpIreturn:
    case kOpIreturn + 1:
    case kOpIreturn + 2:
    case kOpIreturn + 3:
    case kOpAreturn:
        if (x->return_type == kVoid || !vm_isAssignableType(x, o.values[0], x->return_type))
            fail(x, "Wrong return type in function");
        return;
    case kOpReturn:
        if (x->return_type != kVoid) fail(x, "Wrong return type in function");
        return;
    case kOpGetfield:
    case kOpPutfield: {
        const Member* m = word_ptr<const Member>(u32(in->operand2));
        Type object = o.values[o.count - 1];
        if (!vm_isAssignableType(x, object, m->clazz))
            fail(x, "Incompatible type for getting or setting field");
        if (protect && !vm_isAssignableType(x, object, self))
            fail(x, "Bad access to protected data");
        if (op == kOpPutfield && is_reference(m->type) &&
            !vm_isAssignableType(x, o.values[0], m->type))
            fail(x, "Bad type in putfield/putstatic");
        return;
    }
    case kOpPutstatic: {
        const Member* m = word_ptr<const Member>(u32(in->operand2));
        if (is_reference(m->type) && !vm_isAssignableType(x, o.values[0], m->type))
            fail(x, "Bad type in putfield/putstatic");
        return;
    }
    case kOpNew: {
        Type made = make_type(kItemNew, 0, u32(in - x->instrs));
        for (u32 n = before.stack; n; n = word_ptr<Node>(n)->next)
            if (word_ptr<Node>(n)->type == made)
                fail(x, "Uninitialized object on stack at creating point");
        return;
    }
    case kOpAthrow:
        if (!vm_isAssignableType(x, o.values[0], object_type(x->throwable_n)))
            fail(x, "Can only throw Throwable objects");
        return;
    default:
        break;
    }
    if (!is_invoke(op)) return;
    const Member* m = word_ptr<const Member>(u32(in->operand2));
    const Type* parameters = word_ptr<const Type>(m->arguments);
    bool has_receiver = op != kOpInvokestatic;
    // values: the last argument first, the receiver last.
    for (u32 a = 0; a < m->argument_count; a++) {
        Type p = parameters[a];
        Type v = o.values[m->argument_count - 1 - a];
        if (is_reference(p) && !vm_isAssignableType(x, v, p))
            fail(x, "Incompatible argument to function");
    }
    if (!has_receiver) return;
    Type object = o.values[o.count - 1];
    if (op == kOpInit) {
        if (type_item(object) == kItemNew) {
            const Instr* made = &x->instrs[type_extra(object)];
            if (Type(made->operand2) != m->clazz) fail(x, "Call to wrong initialization method");
        } else if (m->class_number == 0 ||
                   (m->class_number != x->self_n && m->class_number != x->super_n)) {
            fail(x, "Call to wrong initialization method");
        }
        return;
    }
    if (!vm_isAssignableType(x, object, m->clazz))
        fail(x, "Incompatible object argument for function call");
    if (op == kOpInvokespecial && !vm_isAssignableType(x, object, self))
        fail(x, "Incompatible object argument for invokespecial");
    if (protect && !vm_isAssignableType(x, object, self)) {
        bool array_clone = type_dimensions(object) != 0 && m->class_number == x->object_n &&
                           !strcmp(word_ptr<const char>(m->name), "clone");
        if (!array_clone) fail(x, "Bad access to protected data");
    }
}

// The reference an 'A' push stands for.
Type pushed_reference(Context* x, const Instr* in, const State& before, const Operands& o) {
    u16 op = in->opcode;
    if (op == kOpAconstNull) return kNull;
    if (is_load(op)) return regs_of(before)[in->operand];
    if (op == kOpAaload) return element_type(o.values[1]);
    if (op == kOpNew) return make_type(kItemNew, 0, u32(in - x->instrs));
    if (op == kOpCheckcast || op == kOpAnewarray || op == kOpNewarray) return Type(in->operand2);
    if (op == kOpMultianewarray) return Type(in->operand);
    if (op == kOpLdc || op == kOpLdc + 1) return object_type(x->string_n);
    if (is_member_op(op)) return word_ptr<const Member>(u32(in->operand2))->type;
    fail(x, "Internal error #4");
}

void push_results(Context* x, const Instr* in, const State& before, State* s, const Operands& o,
                  u32 index) {
    u16 op = in->opcode;
    const char* pushes;
    char ldc[2] = {0, 0};
    if (is_member_op(op)) {
        pushes = word_ptr<const char>(word_ptr<const Member>(u32(in->operand2))->pushes);
    } else if (op >= kOpLdc && op <= kOpLdc2W) {
        switch (in->operand2) {
        case kPoolInteger:
            ldc[0] = 'I';
            break;
        case kPoolFloat:
            ldc[0] = 'F';
            break;
        case kPoolLong:
            ldc[0] = 'L';
            break;
        case kPoolDouble:
            ldc[0] = 'D';
            break;
        default:
            ldc[0] = 'A';
            break;
        }
        pushes = ldc;
    } else {
        pushes = kEffects[op].pushes;
    }
    for (const char* p = pushes; *p; p++) {
        switch (*p) {
        case 'I':
            push(x, s, kInt);
            break;
        case 'F':
            push(x, s, kFloat);
            break;
        case 'L':
            push(x, s, make_type(kItemLong, 0, 0));
            push(x, s, make_type(kItemLong2, 0, 0));
            break;
        case 'D':
            push(x, s, make_type(kItemDouble, 0, 0));
            push(x, s, make_type(kItemDouble2, 0, 0));
            break;
        case 'A':
            push(x, s, pushed_reference(x, in, before, o));
            break;
        case 'R':
            push(x, s, make_type(kItemAddress, 0, u32(in->operand)));
            break;
        case '1':
        case '2':
        case '3':
        case '4':
            push(x, s, o.slots[*p - '0']);
            break;
        default:
            fail(x, "Internal error #3");
        }
    }
    (void)index;
}

// The successors of a ret: the instruction after every jsr to the subroutine's entry.
u32* return_sites(Context* x, Instr* in, const State& s) {
    if (in->operand2) return word_ptr<u32>(u32(in->operand2));
    u32 entry = type_extra(regs_of(s)[in->operand]);
    u32 n = 0;
    for (u32 i = 0; i < x->count; i++)
        if (is_jsr(x->instrs[i].opcode) && u32(x->instrs[i].operand) == entry) n++;
    u32* sites = arena_new<u32>(x, n + 1);
    sites[0] = n;
    u32 at = 1;
    for (u32 i = 0; i < x->count; i++)
        if (is_jsr(x->instrs[i].opcode) && u32(x->instrs[i].operand) == entry) sites[at++] = i;
    in->operand2 = s32(ptr_word(sites));
    return sites;
}

void verify_instruction(Context* x, u32 index) {
    Instr* in = &x->instrs[index];
    const State before = in->state;
    State s = before;
    u16 op = in->opcode;

    check_register_use(x, in, s);
    if (op >= kOpIreturn && op <= kOpReturn) {
        if ((s.or_flags & kOrConstructor) && !(s.and_flags & kAndInitialised))
            fail(x, "Constructor must call super() or this()");
        if (s.or_flags & kOrNoReturn) fail(x, "Cannot return normally");
    }
    Operands o;
    pop_operands(x, in, &s, &o);
    check_operands(x, in, before, o);
    push_results(x, in, before, &s, o, index);

    bool initialised_this = false;
    if (op == kOpInit) {
        Type object = o.values[o.count - 1];
        Type result;
        if (type_item(object) == kItemNew) {
            result = Type(x->instrs[type_extra(object)].operand2);
        } else {
            result = object_type(x->self_n);
            initialised_this = true;
            s.and_flags |= kAndInitialised;
        }
        initialise(x, &s, object, result);
    }

    if (is_store(op)) {
        u32 r = u32(in->operand);
        switch (local_kind(op)) {
        case 0:
            write_registers(x, &s, r, kInt, 0, 1);
            break;
        case 1:
            write_registers(x, &s, r, make_type(kItemLong, 0, 0), make_type(kItemLong2, 0, 0), 2);
            break;
        case 2:
            write_registers(x, &s, r, kFloat, 0, 1);
            break;
        case 3:
            write_registers(x, &s, r, make_type(kItemDouble, 0, 0), make_type(kItemDouble2, 0, 0),
                            2);
            break;
        default:
            write_registers(x, &s, r, o.values[0], 0, 1);
            break;
        }
    }
    if (is_jsr(op)) {
        u32 target = u32(in->operand);
        for (u32 i = 0; i < s.mask_count; i++)
            if (masks_of(s)[i].entry == target) fail(x, "Recursive call to jsr entry");
        Mask* masks = arena_new<Mask>(x, s.mask_count + 1);
        if (s.mask_count) memcpy(masks, masks_of(s), s.mask_count * sizeof(Mask));
        u32* bits = arena_new<u32>(x, x->bitmap_words ? x->bitmap_words : 1);
        masks[s.mask_count] = {target, ptr_word(bits)};
        s.masks = ptr_word(masks);
        s.mask_count++;
    }

    // Exception handlers covering the instruction get the registers as they were before it.
    bool from_subroutine_op = is_jsr(op) || op == kOpRet;
    for (u32 h = 0; h < x->handler_count; h++) {
        const Handler& handler = x->handlers[h];
        if (index < handler.start || index >= handler.end) continue;
        State hs = before;
        hs.stack = handler.stack;
        hs.stack_size = 1;
        if (op == kOpInit) {
            merge_into(x, index, handler.handler, hs, from_subroutine_op ? kFromJsr : kHandler);
            State after = s;
            after.stack = handler.stack;
            after.stack_size = 1;
            if (initialised_this) after.or_flags |= kOrNoReturn;
            merge_into(x, index, handler.handler, after, kHandler);
        } else {
            hs.and_flags = before.and_flags & s.and_flags;
            hs.or_flags = before.or_flags | s.or_flags;
            merge_into(x, index, handler.handler, hs, from_subroutine_op ? kFromJsr : kHandler);
        }
    }

    if ((op >= kOpIfeq && op <= kOpIfAcmpne) || op == kOpIfnull || op == kOpIfnonnull) {
        merge_into(x, index, index + 1, s, kNormal);
        merge_into(x, index, u32(in->operand), s, kNormal);
    } else if (op == kOpGoto || op == kOpGotoW) {
        merge_into(x, index, u32(in->operand), s, kNormal);
    } else if (is_jsr(op)) {
        merge_into(x, index, u32(in->operand), s, kFromJsr);
        if (in->operand2 >= 0) x->instrs[in->operand2].flags |= kChanged;
    } else if (op == kOpTableswitch || op == kOpLookupswitch) {
        const u32* targets = word_ptr<const u32>(u32(in->operand));
        for (u32 t = 0; t < targets[0]; t++)
            merge_into(x, index, targets[1 + t], s, kNormal);
    } else if (op == kOpRet) {
        const u32* sites = return_sites(x, in, before);
        for (u32 k = 0; k < sites[0]; k++)
            merge_into(x, index, sites[1 + k] + 1, s, kFromRet);
    } else if ((op >= kOpIreturn && op <= kOpReturn) || op == kOpAthrow) {
        // no successor
    } else {
        merge_into(x, index, index + 1, s, kNormal);
    }
}

} // namespace

void run_data_flow(Context* x) {
    bool any = true;
    while (any) {
        any = false;
        for (u32 i = 0; i < x->count; i++) {
            Instr* in = &x->instrs[i];
            if (!(in->flags & kChanged)) continue;
            in->flags &= u8(~kChanged);
            verify_instruction(x, i);
            any = true;
        }
    }
}

} // namespace verify
