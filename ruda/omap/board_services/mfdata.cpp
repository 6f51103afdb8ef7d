// The manufacturing-data record "mfdata": a text of at most 127 characters in the NV store.
#include <cstring>

#include "ruda/omap/board_services/board_services.h"
#include "ruda/port/nv/nv_cfg.h"

namespace {

// The request: the NV record's header and name, then the 128-byte text.
struct MfRecord {
    alignas(4) u8 bytes[MFDATA_RECORD];
    NvItem* item() { return reinterpret_cast<NvItem*>(bytes); }
    u8* text() { return bytes + MFDATA_RECORD - MFDATA_TEXT; }
};
static_assert(sizeof(NvItem) == MFDATA_RECORD - MFDATA_TEXT);

void request(MfRecord* r) {
    memset(r, 0, sizeof *r);
    r->item()->length = MFDATA_RECORD;
    strcpy(r->item()->key, "mfdata");
}

u32 min_u32(u32 a, u32 b) {
    return a < b ? a : b;
}

} // namespace

u32 mfdata_read(char* buffer, u32 size) {
    MfRecord r;
    request(&r);
    if (!nv_read_hook(r.item())) return 0;
    u32 limit = min_u32(size, MFDATA_TEXT);
    if (limit == 0) return 1;
    u32 n = u32(strnlen(reinterpret_cast<const char*>(r.text()), limit - 1));
    memcpy(buffer, r.text(), n);
    buffer[n] = 0;
    return 1;
}

u32 mfdata_write(const char* text, u32 length) {
    u32 n = u32(strnlen(text, min_u32(length, MFDATA_TEXT - 1)));
    MfRecord r;
    request(&r);
    // Unchanged only when the stored text is exactly the new one: a shorter new text that the
    // stored one merely starts with must still be written.
    if (nv_read_hook(r.item()) && memcmp(r.text(), text, n) == 0 && r.text()[n] == 0) return 0;
    request(&r);
    memcpy(r.text(), text, n);
    return nv_write_hook(r.item()) ? 1 : 0;
}
