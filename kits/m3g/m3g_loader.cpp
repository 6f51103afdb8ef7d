// The scene file reader: the file identifier, then sections of objects, each section with its
// compression scheme, total and uncompressed lengths and an Adler-32 checksum; zlib sections
// inflate through the inflate service into a buffer of exactly the declared size. An external
// reference stops the reading until the caller hands in its object; the file is then read again
// from the start with the objects handed in so far. A PNG picture loads as one Image2D.
#include "kits/m3g/m3g_loader_internal.h"

namespace {

constexpr u8 kIdentifier[12] = {0xAB, 0x4A, 0x53, 0x52, 0x31, 0x38,
                                0x34, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr u32 kMaxFile = 16u << 20;
constexpr u32 kMaxSection = 16u << 20;
constexpr u32 kMaxObjects = 65535;
constexpr u32 kHeaderType = 0;
constexpr u32 kExternalType = 255;
constexpr u8 kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// parse_file's answer when it stopped at an external reference that has no object yet.
constexpr u32 kWaitExternal = 0x100;

} // namespace

struct M3gLoader : M3gObject {
    u8* data;
    u32 length, capacity;
    bool failed;
    bool waiting; // for the object of the external reference named in pending
    M3gLoadTable table;
    M3gObject* externals[kM3gMaxExternals]; // handed in, in file order; one reference each
    u32 external_count;
    u8 pending[kM3gMaxExternalName];
    u32 pending_length;
};

namespace {

// What one reading of the file knows beyond the objects: the external objects at hand and
// whether the header announced external references.
struct M3gReading {
    M3gLoader* loader;
    u32 externals_used;
    bool announced;
};

} // namespace

int m3g_inflateConsume(void* context, u32 count, const u8* bytes) {
    M3gInflateSink* sink = static_cast<M3gInflateSink*>(context);
    sink->calls++;
    if (count > sink->capacity - sink->length) {
        sink->overflow = true;
        return 0;
    }
    m3g_services()->copy(sink->buffer + sink->length, bytes, count);
    sink->length += count;
    return 1;
}

M3gObject* m3g_loadRef(M3gLoadTable* t, M3gReader& r, u32 class_code) {
    u32 index = r.u32le();
    if (r.bad || index == 0) return nullptr;
    if (index >= t->count || !t->objects[index] || !m3g_isA(t->objects[index], class_code)) {
        r.bad = true;
        return nullptr;
    }
    t->referenced[index] = true;
    return t->objects[index];
}

namespace {

bool table_add(M3gLoadTable* t, M3gObject* o) {
    if (t->count == t->capacity) {
        u32 capacity = t->capacity ? t->capacity * 2 : 64;
        auto** objects = static_cast<M3gObject**>(m3g_allocZero(capacity * sizeof(void*)));
        auto* referenced = static_cast<bool*>(m3g_allocZero(capacity));
        if (!objects || !referenced) {
            m3g_free(objects);
            m3g_free(referenced);
            return false;
        }
        for (u32 i = 0; i < t->count; i++) {
            objects[i] = t->objects[i];
            referenced[i] = t->referenced[i];
        }
        m3g_free(t->objects);
        m3g_free(t->referenced);
        t->objects = objects;
        t->referenced = referenced;
        t->capacity = capacity;
    }
    t->objects[t->count++] = o;
    return true;
}

void table_clear(M3gLoadTable* t) {
    for (u32 i = 0; i < t->count; i++)
        m3g_unref(t->objects[i]);
    m3g_free(t->objects);
    m3g_free(t->referenced);
    *t = M3gLoadTable{};
}

u32 fail(u32 kind) {
    m3g_setError(kind);
    return kind;
}

// The header object: version 1.0, the file's own size.
u32 read_header(M3gReader& r, u32 file_length, M3gReading* reading) {
    u32 major = r.byte(), minor = r.byte();
    reading->announced = r.boolean();
    u32 total = r.u32le();
    r.u32le(); // approximate content size
    r.string();
    if (r.bad || r.p != r.end) return M3G_E_IO_FORMAT;
    if (major != 1 || minor != 0) return M3G_E_IO;
    if (total != file_length) return M3G_E_IO_FORMAT;
    return M3G_OK;
}

// An external reference: a name of 1 to kM3gMaxExternalName bytes ending with the object. Its
// object is the next one handed in; without one the reading stops and keeps the name.
u32 read_external(M3gLoadTable* t, M3gReader& r, M3gReading* reading) {
    const u8* name = r.p;
    r.string();
    u32 length = u32(r.p - name) - 1;
    if (r.bad || r.p != r.end || length == 0 || length > kM3gMaxExternalName || !reading->announced)
        return M3G_E_IO_FORMAT;
    M3gLoader* l = reading->loader;
    if (reading->externals_used == l->external_count) {
        if (l->external_count == kM3gMaxExternals) return M3G_E_IO_FORMAT;
        m3g_services()->copy(l->pending, name, length);
        l->pending_length = length;
        return kWaitExternal;
    }
    M3gObject* o = l->externals[reading->externals_used++];
    if (!table_add(t, o)) return M3G_E_NO_MEMORY;
    m3g_ref(o);
    // An object of another file is never one of this file's roots.
    t->referenced[t->count - 1] = true;
    return M3G_OK;
}

u32 read_objects(M3gLoadTable* t, const u8* at, u32 length, bool first_section, u32 file_length,
                 M3gReading* reading) {
    M3gReader section{at, at + length, false};
    bool first = true;
    while (section.p != section.end) {
        u32 type = section.byte();
        u32 size = section.u32le();
        if (section.bad || size > u32(section.end - section.p)) return M3G_E_IO_FORMAT;
        M3gReader r{section.p, section.p + size, false};
        section.p += size;
        // The header is the first section's one object, and the first section holds nothing else.
        if (first_section != (type == kHeaderType) || (first_section && !first))
            return M3G_E_IO_FORMAT;
        first = false;
        if (t->count > kMaxObjects) return M3G_E_IO_FORMAT;
        if (type == kExternalType) {
            u32 e = read_external(t, r, reading);
            if (e) return e;
            continue;
        }
        if (type == kHeaderType) {
            u32 e = read_header(r, file_length, reading);
            if (e) return e;
            if (!table_add(t, nullptr)) return M3G_E_NO_MEMORY;
            continue;
        }
        m3g_clearError();
        M3gObject* o = m3g_parseObject(t, type, r);
        if (!o) return r.bad ? M3G_E_IO_FORMAT : M3G_E_NO_MEMORY;
        if (r.p != r.end) {
            m3g_unref(o);
            return M3G_E_IO_FORMAT;
        }
        if (!table_add(t, o)) {
            m3g_unref(o);
            return M3G_E_NO_MEMORY;
        }
    }
    if (first_section && first) return M3G_E_IO_FORMAT;
    return M3G_OK;
}

u32 inflate_section(const u8* in, u32 in_length, u8* out, u32 out_length) {
    const M3gServices* s = m3g_services();
    M3gInflateSink sink{out, out_length, 0, 0, false};
    void* stream = nullptr;
    if (!s->inflate_create(kM3gInflateTag, &sink, out_length, &stream)) {
        s->inflate_close(&stream);
        return M3G_E_NO_MEMORY;
    }
    bool written = s->inflate_write(in, in_length, stream);
    bool closed = s->inflate_close(&stream);
    if (!written || !closed || sink.overflow || sink.length != out_length) return M3G_E_IO_INFLATE;
    return M3G_OK;
}

u32 parse_file(M3gLoadTable* t, const u8* data, u32 length, M3gReading* reading) {
    if (length < sizeof kIdentifier) return M3G_E_IO;
    for (u32 i = 0; i < sizeof kIdentifier; i++)
        if (data[i] != kIdentifier[i]) return M3G_E_IO;
    if (!table_add(t, nullptr)) return M3G_E_NO_MEMORY; // index 0: null
    u32 at = sizeof kIdentifier;
    bool first = true;
    while (at < length) {
        M3gReader r{data + at, data + length, false};
        u32 scheme = r.byte();
        u32 total = r.u32le();
        u32 uncompressed = r.u32le();
        if (r.bad || total < 13 || total > length - at) return M3G_E_IO_FORMAT;
        const u8* section = data + at;
        u32 stored;
        __builtin_memcpy(&stored, section + total - 4, 4);
        u32 sum = m3g_services()->adler32(1, section, total - 4);
        if (sum != stored) return M3G_E_IO_CHECKSUM;
        const u8* body = section + 9;
        u32 body_length = total - 13;
        if (scheme > 1 || (first && scheme != 0) || uncompressed > kMaxSection)
            return M3G_E_IO_FORMAT;
        u32 e;
        if (scheme == 0) {
            if (uncompressed != body_length) return M3G_E_IO_FORMAT;
            e = read_objects(t, body, body_length, first, length, reading);
        } else {
            u8* plain = static_cast<u8*>(m3g_alloc(uncompressed ? uncompressed : 1));
            if (!plain) return M3G_E_NO_MEMORY;
            e = inflate_section(body, body_length, plain, uncompressed);
            if (!e) e = read_objects(t, plain, uncompressed, first, length, reading);
            m3g_free(plain);
        }
        if (e) return e;
        first = false;
        at += total;
    }
    if (first) return M3G_E_IO_FORMAT;
    return M3G_OK;
}

bool starts_with(const u8* data, u32 length, const u8* prefix, u32 prefix_length) {
    for (u32 i = 0; i < length && i < prefix_length; i++)
        if (data[i] != prefix[i]) return false;
    return true;
}

// A PNG picture as the one object of the loading: grey, grey and alpha, RGB or RGBA.
u32 parse_png(M3gLoadTable* t, const u8* data, u32 length) {
    const M3gServices* s = m3g_services();
    M3gPicture picture{};
    if (!s->decode_png || !s->decode_png(data, length, &picture)) return M3G_E_IO;
    constexpr u32 kFormats[5] = {0, M3G_LUMINANCE, M3G_LUMINANCE_ALPHA, M3G_RGB, M3G_RGBA};
    u32 e = M3G_OK;
    M3gImage2D* image = nullptr;
    if (picture.channels < 1 || picture.channels > 4) {
        e = M3G_E_IO;
    } else {
        image = m3g_imageCreate(kFormats[picture.channels], picture.width, picture.height, false);
        if (!image) e = m3g_lastError() == M3G_E_NO_MEMORY ? M3G_E_NO_MEMORY : M3G_E_IO;
    }
    if (image) {
        const u8* p = picture.pixels;
        for (u32 y = 0; y < picture.height; y++)
            for (u32 x = 0; x < picture.width; x++, p += picture.channels)
                m3g_imageSetPixel(image, x, y, p);
        if (!table_add(t, nullptr) || !table_add(t, nullptr) || !table_add(t, image)) {
            m3g_unref(image);
            e = M3G_E_NO_MEMORY;
        }
    }
    s->release(picture.pixels);
    return e;
}

} // namespace

M3gLoader* m3g_loaderCreate() {
    return static_cast<M3gLoader*>(m3g_newObject(M3G_LOADER, sizeof(M3gLoader)));
}

void m3g_loaderRelease(M3gObject* o) {
    M3gLoader* l = static_cast<M3gLoader*>(o);
    table_clear(&l->table);
    m3g_free(l->data);
    l->data = nullptr;
    for (u32 i = 0; i < l->external_count; i++)
        m3g_unref(l->externals[i]);
    l->external_count = 0;
}

bool m3g_loaderReserve(M3gLoader* l, u32 bytes) {
    if (bytes > kMaxFile) {
        m3g_setError(M3G_E_IO_FORMAT);
        return false;
    }
    if (bytes <= l->capacity) return true;
    u8* grown = static_cast<u8*>(m3g_alloc(bytes));
    if (!grown) return false;
    if (l->length) m3g_services()->copy(grown, l->data, l->length);
    m3g_free(l->data);
    l->data = grown;
    l->capacity = bytes;
    return true;
}

bool m3g_loaderFailed(const M3gLoader* l) {
    return l->failed;
}

u32 m3g_loaderLength(const M3gLoader* l) {
    return l->length;
}

bool m3g_loaderFeed(M3gLoader* l, const u8* bytes, u32 length) {
    if (!l || (!bytes && length)) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    if (l->failed || length > kMaxFile - l->length) {
        l->failed = true;
        m3g_setError(M3G_E_IO_FORMAT);
        return false;
    }
    if (l->length + length > l->capacity) {
        u32 capacity = l->capacity ? l->capacity : 4096;
        while (capacity < l->length + length)
            capacity *= 2;
        u8* grown = static_cast<u8*>(m3g_alloc(capacity));
        if (!grown) return false;
        if (l->length) m3g_services()->copy(grown, l->data, l->length);
        m3g_free(l->data);
        l->data = grown;
        l->capacity = capacity;
    }
    if (length) m3g_services()->copy(l->data + l->length, bytes, length);
    l->length += length;
    // The identifier is known early, so a stream of something else stops at once.
    if (!starts_with(l->data, l->length, kIdentifier, sizeof kIdentifier) &&
        !starts_with(l->data, l->length, kPngSignature, sizeof kPngSignature)) {
        l->failed = true;
        m3g_setError(M3G_E_IO);
        return false;
    }
    return true;
}

bool m3g_loaderFinish(M3gLoader* l) {
    if (!l) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    table_clear(&l->table);
    l->waiting = false;
    M3gReading reading{l, 0, false};
    u32 e;
    if (l->failed)
        e = M3G_E_IO;
    else if (l->length >= sizeof kPngSignature &&
             starts_with(l->data, l->length, kPngSignature, sizeof kPngSignature))
        e = parse_png(&l->table, l->data, l->length);
    else
        e = parse_file(&l->table, l->data, l->length, &reading);
    if (e == kWaitExternal) {
        table_clear(&l->table);
        l->waiting = true;
        return true;
    }
    if (e) {
        table_clear(&l->table);
        l->failed = true;
        fail(e);
        return false;
    }
    return true;
}

u32 m3g_loaderObjectCount(const M3gLoader* l) {
    u32 n = 0;
    for (u32 i = 0; i < l->table.count; i++)
        n += l->table.objects[i] != nullptr;
    return n;
}

M3gObject* m3g_loaderObject(const M3gLoader* l, u32 index) {
    for (u32 i = 0; i < l->table.count; i++) {
        if (!l->table.objects[i]) continue;
        if (index-- == 0) return l->table.objects[i];
    }
    m3g_setError(M3G_E_INDEX);
    return nullptr;
}

u32 m3g_loaderRootCount(const M3gLoader* l) {
    u32 n = 0;
    for (u32 i = 0; i < l->table.count; i++)
        n += l->table.objects[i] && !l->table.referenced[i];
    return n;
}

M3gObject* m3g_loaderRoot(const M3gLoader* l, u32 index) {
    for (u32 i = 0; i < l->table.count; i++) {
        if (!l->table.objects[i] || l->table.referenced[i]) continue;
        if (index-- == 0) return l->table.objects[i];
    }
    m3g_setError(M3G_E_INDEX);
    return nullptr;
}

bool m3g_loaderWaiting(const M3gLoader* l) {
    return l->waiting;
}

u32 m3g_loaderExternalName(const M3gLoader* l, u8* out, u32 capacity) {
    if (!l->waiting) return 0;
    u32 n = capacity < l->pending_length ? capacity : l->pending_length;
    if (out && n) m3g_services()->copy(out, l->pending, n);
    return l->pending_length;
}

bool m3g_loaderSetExternal(M3gLoader* l, M3gObject* object) {
    if (!l) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    if (!l->waiting) {
        m3g_setError(M3G_E_STATE);
        return false;
    }
    if (object && !m3g_isA(object, M3G_OBJECT3D_BASE)) {
        m3g_setError(M3G_E_ARGUMENT);
        return false;
    }
    l->waiting = false;
    if (!object) {
        l->failed = true;
        m3g_setError(M3G_E_IO_EXTERNAL);
        return false;
    }
    m3g_ref(object);
    l->externals[l->external_count++] = object;
    return true;
}

M3gLoader* m3g_loadFile(const u8* bytes, u32 length) {
    M3gLoader* l = m3g_loaderCreate();
    if (!l) return nullptr;
    if (!m3g_loaderFeed(l, bytes, length) || !m3g_loaderFinish(l) ||
        (m3g_loaderWaiting(l) && !m3g_loaderSetExternal(l, nullptr))) {
        u32 e = m3g_lastError();
        m3g_unref(l);
        m3g_setError(e);
        return nullptr;
    }
    return l;
}

M3gObject* m3g_loaderAsObject(M3gLoader* l) {
    return l;
}
