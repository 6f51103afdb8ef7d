// libFuzzer target: user and context databases as read from a file (any bytes), activated and
// then used: words typed, selected (which learns context pairs) and added. The input fills the
// user database from its start and the context database from its end; the rest stays zero.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "tests/t9/t9_fuzz_common.h"

namespace {

alignas(8) u8 g_ldb[4096];
u32 g_ldb_size;
alignas(8) u8 g_udb[kT9UdbSize];
alignas(8) u8 g_cdb[kT9CdbSize];
alignas(8) u8 g_record[kT9RecordSize];
alignas(8) u8 g_aux[1024];
u16 g_text[512];

u32 loader(T9Record*, u32, const u8** buffer, u32*) {
    *buffer = g_ldb;
    return g_ldb_size & 0xFFFF;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* words[] = {"good", "home", "gone", "hood", "the", "a", "in", "hello"};
    if (!g_ldb_size) g_ldb_size = t9fuzz::make_ldb(g_ldb, words, 8);
    memset(g_udb, 0, sizeof g_udb);
    memset(g_cdb, 0, sizeof g_cdb);
    memcpy(g_udb, data, size < sizeof g_udb ? size : sizeof g_udb);
    size_t c = size < sizeof g_cdb ? size : sizeof g_cdb;
    memcpy(g_cdb, data + size - c, c);
    T9Record* r = reinterpret_cast<T9Record*>(g_record);
    if (T9AWInitialize(r, g_text, g_aux, 512, sizeof g_aux, t9fuzz::handler, loader) ||
        T9AWSetLanguage(r, 9, 0, 0) || T9AWUdbActivate(r, g_udb, sizeof g_udb, 2, 9) ||
        T9AWCdbActivate(r, g_cdb, sizeof g_cdb, 9))
        abort();
    static const u16 added[] = {'g', 'o', 'o', 'f', 'y'};
    for (u32 round = 0; round < 3; round++) {
        for (u32 k : {4u, 6u, 6u, 3u})
            T9AWKey(r, k);
        T9AWNextCandidate(r);
        T9AWSelect(r);
        T9AWKey(r, 10);
        T9AWUdbAdd(r, added, 2 + round);
    }
    // What was activated and changed is a database again.
    if (T9AWUdbActivate(r, g_udb, sizeof g_udb, 2, 9)) abort();
    u16 before;
    memcpy(&before, g_udb + 6, 2);
    if (before == 0 && (g_udb[8] || g_udb[9])) abort();
    return 0;
}
