// Compiler stacks in one memory handle each, in steps of 100 entries; growth asks at a
// severity that returns failure, so a stack that cannot grow reports instead of aborting.
#include "browser/engine/framework/compiler/comp_stk.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr int32_t kSeverity = 2;
constexpr int32_t kEntry = int32_t(sizeof(CompToken));

CompToken* entries(const CompStack* s) {
    return static_cast<CompToken*>(NqMidGetPtr(s->mid));
}

} // namespace

void CompStackInit(CompStack* s) {
    s->mid = nullptr;
    s->count = 0;
}

bool CompStackPush(CompStack* s, const CompToken& entry) {
    if (!NQ_CHECK(entry.type != COMPILER_EMPTY)) return false;
    if (!s->mid) {
        s->mid = NqMidAlloc(kCompStackStep * kEntry, kSeverity);
        if (!s->mid) return false;
    } else if (s->count > 0 && s->count % kCompStackStep == 0) {
        if (int64_t(s->count + kCompStackStep) * kEntry > 0x7FFFFFFF) return false;
        if (!NqMidResizeEx(s->mid, (s->count + kCompStackStep) * kEntry, kSeverity)) return false;
    }
    entries(s)[s->count++] = entry;
    return true;
}

bool CompStackPop(CompStack* s, CompToken* entry) {
    if (s->count == 0) return false;
    *entry = entries(s)[--s->count];
    if (s->count > 0 && s->count % kCompStackStep == 0)
        NqMidResizeEx(s->mid, s->count * kEntry, kSeverity); // shrinking cannot fail
    return true;
}

CompToken CompStackGet(const CompStack* s, int32_t i) {
    if (!NQ_CHECK(i >= 0 && i < s->count)) return CompToken{COMPILER_EMPTY, 0, -1};
    return entries(s)[i];
}

int32_t CompStackCount(const CompStack* s) {
    return s->mid ? s->count : 0;
}

CompToken* CompStackLock(CompStack* s) {
    return s->mid ? static_cast<CompToken*>(NqMidLock(s->mid)) : nullptr;
}

void CompStackUnlock(CompStack* s) {
    if (s->mid) NqMidUnlock(s->mid);
}

void CompStackClear(CompStack* s) {
    CompToken t;
    while (CompStackPop(s, &t)) {
    }
}

void CompStackFree(CompStack* s) {
    CompStackClear(s);
    NqMidUnref(s->mid);
    s->mid = nullptr;
}

int32_t CompStackCapacity(const CompStack* s) {
    return s->mid ? NqMidGetSize(s->mid) / kEntry : 0;
}
