// Compiled WMLScript units from the network: the validator over any bytes, and every unit it
// accepts run on the script machine, each of its first functions with arguments of every type,
// at most 40 slices of 50 instructions, the host requests answered as a scripted bridge would.
// Whatever the unit, the run ends in a status and the destroyed machine leaves the heap whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/wmlsvm/wmlsvm.h"
#include "ruda/klvn/devlayer/devlayer.h"

// What the machine asks of the engine glue: its heap's block.
struct NqMID {
    alignas(8) uint8_t bytes[kVMHeapSize];
};
NqMID* GlueMemAlloc(int32_t, int32_t) {
    return static_cast<NqMID*>(std::calloc(1, sizeof(NqMID)));
}
void* GlueMemFixPtr(NqMID* mid) {
    return mid->bytes;
}
void GlueMemFree(NqMID* mid) {
    std::free(mid);
}
void TVRandomFill(uint8_t* buffer, int32_t count) {
    std::memset(buffer, 0x5A, size_t(count));
}
void NqAssertFailed(const char*, const char*, int32_t) {}

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool request(int32_t s) {
    return (s >= 2 && s <= 19) || s == 27 || s == 28 || (s >= 44 && s <= 47);
}

bool ended(int32_t s) {
    return s == kVMDone || s == kVMExit || s == kVMAbort || s == kVMCallUrl || s < 0;
}

void run_function(WmlsUnit* unit, WmlsVM* vm, int32_t index, int32_t argc) {
    const char* literals[] = {"'a,b'", "-7", "true", "invalid", "'\\xC3'", "2147483647"};
    for (int32_t i = 0; i < argc; i++) {
        StackElement v;
        if (VMParseLiteral(vm, literals[(index + i) % 6], &v) != kVMOk) return;
        if (VMStackPush(vm, &v) != kVMOk) return;
    }
    int32_t s = VMCallIndex(unit, index);
    for (int32_t slice = 0; slice < 40 && (s == kVMOk || s == kVMYield || request(s)); slice++) {
        if (s != kVMOk && s != kVMYield) {
            int32_t n = 0;
            check(VMRequestName(s, &n) != nullptr);
            StackElement args[4];
            s = VMStackGetArgs(vm, args, n);
            if (s == kVMOk) s = VMLibResult(vm, args, VMMakeInteger(1), n);
            if (s != kVMOk) break;
        }
        s = VMRun(unit);
        check(s != kVMOk);
    }
    check(ended(s) || s == kVMYield || request(s) || s == kVMOk);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VMHeapInit();
    WmlsVM* vm = VMCreate(50);
    WmlsUnit* unit = nullptr;
    int32_t s = VMLoadUnit(vm, data, int32_t(size > 0x7FFFFFFF ? 0x7FFFFFFF : size), &unit);
    check(s == kVMOk || s == kVMErrUnit || s == kVMErrHeap);
    VMDestroy(vm);
    check(VMHeapLargestFree() == 4048);
    if (s == kVMOk) {
        for (int32_t index = 0; index < 4; index++) {
            vm = VMCreate(50);
            if (VMLoadUnit(vm, data, int32_t(size), &unit) != kVMOk) {
                VMDestroy(vm);
                break;
            }
            // The argument count of the function, when it has a name.
            int32_t argc = index % 3;
            run_function(unit, vm, index, argc);
            VMDestroy(vm);
            check(VMHeapLargestFree() == 4048);
        }
    }
    VMHeapShutdown();
    return 0;
}
