// The data-flow pass's merge of an instruction's state into its successors: operand stacks,
// registers with their subroutine masks, returns from subroutines.
#include <cstring>

#include "jvm/runtime/verify/verify_context.h"
#include "jvm/runtime/verify/verify_flow.h"

namespace verify {

namespace {

void merge_stack(Context* x, Instr* target, const State& in, bool* changed) {
    State& t = target->state;
    if (in.stack_size != t.stack_size)
        fail(x, "Inconsistent stack height %d != %d", in.stack_size, t.stack_size);
    bool assignable = true;
    for (u32 a = in.stack, b = t.stack; a && assignable;
         a = word_ptr<Node>(a)->next, b = word_ptr<Node>(b)->next)
        if (!vm_isAssignableType(x, word_ptr<Node>(a)->type, word_ptr<Node>(b)->type))
            assignable = false;
    if (assignable) return;
    u32 size = u32(t.stack_size);
    Type* merged = arena_new<Type>(x, size);
    u32 i = 0;
    for (u32 a = in.stack, b = t.stack; a;
         a = word_ptr<Node>(a)->next, b = word_ptr<Node>(b)->next, i++) {
        merged[i] = vm_mergeTypes(x, word_ptr<Node>(a)->type, word_ptr<Node>(b)->type, false);
        if (merged[i] == kBogus) fail(x, "Mismatched stack types");
    }
    u32 list = 0;
    for (u32 k = size; k-- > 0;) {
        Node* node = arena_new<Node>(x);
        node->type = merged[k];
        node->next = list;
        list = ptr_word(node);
    }
    t.stack = list;
    *changed = true;
}

void merge_registers(Context* x, Instr* target, const State& in, bool* changed) {
    State& t = target->state;
    u32 count = u32(in.register_count < t.register_count ? in.register_count : t.register_count);
    Type* stored = regs_of(t);
    const Type* incoming = regs_of(in);
    u32 first = count;
    for (u32 r = 0; r < count; r++)
        if (!vm_isAssignableType(x, incoming[r], stored[r])) {
            first = r;
            break;
        }
    if (first < count) {
        Type* regs = arena_new<Type>(x, count);
        memcpy(regs, stored, first * sizeof(Type));
        for (u32 r = first; r < count; r++)
            regs[r] = vm_mergeTypes(x, incoming[r], stored[r], false);
        while (count && regs[count - 1] == kBogus)
            count--;
        t.registers = ptr_word(regs);
        *changed = true;
    }
    if (count != u32(t.register_count)) {
        t.register_count = s32(count);
        *changed = true;
    }
    // Masks: the stored ones that the incoming list also has, in order, with the bits of both.
    Mask* kept = t.mask_count ? arena_new<Mask>(x, t.mask_count) : nullptr;
    u32 kept_count = 0, from = 0;
    bool masks_changed = false;
    for (u32 i = 0; i < t.mask_count; i++) {
        const Mask& s = masks_of(t)[i];
        u32 k = from;
        while (k < in.mask_count && masks_of(in)[k].entry != s.entry)
            k++;
        if (k == in.mask_count) {
            masks_changed = true;
            continue;
        }
        const u32* in_bits = bitmap_of(masks_of(in)[k]);
        const u32* s_bits = bitmap_of(s);
        u32* bits = arena_new<u32>(x, x->bitmap_words ? x->bitmap_words : 1);
        for (u32 w = 0; w < x->bitmap_words; w++) {
            bits[w] = s_bits[w] | in_bits[w];
            if (bits[w] != s_bits[w]) masks_changed = true;
        }
        kept[kept_count++] = {s.entry, ptr_word(bits)};
        from = k + 1;
    }
    if (masks_changed) {
        t.mask_count = kept_count;
        t.masks = ptr_word(kept);
        *changed = true;
    }
}

void merge_state(Context* x, Instr* target, const State& in, bool flags) {
    State& t = target->state;
    bool changed = false;
    if (t.stack_size < 0) {
        t.stack = in.stack;
        t.stack_size = in.stack_size;
        t.register_count = in.register_count;
        t.registers = in.registers;
        t.mask_count = in.mask_count;
        t.masks = in.masks;
        changed = true;
    } else {
        merge_stack(x, target, in, &changed);
        merge_registers(x, target, in, &changed);
    }
    if (flags) {
        u16 and_flags = t.and_flags & in.and_flags;
        u16 or_flags = t.or_flags | in.or_flags;
        if (and_flags != t.and_flags || or_flags != t.or_flags) changed = true;
        t.and_flags = and_flags;
        t.or_flags = or_flags;
    }
    if (changed) target->flags |= kChanged;
}

// The return from a subroutine into the instruction after one of its jsr instructions: the
// registers the subroutine modified come from the ret, the others from the jsr.
void merge_return(Context* x, u32 ret, u32 to, State in) {
    Instr* jsr = &x->instrs[to - 1];
    if (jsr->operand2 < 0)
        jsr->operand2 = s32(ret);
    else if (u32(jsr->operand2) != ret)
        fail(x, "Multiple returns to single jsr");
    const State& js = jsr->state;
    if (js.register_count < 0) return;
    u32 entry = u32(jsr->operand);
    s32 found = -1;
    for (u32 k = in.mask_count; k-- > 0;)
        if (masks_of(in)[k].entry == entry) {
            found = s32(k);
            break;
        }
    if (found < 0) fail(x, "Illegal return from subroutine");
    const u32* modified = bitmap_of(masks_of(in)[found]);
    u32 count = u32(in.register_count > js.register_count ? in.register_count : js.register_count);
    Type* regs = arena_new<Type>(x, count ? count : 1);
    for (u32 r = 0; r < count; r++) {
        bool from_ret = modified[r / 32] & (1u << (r % 32));
        if (from_ret)
            regs[r] = r < u32(in.register_count) ? regs_of(in)[r] : kBogus;
        else
            regs[r] = r < u32(js.register_count) ? regs_of(js)[r] : kBogus;
    }
    State combined = in;
    combined.registers = ptr_word(regs);
    combined.register_count = s32(count);
    combined.mask_count = u32(found);
    // After the return, this() or super() has been called when it had been before the jsr or on
    // every path through the subroutine.
    combined.and_flags = in.and_flags | js.and_flags;
    combined.or_flags = in.or_flags | js.or_flags;
    drop_new_objects(x, &combined);
    merge_state(x, &x->instrs[to], combined, true);
}

} // namespace

void merge_into(Context* x, u32 from, u32 to, State in, MergeKind kind) {
    if (to >= x->count) fail(x, "Falling off the end of the code");
    if (kind == kFromRet) {
        merge_return(x, from, to, in);
        return;
    }
    if (kind == kFromJsr) drop_new_objects(x, &in);
    merge_state(x, &x->instrs[to], in, true);
}

} // namespace verify
