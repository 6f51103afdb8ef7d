// The machine's records inside the heap and the helpers the machine's files share.
#pragma once

#include "browser/engine/wmlsvm/wmlsvm.h"

#include <cstring>

constexpr uint16_t kVMFreeOwner = 0xFFFF;
constexpr uint32_t kVMNone = 0xFFFFFFFFu; // pc and function of an idle machine
constexpr int32_t kVMStackBlockSize = 128;
constexpr int32_t kVMHeapFirstBlock = 44;

struct AllocBlock {
    uint16_t vm;
    uint16_t size;
};

struct StackBlockHeader {
    uint32_t below; // heap offsets; 0: none
    uint32_t next_block;
};
static_assert(sizeof(StackBlockHeader) + kVMStackBlockElements * sizeof(StackElement) ==
              kVMStackBlockSize);

struct WmlsVM {
    uint16_t budget;
    uint16_t counter;
    uint8_t version;
    uint8_t unused;
    uint16_t charset;
    uint32_t sp_block; // heap offsets
    uint32_t sp;
    uint32_t locals_block;
    uint32_t locals;
    uint32_t pc;       // offset in the unit's bytecode; kVMNone when idle
    uint32_t function; // offset of the current function's FunctionSize field; kVMNone when idle
    uint16_t id;
    uint16_t opbase_unused;
    uint32_t unit;     // heap offset of the loaded unit
    int32_t depth;     // elements on the stack
    int32_t opbase;    // depth at which the current frame's operands begin
    int32_t slice;     // counted instructions of the last slice
};

struct WmlsUnit {
    uint8_t code[8];     // the bytecode's address (the caller's, not copied)
    uint32_t length;
    uint32_t constants;  // offsets in the bytecode of each pool's first count field
    uint32_t pragmas;
    uint32_t functions;
    uint32_t reserved;
    uint16_t vm;         // the machine's id
    uint16_t transcodedCount;
    uint32_t firstFunction; // cached: offset of the first function record, 0 until used
    uint32_t transcoded;    // heap offset of (constant index, storage offset) pairs, or 0
    uint16_t shortConstants[16]; // cached: offsets of constants 0-15 in the bytecode, 0 until used
};

extern uint8_t* gVMHeap; // the heap's first byte (VMHeapBase), null without a heap

inline uint8_t* HeapAt(uint32_t offset) {
    return gVMHeap + offset;
}
inline uint32_t HeapOffset(const void* p) {
    return uint32_t(static_cast<const uint8_t*>(p) - gVMHeap);
}
inline bool InHeap(const void* p) {
    const uint8_t* b = gVMHeap;
    const uint8_t* q = static_cast<const uint8_t*>(p);
    return b && q >= b && q < b + kVMHeapSize;
}
inline const uint8_t* UnitCode(const WmlsUnit* unit) {
    const uint8_t* p;
    std::memcpy(&p, unit->code, sizeof p);
    return p;
}
inline WmlsUnit* MachineUnit(WmlsVM* vm) {
    return vm->unit ? reinterpret_cast<WmlsUnit*>(HeapAt(vm->unit)) : nullptr;
}
inline StackElement* ElementAt(uint32_t offset) {
    return reinterpret_cast<StackElement*>(HeapAt(offset));
}
inline StackBlockHeader* BlockAt(uint32_t offset) {
    return reinterpret_cast<StackBlockHeader*>(HeapAt(offset));
}
inline uint32_t FirstElement(uint32_t block) {
    return block + uint32_t(sizeof(StackBlockHeader));
}
inline uint32_t BlockEnd(uint32_t block) {
    return block + kVMStackBlockSize;
}

int32_t VMStackInit(WmlsVM* vm);
// The element n places above the current frame's first local; null when the chain ends.
StackElement* VMLocalAddress(WmlsVM* vm, int32_t n);
// The element n places below the top (0: the top), null when the stack is shorter.
StackElement* VMStackFromTop(WmlsVM* vm, int32_t n);
// Pop of an operand of the running code: below the frame's operands is an error.
int32_t VMOperandPop(WmlsVM* vm, StackElement* out);
int32_t VMCallFunction(WmlsUnit* unit, uint32_t function);
int32_t VMReturn(WmlsUnit* unit);
const uint8_t* VMUnitFunctionAt(WmlsUnit* unit, int32_t n);
const uint8_t* VMFindConstant(WmlsUnit* unit, int32_t n);
StackElement VMConstantToValue(WmlsUnit* unit, int32_t n);
// Reads a uintvar known to be well formed (validated units).
uint32_t VMReadUintvar(const uint8_t** p);
// Release of an operand (a value popped or replaced); only owned strings need the rule.
inline void VMRelease(WmlsVM* vm, StackElement v) {
    if (VMType(v) == kVMTypeString && !(v.flags & kVMConstStorage)) VMValueRelease(vm, &v);
}
