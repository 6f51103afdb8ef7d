// The glyph caches of the sizes: a monochrome and a grey list per size, most recently used first,
// cut back when they grow too long. The cache lock of a size is taken before ft_lock.
#include <cstring>

#include "native/com/veltra/grl/freetype/ft_glyphs.h"
#include "native/com/veltra/grl/freetype/ft_shared.h"
#include "native/stub_preamble.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"

namespace {

u32* fields(u32 size_ref) {
    return native_fields(native_object(size_ref));
}

FT_Size size_of(const u32* f) {
    return word_ptr<FT_SizeRec_>(f[kSizeHandle]);
}

volatile LockWord* lock_of(const u32* f) {
    return word_ptr<volatile LockWord>(f[kSizeLock]);
}

GlyphRecord* next_of(const GlyphRecord* g) {
    return word_ptr<GlyphRecord>(g->next);
}

// The first size of the chain that has the glyph, else null.
u32 serving_size(u32 size_ref, u32 code) {
    for (u32 s = size_ref; s; s = fields(s)[kFallback]) {
        const u32* f = fields(s);
        if (f[kSizeHandle] && ftsize_has_glyph(f, code)) return s;
        if (vm_exceptionPending()) return 0;
    }
    return 0;
}

// Looks code up in the list; a hit moves to the head. Called under the cache lock.
GlyphRecord* find(u32* f, SizeWord head, u32 code) {
    GlyphRecord* prev = nullptr;
    for (GlyphRecord* g = word_ptr<GlyphRecord>(f[head]); g; prev = g, g = next_of(g)) {
        if (g->code != code) continue;
        if (prev) {
            prev->next = g->next;
            g->next = f[head];
            f[head] = ptr_word(g);
        }
        return g;
    }
    return nullptr;
}

// A record of the loaded glyph, or null when the heap is exhausted.
GlyphRecord* record_of(FT_GlyphSlot slot, u32 code) {
    const FT_Bitmap& b = slot->bitmap;
    u32 pitch = u32(b.pitch < 0 ? -b.pitch : b.pitch);
    u32 bytes = pitch * b.rows;
    auto* g = static_cast<GlyphRecord*>(emallocz(sizeof(GlyphRecord) + bytes));
    if (is_error_ptr(g)) return nullptr;
    g->code = code;
    g->pixel_mode = b.pixel_mode;
    g->left = s16(slot->bitmap_left);
    g->top = s16(slot->bitmap_top);
    g->width = u16(b.width);
    g->rows = u16(b.rows);
    g->pitch = u16(pitch);
    g->advance_x = s16((slot->advance.x + 32) / 64);
    g->advance_y = s16((slot->advance.y + 32) / 64);
    g->valid = 1;
    if (bytes && b.buffer) memcpy(g + 1, b.buffer, bytes);
    return g;
}

// Puts the record at the head; a list past the limit keeps its first records only.
void insert(u32* f, SizeWord head, SizeWord count, GlyphRecord* g) {
    g->next = f[head];
    f[head] = ptr_word(g);
    if (++f[count] <= kCacheLimit) return;
    GlyphRecord* last = g;
    for (u32 i = 1; i < kCacheKeep && last; i++)
        last = next_of(last);
    GlyphRecord* rest = last ? next_of(last) : nullptr;
    if (last) last->next = 0;
    while (rest) {
        GlyphRecord* n = next_of(rest);
        efree(rest);
        rest = n;
    }
    f[count] = kCacheKeep;
}

void free_list(u32* f, SizeWord head) {
    GlyphRecord* g = word_ptr<GlyphRecord>(f[head]);
    f[head] = 0;
    while (g) {
        GlyphRecord* n = next_of(g);
        efree(g);
        g = n;
    }
}

} // namespace

bool ftsize_has_glyph(const u32* f, u32 code) {
    FT_Size size = size_of(f);
    if (ftface_has_punctuation(size->face, code)) return true;
    volatile LockWord* lock = lock_of(f);
    lock_acquire(lock);
    if (ftface_is_icon_char(code)) code = ftface_icon_code(code);
    if (FT_Activate_Size(size) != 0) {
        lock_release(lock);
        ft_internal_error("Error Returned from FreeType");
        return false;
    }
    FT_UInt index = FT_Get_Char_Index(size->face, code);
    lock_release(lock);
    return index != 0;
}

GlyphRecord* ftsize_mono_glyph(u32 size_ref, u32 code) {
    if (!size_ref) return nullptr;
    // A size object the font natives never made serves the built-in bitmap font.
    if (!fields(size_ref)[kSizeHandle]) return grl_bitmap_font_glyph(code, false);
    u32 s = serving_size(size_ref, code);
    if (vm_exceptionPending()) return nullptr;
    if (!s) s = size_ref;
    u32* f = fields(s);
    auto* cache = reinterpret_cast<volatile LockWord*>(&f[kCacheLock]);
    lock_acquire(cache);
    if (GlyphRecord* g = find(f, kMonoHead, code)) {
        lock_release(cache);
        return g;
    }
    volatile LockWord* lock = lock_of(f);
    lock_acquire(lock);
    FT_Size size = size_of(f);
    if (FT_Activate_Size(size) != 0) {
        lock_release(lock);
        lock_release(cache);
        ft_internal_error("Error Returned from FreeType");
        return nullptr;
    }
    FT_GlyphSlot slot = nullptr;
    GlyphRecord* g = ftface_load_glyph(size->face, code, &slot) ? record_of(slot, code) : nullptr;
    if (g) insert(f, kMonoHead, kMonoCount, g);
    lock_release(lock);
    lock_release(cache);
    return g;
}

GlyphRecord* ftsize_gray_glyph(u32 size_ref, u32 code) {
    if (!size_ref) return nullptr;
    if (!fields(size_ref)[kSizeHandle]) return grl_bitmap_font_glyph(code, true);
    u32 s = serving_size(size_ref, code);
    if (vm_exceptionPending()) return nullptr;
    if (!s || FT_HAS_FIXED_SIZES(size_of(fields(s))->face))
        return ftsize_mono_glyph(size_ref, code);
    u32* f = fields(s);
    auto* cache = reinterpret_cast<volatile LockWord*>(&f[kCacheLock]);
    lock_acquire(cache);
    if (GlyphRecord* g = find(f, kGreyHead, code)) {
        lock_release(cache);
        return g;
    }
    volatile LockWord* lock = lock_of(f);
    lock_acquire(lock);
    FT_Size size = size_of(f);
    if (FT_Activate_Size(size) != 0 || FT_Load_Char(size->face, code, FT_LOAD_RENDER) != 0) {
        lock_release(lock);
        lock_release(cache);
        ft_internal_error("Error Returned from FreeType");
        return nullptr;
    }
    GlyphRecord* g = record_of(size->face->glyph, code);
    lock_release(lock);
    if (g) insert(f, kGreyHead, kGreyCount, g);
    lock_release(cache);
    return g;
}

s32 ftsize_chars_width(u32 size_ref, const u16* chars, s32 length, s32 start, s32 end) {
    s32 from = start > 0 ? start : 0, to = end < length ? end : length, width = 0;
    for (s32 i = from; i < to; i++) {
        GlyphRecord* g = ftsize_mono_glyph(size_ref, chars[i]);
        if (vm_exceptionPending()) return 0;
        if (g) width += g->advance_x;
    }
    return width;
}

void ftsize_free_caches(u32 size_ref) {
    u32* f = fields(size_ref);
    auto* cache = reinterpret_cast<volatile LockWord*>(&f[kCacheLock]);
    lock_acquire(cache);
    free_list(f, kMonoHead);
    free_list(f, kGreyHead);
    lock_release(cache);
}
