// The engine's services over the kernel heap and zlib.
#include "nlib/swerve2/swerveglue.h"

#include <zlib.h>

#include "ruda/port/mem/heap.h"
#include "ruda/sysmgr/zlib_heap.h"

namespace {

void* error_context;

void* get_error_context() {
    return error_context;
}

void set_error_context(void* context) {
    error_context = context;
}

s32 abs_value(s32 v) {
    return v < 0 ? -v : v;
}

void* allocate(u32 bytes) {
    void* p = emalloc(bytes);
    return is_error_ptr(p) ? nullptr : p;
}

void release(void* p) {
    efree(p);
}

void* fill(void* block, int value, u32 count) {
    u8* p = static_cast<u8*>(block);
    for (u32 i = 0; i < count; i++)
        p[i] = u8(value);
    return block;
}

void* copy(void* destination, const void* source, u32 count) {
    u8* d = static_cast<u8*>(destination);
    const u8* s = static_cast<const u8*>(source);
    if (d < s || d >= s + count) {
        for (u32 i = 0; i < count; i++)
            d[i] = s[i];
    } else {
        for (u32 i = count; i > 0; i--)
            d[i - 1] = s[i - 1];
    }
    return destination;
}

SwerveInflateStream* valid(void* handle) {
    SwerveInflateStream* s = static_cast<SwerveInflateStream*>(handle);
    return s && s->tag == kM3gInflateTag ? s : nullptr;
}

const M3gServices table = {
    swerveglue_time,
    get_error_context,
    set_error_context,
    abs_value,
    allocate,
    release,
    fill,
    copy,
    swerveglue_assert,
    swerveglue_adler32,
    swerveglue_inflateCreate,
    swerveglue_inflateWrite,
    swerveglue_inflateClose,
    swerveglue_decodePng,
};

} // namespace

const M3gServices* swerveglue_services() {
    return &table;
}

u32 swerveglue_adler32(u32 adler, const u8* data, u32 length) {
    return u32(adler32(adler, data, length));
}

bool swerveglue_inflateCreate(u32 tag, void* context, u32 limit, void** handle) {
    *handle = nullptr;
    if (tag != kM3gInflateTag) return false;
    SwerveInflateStream* s = static_cast<SwerveInflateStream*>(allocate(sizeof *s));
    if (!s) return false;
    *handle = s;
    s->tag = tag;
    s->context = context;
    s->limit = limit;
    s->produced = 0;
    fill(s->buffer, 0, sizeof s->buffer);
    z_stream* z = static_cast<z_stream*>(allocate(sizeof(z_stream)));
    s->zstream = z;
    if (!z) return false;
    fill(z, 0, sizeof *z);
    z->next_in = Z_NULL;
    z->avail_in = 0;
    // Libraries allocate from the kernel heap, so no host lock is held across a thread switch.
    zlib_heap_attach(z);
    if (inflateInit(z) != Z_OK) {
        release(z);
        s->zstream = nullptr;
        return false;
    }
    return true;
}

bool swerveglue_inflateWrite(const u8* input, u32 length, void* handle) {
    SwerveInflateStream* s = valid(handle);
    if (!s || !s->zstream) return false;
    z_stream* z = static_cast<z_stream*>(s->zstream);
    z->next_in = const_cast<u8*>(input);
    z->avail_in = length;
    int rc;
    u32 produced;
    bool refused = false;
    do {
        z->next_out = s->buffer;
        z->avail_out = kSwerveInflateBuffer;
        rc = inflate(z, Z_SYNC_FLUSH);
        produced = kSwerveInflateBuffer - z->avail_out;
        if (produced) {
            if (produced > s->limit - s->produced) {
                refused = true; // more than the caller asked for
            } else {
                s->produced += produced;
                refused = m3g_inflateConsume(s->context, produced, s->buffer) == 0;
            }
        }
    } while (rc == Z_OK && !refused && produced == kSwerveInflateBuffer);
    z->next_in = Z_NULL;
    z->avail_in = 0;
    if (refused) return false;
    return rc == Z_OK || rc == Z_STREAM_END || (rc == Z_BUF_ERROR && produced == 0);
}

bool swerveglue_inflateClose(void** handle) {
    SwerveInflateStream* s = valid(*handle);
    bool ok = false;
    if (s) {
        if (s->zstream) {
            ok = inflateEnd(static_cast<z_stream*>(s->zstream)) == Z_OK;
            release(s->zstream);
        }
        s->tag = 0;
        release(s);
    }
    *handle = nullptr;
    return ok;
}
