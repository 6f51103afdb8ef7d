// The wire form of an EventRequest Set: its header and each modifier's fields as they stand in
// the data, before any ID is checked. Needs nothing of the VM (the fuzz target runs it alone).
#pragma once

#include "jvm/jdwp/instream.h"

struct RawModifier {
    u8 kind;
    u32 id[3];     // thread, class, object, method, field by the kind
    u8 type_tag;   // LocationOnly
    s64 index;     // LocationOnly
    s32 value[2];  // Count, Conditional; Step size and depth
    u8 flag[2];    // ExceptionOnly caught, uncaught
    char* pattern; // ClassMatch, ClassExclude (the caller frees it)
};

// Reads one modifier; 0, or ILLEGAL_ARGUMENT (103) for an unknown kind or data that ends
// before the modifier does (a pattern longer than the data among them). Nothing is left
// allocated on an error.
u32 eventRequest_readModifier(InStream* in, RawModifier* m);
