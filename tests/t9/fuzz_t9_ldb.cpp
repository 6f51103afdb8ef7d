// libFuzzer target: the language database check and the layer over whatever it accepts. The
// first byte's bit 0 reseals the input (its size and checksum set right), so that the fuzzer
// reaches the structure behind the checksum; the last bytes are keys typed on it.
#include <cstddef>
#include <cstdint>

#include "tests/t9/t9_fuzz_common.h"

namespace {

alignas(8) u8 g_db[1 << 16];
u32 g_size;
alignas(8) u8 g_record[kT9RecordSize];
alignas(8) u8 g_aux[1024];
u16 g_text[256];

// As the natives' loader does, the whole database is checked before the layer gets it.
u32 loader(T9Record*, u32, const u8** buffer, u32*) {
    if (T9LdbCheck(g_db, g_size, nullptr)) return 0;
    *buffer = g_db;
    return g_size & 0xFFFF;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_size = t9fuzz::take_input(g_db, sizeof g_db, data, size, 32, true);
    if (!g_size) return 0;
    T9Ldb view = {};
    u32 checked = T9LdbCheck(g_db, g_size, &view);
    T9Record* r = reinterpret_cast<T9Record*>(g_record);
    if (T9AWInitialize(r, g_text, g_aux, 256, sizeof g_aux, t9fuzz::handler, loader)) abort();
    u32 status = T9AWSetLanguage(r, view.language, 0, 0);
    if ((status == 0) != (checked == 0 && view.language == (view.language & 0xFF))) abort();
    if (status) return 0;
    for (size_t i = size > 24 ? size - 24 : 1; i < size; i++) {
        u32 k = data[i] % 14;
        if (k == 13)
            T9AWNextCandidate(r);
        else if (k == 0)
            T9AWSelect(r);
        else
            T9AWKey(r, k);
        if (t9_u16(r, kT9OffLength) > 256 || t9_u16(r, kT9OffCursor) > t9_u16(r, kT9OffLength))
            abort();
    }
    return 0;
}
