// The operand stack: a chain of 128-byte heap blocks of 15 elements. Locals and call frames
// live on it too; the release rule keeps storage that another element of the frame shares.
#include "browser/engine/wmlsvm/vm_internal.h"

namespace {

// One step down from the element position (block, pos); false at the bottom.
bool step_down(uint32_t* block, uint32_t* pos) {
    if (*pos == FirstElement(*block)) {
        uint32_t below = BlockAt(*block)->below;
        if (below == 0) return false;
        *block = below;
        *pos = BlockEnd(below);
    }
    *pos -= sizeof(StackElement);
    return true;
}

bool same_storage(const StackElement& a, const StackElement& b) {
    return VMType(b) == kVMTypeString && !(b.flags & kVMConstStorage) && b.value == a.value;
}

} // namespace

int32_t VMStackInit(WmlsVM* vm) {
    void* block = nullptr;
    int32_t status = VMHeapAllocZeroed(vm, kVMStackBlockSize, &block);
    if (status != kVMOk) return status;
    vm->sp_block = vm->locals_block = HeapOffset(block);
    vm->sp = vm->locals = FirstElement(vm->sp_block);
    vm->depth = vm->opbase = 0;
    return kVMOk;
}

int32_t VMStackPush(WmlsVM* vm, const StackElement* value) {
    if (!vm || !gVMHeap) return kVMErrNoMachine;
    *ElementAt(vm->sp) = *value;
    vm->sp += sizeof(StackElement);
    vm->depth++;
    if (vm->sp == BlockEnd(vm->sp_block)) {
        void* block = nullptr;
        int32_t status = VMHeapAllocZeroed(vm, kVMStackBlockSize, &block);
        if (status != kVMOk) {
            vm->sp -= sizeof(StackElement);
            vm->depth--;
            return status;
        }
        uint32_t b = HeapOffset(block);
        BlockAt(vm->sp_block)->next_block = b;
        BlockAt(b)->below = vm->sp_block;
        vm->sp_block = b;
        vm->sp = FirstElement(b);
    }
    return kVMOk;
}

int32_t VMStackPop(WmlsVM* vm, StackElement* out) {
    if (!vm || !gVMHeap) return kVMErrNoMachine;
    if (vm->depth == 0) return kVMErrStack;
    if (vm->sp == FirstElement(vm->sp_block)) {
        uint32_t below = BlockAt(vm->sp_block)->below;
        if (below == 0) return kVMErrStack;
        VMHeapFree(vm, HeapAt(vm->sp_block));
        BlockAt(below)->next_block = 0;
        vm->sp_block = below;
        vm->sp = BlockEnd(below);
    }
    vm->sp -= sizeof(StackElement);
    vm->depth--;
    *out = *ElementAt(vm->sp);
    return kVMOk;
}

int32_t VMStackDepth(WmlsVM* vm) {
    return vm ? vm->depth : 0;
}

int32_t VMOperandPop(WmlsVM* vm, StackElement* out) {
    if (vm->depth <= vm->opbase) return kVMErrStack;
    if (vm->sp != FirstElement(vm->sp_block)) { // the top lies in this block
        const StackElement* e = ElementAt(vm->sp - sizeof(StackElement));
        if (VMType(*e) == kVMTypeFrame) return kVMErrFrame;
        *out = *e;
        vm->sp -= sizeof(StackElement);
        vm->depth--;
        return kVMOk;
    }
    StackElement* top = VMStackFromTop(vm, 0);
    if (top && VMType(*top) == kVMTypeFrame) return kVMErrFrame;
    return VMStackPop(vm, out);
}

StackElement* VMStackFromTop(WmlsVM* vm, int32_t n) {
    if (n < 0 || n >= vm->depth) return nullptr;
    uint32_t block = vm->sp_block;
    uint32_t pos = vm->sp;
    for (int32_t i = 0; i <= n; i++)
        if (!step_down(&block, &pos)) return nullptr;
    return ElementAt(pos);
}

StackElement* VMLocalAddress(WmlsVM* vm, int32_t n) {
    uint32_t block = vm->locals_block;
    uint32_t pos = vm->locals;
    for (int32_t i = 0; i < n; i++) {
        pos += sizeof(StackElement);
        if (pos == BlockEnd(block)) {
            block = BlockAt(block)->next_block;
            if (block == 0) return nullptr;
            pos = FirstElement(block);
        }
    }
    if (pos == vm->sp) return nullptr;
    return ElementAt(pos);
}

int32_t VMValueRelease(WmlsVM* vm, StackElement* value) {
    if (!vm || !value || VMType(*value) != kVMTypeString) return kVMOk;
    if ((value->flags & kVMConstStorage) || value->value == 0) return kVMOk;
    uint32_t block = vm->sp_block;
    uint32_t pos = vm->sp;
    while (pos != vm->locals) {
        if (!step_down(&block, &pos)) break;
        const StackElement* e = ElementAt(pos);
        if (e != value && same_storage(*value, *e)) return kVMOk;
    }
    return VMHeapFree(vm, HeapAt(value->value));
}

int32_t VMValueCopy(WmlsVM* vm, const StackElement* value, StackElement* out) {
    if (VMType(*value) == kVMTypeFrame) return kVMErrFrame;
    *out = *value;
    if (VMType(*value) == kVMTypeString && !(value->flags & kVMConstStorage) && value->value) {
        const uint8_t* s = VMStorage(vm, *value);
        uint8_t* copy = nullptr;
        int32_t status = VMNewString(vm, VMStringText(s), VMStringLength(s), &copy);
        if (status != kVMOk) return status;
        *out = VMOwnedString(vm, copy);
    }
    out->type = VMType(*out);
    return kVMOk;
}

int32_t VMStackGetArgs(WmlsVM* vm, StackElement* array, int32_t n) {
    if (!vm) return kVMErrNoMachine;
    if (n == 0) {
        StackElement mark{};
        mark.type = kVMArgMark;
        return VMStackPush(vm, &mark);
    }
    for (int32_t i = 0; i < n; i++) {
        StackElement* e = VMStackFromTop(vm, i);
        if (!e) return kVMErrStack;
        if (VMType(*e) == kVMTypeFrame || vm->depth - i <= vm->opbase) return kVMErrFrame;
        array[i] = *e;
        array[i].type = VMType(*e);
    }
    VMStackFromTop(vm, 0)->type |= kVMArgMark;
    return kVMOk;
}

int32_t VMStackPushResult(WmlsVM* vm, StackElement* array, uint32_t typeWord, uint32_t value,
                          int32_t status, int32_t n) {
    (void)array;
    if (!vm) return kVMErrNoMachine;
    if (status != 0 || (n & 0x8000)) return status;
    StackElement result{};
    result.type = uint8_t(typeWord >> 24);
    result.flags = uint8_t(typeWord >> 16);
    result.value = value;
    // Anything above the marked element, then the mark, then the arguments below it.
    int32_t left = n > 0 ? n : 1;
    bool marked = false;
    while (left > 0) {
        StackElement e;
        int32_t s = VMStackPop(vm, &e);
        if (s != kVMOk) return s;
        if (VMType(e) == kVMTypeFrame) return kVMErrFrame;
        if (!marked && (e.type & kVMArgMark)) marked = true;
        if (marked) left--;
        e.type = VMType(e);
        if (!(VMType(result) == kVMTypeString && same_storage(result, e))) VMValueRelease(vm, &e);
    }
    return VMStackPush(vm, &result);
}
