// Fuzz target for the debugger agent's EventRequest Set decoder: the header and then modifiers
// read as the command reads them, until the count is done or a modifier is refused. No read goes
// past the data, a refused modifier leaves nothing allocated, and a pattern is the bytes that
// stood in the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "jvm/jdwp/eventparse.h"

u32 jdwp_failAllocations;
static int g_live;
void* jdwp_alloc(u32 n) {
    g_live++;
    return malloc(n ? n : 1);
}
void jdwp_free(void* p) {
    if (p) g_live--;
    free(p);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    u8* block = static_cast<u8*>(malloc(size ? size : 1));
    memcpy(block, data, size);
    InStream in;
    instream_init(&in, block, u32(size));
    instream_readByte(&in);
    instream_readByte(&in);
    s32 count = instream_readInt(&in);
    for (s32 i = 0; i < count && !in.error; i++) {
        u32 before = in.position;
        RawModifier m;
        u32 e = eventRequest_readModifier(&in, &m);
        if (in.position > in.length) abort();
        if (e) {
            if (m.pattern) abort();
            if (e != 103 && e != 110) abort();
            break;
        }
        if (m.kind < 1 || m.kind > 11) abort();
        if (m.kind == 5 || m.kind == 6) {
            if (!m.pattern) abort();
            u32 n = u32(strlen(m.pattern));
            if (memcmp(m.pattern, block + before + 5, n)) abort();
            jdwp_free(m.pattern);
        } else if (m.pattern) {
            abort();
        }
    }
    if (g_live) abort();
    free(block);
    return 0;
}
