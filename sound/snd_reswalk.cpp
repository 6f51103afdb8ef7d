// The walk over the entry chain of one "IREZ" file: at most N entries, each naming the offset of
// the next. Offsets must move forward inside the file and names and data must lie inside it;
// anything else ends the walk as "not found".
#include <cstring>

#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace {

constexpr u32 kEnd = 0xFFFFFFFFu;

struct Walk {
    SndResFile* f;
    u32 offset; // of the current entry
    s32 left;   // entries still to visit
};

bool read32(SndResFile* f, u32* v) {
    u8 b[4];
    if (snd_resRead(f, b, 4) != 0) return false;
    *v = snd_get32be(b);
    return true;
}

bool start(Walk* w, SndResFile* f) {
    u8 h[12];
    if (!snd_resValid(f) || snd_resSeek(f, 0) != 0 || snd_resRead(f, h, 12) != 0) return false;
    if (memcmp(h, "IREZ", 4) != 0) return false;
    w->f = f;
    w->offset = 12;
    w->left = s32(snd_get32be(h + 8));
    return w->left > 0;
}

// Reads the next entry's link and type; false at the end of the chain.
bool next_entry(Walk* w, u32* next, u32* type) {
    if (w->left-- <= 0) return false;
    if (snd_resSeek(w->f, w->offset) != 0 || !read32(w->f, next) || *next == kEnd) return false;
    return read32(w->f, type);
}

bool advance(Walk* w, u32 next) {
    if (next <= w->offset || next > w->f->size) return false;
    w->offset = next;
    return true;
}

// The name, data length and data of the entry whose id was just read.
void* read_body(SndResFile* f, u8* name, u32* length, u32 how) {
    u8 pascal[256];
    if (snd_resRead(f, pascal, 1) != 0 || snd_resRead(f, pascal + 1, pascal[0]) != 0)
        return nullptr;
    u32 d;
    if (!read32(f, &d)) return nullptr;
    s32 at = snd_resTell(f);
    // The data must lie inside the file (the position of a disk file is not known: its reads
    // fail at the end instead).
    if (d > f->size) return nullptr;
    if (at >= 0 && d > f->size - u32(at)) return nullptr;
    if (name) memcpy(name, pascal, 256);
    if (length) *length = d;
    if (how == SND_RES_NAME) return f;
    if (how == SND_RES_POINT && f->image && !f->copy_out && d > 0 && at >= 0)
        return f->image + at;
    void* data = snd_alloc(d ? d : 1);
    if (!data) return nullptr;
    if (d && snd_resRead(f, data, d) != 0) {
        snd_free(data);
        return nullptr;
    }
    return data;
}

} // namespace

void* snd_resFind(SndResFile* f, u32 type, s32 id, u8* name, u32* length, u32 how) {
    Walk w;
    if (!start(&w, f)) return nullptr;
    u32 next, t, entry_id;
    while (next_entry(&w, &next, &t)) {
        if (t == type) {
            if (!read32(f, &entry_id)) return nullptr;
            if (s32(entry_id) == id) return read_body(f, name, length, how);
        }
        if (!advance(&w, next)) return nullptr;
    }
    return nullptr;
}

void* snd_resFindIndexed(SndResFile* f, u32 type, u32 index, s32* id, u8* name, u32* length) {
    Walk w;
    if (!start(&w, f)) return nullptr;
    u32 next, t, entry_id, seen = 0;
    while (next_entry(&w, &next, &t)) {
        if (t == type && seen++ == index) {
            if (!read32(f, &entry_id)) return nullptr;
            void* data = read_body(f, name, length, SND_RES_COPY);
            if (data && id) *id = s32(entry_id);
            return data;
        }
        if (!advance(&w, next)) return nullptr;
    }
    return nullptr;
}
