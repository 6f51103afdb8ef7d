// What the data-flow pass's two files share: verify_flow.cpp runs each instruction on its state,
// verify_merge.cpp merges the result into the instruction's successors.
#pragma once

#include "jvm/runtime/verify/verify_context.h"

namespace verify {

enum MergeKind {
    kNormal,
    kHandler,
    kFromJsr, // from a jsr or a ret in a handler merge: made objects become bogus
    kFromRet,
};

Type* regs_of(const State& s);
Mask* masks_of(const State& s);
u32* bitmap_of(const Mask& m);
// Made objects (item 10) become bogus in a copy of the state.
void drop_new_objects(Context* x, State* s);
void merge_into(Context* x, u32 from, u32 to, State in, MergeKind kind);

} // namespace verify
