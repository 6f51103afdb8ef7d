// libFuzzer target: the Chinese database as a loader hands it over, its check, and the Chinese
// module over whatever the check accepts. The first byte's bit 0 reseals the input (its
// checksum set right), so that the fuzzer reaches the tables behind it; the last bytes drive
// the module (modes, keys, pages, spellings, contexts).
#include <cstddef>
#include <cstdint>

#include "kits/t9/t9_cdb.h"
#include "kits/t9/t9_chinese.h"
#include "tests/t9/t9_fuzz_common.h"

namespace {

alignas(8) u8 g_db[1 << 14];
u32 g_size;
alignas(8) u8 g_record[kT9RecordSize];
alignas(8) u8 g_aux[1024];
u16 g_text[64];

u32 loader(T9Record*, void* header) {
    return T9CdbFillHeader(g_db, g_size, header);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_size = t9fuzz::take_input(g_db, sizeof g_db, data, size, 16, false);
    if (!g_size) return 0;
    u8 header[kT9CdbTableList];
    bool accepted = T9CdbFillHeader(g_db, g_size, header) == 0 && T9CdbIsChinese(header) &&
                    T9CdbCheck(header, nullptr) == 0;
    T9ChineseInstall(nullptr);
    T9Record* r = reinterpret_cast<T9Record*>(g_record);
    u32 status = T9CCInitialize(r, g_text, g_aux, 64, 0, t9fuzz::handler, 9, loader);
    if (accepted != (status == 0 && T9CdbIsChinese(g_aux))) abort();
    if (!accepted) return 0;
    for (size_t i = size > 48 ? size - 48 : 1; i < size; i++) {
        u32 b = data[i];
        switch (b >> 5) {
        case 0:
            T9SetChineseMode(b & 1);
            break;
        case 1:
            T9ChineseSetSpelling(b & 31);
            break;
        case 2:
            T9ChineseSetContext(u16(0x4E00 + (b & 31) * 37));
            break;
        default:
            T9ChineseSendSymbol(b % 24 == 23 ? 127 : b % 24);
            break;
        }
        u16 slots[kT9ChineseSlots], units[256];
        u8 strokes[64];
        T9ChineseCandidates(slots);
        u32 n = T9ChineseCandidateCount();
        if (n > kT9ChineseSlots) abort();
        for (u32 s = n; s < kT9ChineseSlots; s++)
            if (slots[s] != kT9ChineseEmptySlot) abort();
        if (T9ChineseSpellings(units, 256) > 256 || T9ChineseStrokes(strokes, 64) > 64) abort();
        if (T9ChineseSpellingIndex() > T9ChineseSpellingCount()) abort();
        T9ChineseHasNextPage();
        T9ChineseHasPrevPage();
    }
    return 0;
}
