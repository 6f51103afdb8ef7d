// The class archive repository: archive lists, indexes by path digest, and member reads. Every
// offset and length taken from an archive is checked against the archive's size (and every
// central-directory record against the directory) before it is used.
#include "jvm/veltra/vrep.h"

#include <zlib.h>

#include <cstring>

#include "ruda/lib/le.h"
#include "ruda/port/board/md5_digest.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/zlib_heap.h"

s32 vrep_scanVolumes(); // vrep_classpath.cpp

namespace {

constexpr u32 kEndSig = 0x06054b50u, kDirSig = 0x02014b50u, kLocalSig = 0x04034b50u;
constexpr u32 kEndSize = 22, kDirSize = 46, kLocalSize = 30, kEndWindow = 65535;
constexpr u32 kPackedHeader = 12;

struct ArchiveList {
    LockWord lock;
    VrepArchive* head;
};

// The boot class path reads the system volume's archives (flash_list); the archives of the
// user-writable volumes are kept apart (extension_list) and read only for class loaders.
ArchiveList flash_list, fat_list, extension_list;
VrepArchive* builtin;
LockWord setup_lock;
bool classpath_built;
s32 classpath_status = -1;

LockWord inflate_lock;
z_stream inflater;
bool inflater_used;

bool fill(VrepArchive* a, u32 offset, void* buffer, u32 length) {
    return a->ops->fill(a, offset, buffer, length) != nullptr;
}

u32 second_byte(ErrorCode code) {
    return code >> 16 & 0xFF;
}

// Inflates clen raw-deflate bytes at offset into a new buffer of ulen bytes. The inflater is
// given one byte of slack behind the data.
ErrorCode inflate_member(VrepArchive* a, u32 offset, u32 clen, u32 ulen, VrepMember* result) {
    if (clen == 0xFFFFFFFFu) return kVrepMisc;
    lock_acquire(&inflate_lock);
    u8* in = static_cast<u8*>(emalloc_nogc(clen + 1));
    u8* out = static_cast<u8*>(emalloc_nogc(ulen ? ulen : 1));
    if (is_error_ptr(in) || is_error_ptr(out)) {
        efree(in);
        efree(out);
        lock_release(&inflate_lock);
        return kVrepNoMemory;
    }
    in[clen] = 0;
    if (!fill(a, offset, in, clen)) {
        efree(in);
        efree(out);
        lock_release(&inflate_lock);
        return kVrepMisc;
    }
    if (inflateReset(&inflater) == Z_STREAM_ERROR) {
        memset(&inflater, 0, sizeof inflater);
        zlib_heap_attach(&inflater);
        inflateInit2_(&inflater, -15, "1.2.2", int(sizeof inflater));
        inflater_used = true;
    }
    inflater.next_in = in;
    inflater.avail_in = clen + 1;
    inflater.next_out = out;
    inflater.avail_out = ulen;
    int rc = inflate(&inflater, Z_FINISH);
    u32 produced = u32(inflater.total_out);
    efree(in);
    lock_release(&inflate_lock);
    if (rc != Z_OK && rc != Z_STREAM_END) {
        efree(out);
        return kVrepMisc;
    }
    result->buffer = out;
    result->length = produced;
    return 0;
}

VrepZipEntry* find_zip_entry(VrepArchive* a, const u8 digest[16]) {
    VrepZipEntry** buckets = static_cast<VrepZipEntry**>(a->index);
    for (VrepZipEntry* e = buckets[le32_at(digest) % a->index_count]; e; e = e->next)
        if (!memcmp(e->key, digest, 12)) return e;
    return nullptr;
}

// The index of the packed key equal to the first 8 digest bytes, or -1.
s32 find_packed_key(VrepArchive* a, const u8 digest[16]) {
    const u8* keys = static_cast<const u8*>(a->index);
    u32 n = a->index_count;
    if (n == 0) return -1;
    int c = memcmp(digest, keys, 8);
    if (c == 0) return 0;
    if (c < 0) return -1;
    c = memcmp(digest, keys + 8 * (n - 1), 8);
    if (c == 0) return s32(n - 1);
    if (c > 0) return -1;
    u32 lo = 0, hi = n - 1; // keys[lo] < digest < keys[hi]
    while (hi - lo > 1) {
        u32 mid = lo + (hi - lo) / 2;
        c = memcmp(digest, keys + 8 * mid, 8);
        if (c == 0) return s32(mid);
        if (c < 0)
            hi = mid;
        else
            lo = mid;
    }
    return -1;
}

ErrorCode read_zip_member(VrepArchive* a, const u8 digest[16], VrepMember* result) {
    VrepZipEntry* entry = find_zip_entry(a, digest);
    if (!entry) return kVrepNotFound;
    u8 central[kDirSize], local[kLocalSize];
    if (!fill(a, entry->offset, central, kDirSize)) return kVrepMisc;
    if (le32_at(central) != kDirSig) return kVrepBadHeader;
    u32 local_offset = le32_at(central + 42);
    if (!fill(a, local_offset, local, kLocalSize)) return kVrepMisc;
    if (le32_at(local) != kLocalSig) return kVrepBadHeader;
    u64 data = u64(local_offset) + kLocalSize + le16_at(local + 26) + le16_at(local + 28);
    u32 method = le16_at(central + 10);
    u32 clen = le32_at(central + 20), ulen = le32_at(central + 24);
    ErrorCode rc;
    if (method == 0) {
        if (data + ulen > a->size) return kVrepMisc;
        u8* buffer = static_cast<u8*>(emalloc(ulen ? ulen : 1));
        if (is_error_ptr(buffer)) return ptr_word(buffer);
        if (!fill(a, u32(data), buffer, ulen)) {
            efree(buffer);
            return kVrepMisc;
        }
        result->buffer = buffer;
        result->length = ulen;
    } else if (method == 8) {
        if (data + clen > a->size) return kVrepMisc;
        rc = inflate_member(a, u32(data), clen, ulen, result);
        if (rc) return rc;
    } else {
        return kVrepBadMethod;
    }
    // A member whose data does not match its directory record's CRC-32 is damaged.
    if (result->length != ulen || u32(crc32(0, static_cast<const Bytef*>(result->buffer),
                                            result->length)) != le32_at(central + 16)) {
        efree(result->buffer);
        result->buffer = nullptr;
        result->length = 0;
        return kVrepMisc;
    }
    return 0;
}

ErrorCode read_packed_member(VrepArchive* a, const u8 digest[16], VrepMember* result) {
    s32 i = find_packed_key(a, digest);
    if (i < 0) return kVrepNotFound;
    u32 n = a->index_count;
    u64 records = kPackedHeader + 8ull * n;
    u8 rec[16];
    bool last = u32(i) == n - 1;
    if (!fill(a, u32(records + 8ull * u32(i)), rec, last ? 8 : 16)) return kVrepMisc;
    u32 ulen = le32_at(rec), start = le32_at(rec + 4);
    u32 end = last ? a->size : le32_at(rec + 12);
    // Member data lies behind the records, in ascending order, inside the file.
    if (start < records + 8ull * n || end < start || end > a->size) return kVrepMisc;
    return inflate_member(a, start, end - start, ulen, result);
}

bool has_key(VrepArchive* a, const u8 digest[16]) {
    if (!a->index && vrep_loadIndex(a) != 0) return false;
    return a->entries ? find_zip_entry(a, digest) != nullptr : find_packed_key(a, digest) >= 0;
}

void drop_list(ArchiveList* list) {
    lock_acquire(&list->lock);
    VrepArchive* a = list->head;
    list->head = nullptr;
    lock_release(&list->lock);
    while (a) {
        VrepArchive* next = a->next;
        a->ops->close(a, 3);
        vrep_freeArchive(a);
        a = next;
    }
}

// Splits a path into the part without a leading '/' and its length.
const char* strip_root(const char* path, u32* length) {
    if (path[0] == '/') path++;
    *length = u32(strlen(path));
    return path;
}

} // namespace

ErrorCode vrep_digestPath(const char* path, u32 length, u8 digest[16]) {
    if (length == 0 || (reinterpret_cast<uptr>(path) & 3) == 0) {
        md5_digest(digest, path, length);
        return 0;
    }
    // The digest engine reads words: an unaligned path is copied first, into a buffer of this
    // call alone (lookups run on many threads at once).
    u32 local[64];
    if (length <= sizeof local) {
        memcpy(local, path, length);
        md5_digest(digest, local, length);
        return 0;
    }
    void* copy = emalloc_nogc(length);
    if (is_error_ptr(copy)) return kVrepNoMemory;
    memcpy(copy, path, length);
    md5_digest(digest, copy, length);
    efree(copy);
    return 0;
}

u8* vrep_zipFindEND(VrepArchive* a) {
    u32 window = a->size < kEndWindow ? a->size : kEndWindow;
    if (window < kEndSize + 1) return nullptr;
    u8* tail = static_cast<u8*>(emalloc(window));
    if (is_error_ptr(tail)) return tail;
    if (!fill(a, a->size - window, tail, window)) {
        kprintf("zipFindEND: arcFillbuf returned NULL\n");
        efree(tail);
        return word_ptr<u8>(kVrepCompression);
    }
    u8* record = nullptr;
    for (u32 pos = window - kEndSize; pos >= 1; pos--) {
        if (le32_at(tail + pos) != kEndSig) continue;
        record = static_cast<u8*>(emalloc(kEndSize));
        if (is_error_ptr(record))
            kprintf("zipFindEND: emalloc error %R\n", ptr_word(record));
        else
            memcpy(record, tail + pos, kEndSize);
        break;
    }
    efree(tail);
    return record;
}

ErrorCode vrep_buildZipIndex(VrepArchive* a) {
    u8* end = vrep_zipFindEND(a);
    if (!end) return kVrepMisc;
    if (is_error_ptr(end)) return ptr_word(end);
    u32 count = le16_at(end + 10), dir_size = le32_at(end + 12), dir_offset = le32_at(end + 16);
    efree(end);
    if (u64(dir_offset) + dir_size > a->size || dir_size < 4 || dir_size < u64(kDirSize) * count ||
        count > 65534)
        return kVrepMisc;
    u8* dir = static_cast<u8*>(emalloc_nogc(dir_size));
    if (is_error_ptr(dir)) return ptr_word(dir);
    u32 buckets = count / 32 < 4 ? 4 : count / 32;
    VrepZipEntry** index = nullptr;
    VrepZipEntry* entries = nullptr;
    ErrorCode rc = 0;
    if (!fill(a, dir_offset, dir, dir_size) || le32_at(dir) != kDirSig) rc = kVrepMisc;
    if (!rc) {
        index = static_cast<VrepZipEntry**>(emallocz_nogc(buckets * sizeof(VrepZipEntry*)));
        entries =
            static_cast<VrepZipEntry*>(emallocz_nogc((count ? count : 1) * sizeof(VrepZipEntry)));
        if (is_error_ptr(index) || is_error_ptr(entries)) rc = kVrepNoMemory;
    }
    for (u32 i = 0, pos = 0; !rc && i < count; i++) {
        const u8* rec = dir + pos;
        if (u64(pos) + kDirSize > dir_size || le32_at(rec) != kDirSig) {
            rc = kVrepMisc;
            break;
        }
        u32 name_len = le16_at(rec + 28);
        u64 next = u64(pos) + kDirSize + name_len + le16_at(rec + 30) + le16_at(rec + 32);
        if (next > dir_size) {
            rc = kVrepMisc;
            break;
        }
        u32 method = le16_at(rec + 10);
        if (!(rec[6] & 1) && (method == 0 || method == 8)) {
            u8 digest[16];
            rc = vrep_digestPath(reinterpret_cast<const char*>(rec + kDirSize), name_len, digest);
            if (rc) break;
            VrepZipEntry* e = &entries[i];
            memcpy(e->key, digest, 12);
            e->offset = dir_offset + pos;
            VrepZipEntry** bucket = &index[le32_at(digest) % buckets];
            e->next = *bucket;
            *bucket = e;
        }
        pos = u32(next);
    }
    efree(dir);
    if (rc) {
        efree(index);
        efree(entries);
        return rc;
    }
    a->index = index;
    a->index_count = buckets;
    a->entries = entries;
    a->entry_count = count;
    return 0;
}

ErrorCode vrep_loadIndex(VrepArchive* a) {
    u8 header[kPackedHeader];
    if (!fill(a, 0, header, kPackedHeader)) return kVrepMisc;
    if (le32_at(header) != kVrepPackedMagic) return vrep_buildZipIndex(a);
    u32 n = le32_at(header + 8);
    if (kPackedHeader + 16ull * n > a->size) return kVrepMisc;
    void* keys = emalloc_nogc(n ? 8 * n : 8);
    if (is_error_ptr(keys)) return ptr_word(keys);
    if (!fill(a, kPackedHeader, keys, 8 * n)) {
        efree(keys);
        return kVrepMisc;
    }
    a->index = keys;
    a->index_count = n;
    a->entries = nullptr;
    a->entry_count = 0;
    return 0;
}

ErrorCode vrep_readMember(VrepArchive* a, const u8 digest[16], VrepMember* result) {
    if (!a->index && vrep_loadIndex(a) != 0) return kVrepMisc;
    return a->entries ? read_zip_member(a, digest, result) : read_packed_member(a, digest, result);
}

namespace {

u32 register_in(ArchiveList* list, u32 kind, const u16* path, void* file) {
    VrepArchive* a = vrep_newArchive(path, &vrep_archive_ops[kind - 1], file);
    if (is_error_ptr(a)) return 1;
    if (a->ops->open(a) != 0) {
        vrep_freeArchive(a);
        return 1;
    }
    // The first archive stays at the head; every later one goes directly behind it.
    lock_acquire(&list->lock);
    if (!list->head) {
        list->head = a;
    } else {
        a->next = list->head->next;
        list->head->next = a;
    }
    lock_release(&list->lock);
    return 0;
}

ErrorCode read_from_list(ArchiveList* list, const u8 digest[16], VrepMember* result) {
    ErrorCode rc = kVrepNotFound;
    lock_acquire(&list->lock);
    for (VrepArchive* a = list->head; a; a = a->next) {
        lock_acquire(&a->lock);
        rc = vrep_readMember(a, digest, result);
        lock_release(&a->lock);
        if (rc == 0) break;
        if (second_byte(rc) != 0x72 && second_byte(rc) != 0x1f) break;
    }
    lock_release(&list->lock);
    if (rc == 0) return 0;
    if (second_byte(rc) == 0x11) return rc;
    return kVrepNotFound;
}

} // namespace

u32 vrep_registerArchive(u32 kind, const u16* path, void* file) {
    ArchiveList* list = kind == kVrepFat ? &fat_list : kind == kVrepFlash ? &flash_list : nullptr;
    if (!list) return 1;
    return register_in(list, kind, path, file);
}

u32 vrep_registerExtensionArchive(const u16* path, void* file) {
    return register_in(&extension_list, kVrepFlash, path, file);
}

ErrorCode vrep_openExtensionFile(const char* path, VrepMember* result) {
    result->buffer = nullptr;
    result->length = 0;
    u32 length;
    path = strip_root(path, &length);
    u8 digest[16];
    if (vrep_digestPath(path, length, digest) != 0) return kVrepNoMemory;
    if (vrep_setupClassPath() != 0) return kVrepNotFound;
    return read_from_list(&extension_list, digest, result);
}

VrepArchive* vrep_firstExtensionArchive() {
    return extension_list.head;
}

u32 vrep_initImageFrom(const void* base, u32 size) {
    if (size <= 255 || builtin) return 1;
    static const u16 kName[] = {'I', 'm', 'a', 'g', 'e', 0};
    VrepArchive* a =
        vrep_newArchive(kName, &vrep_archive_ops[kVrepBuiltIn - 1], const_cast<void*>(base));
    if (is_error_ptr(a)) return 1;
    a->size = size;
    a->ops->open(a);
    builtin = a;
    return 0;
}

s32 vrep_setupClassPath() {
    // Serialised, so that a lookup racing the first one never sees a half-built class path.
    lock_acquire(&setup_lock);
    if (!classpath_built) {
        classpath_built = true;
        classpath_status = vrep_scanVolumes();
    }
    s32 status = classpath_status;
    lock_release(&setup_lock);
    return status;
}

ErrorCode vrep_openFile(const char* path, VrepMember* result) {
    result->buffer = nullptr;
    result->length = 0;
    u32 length;
    path = strip_root(path, &length);
    u8 digest[16];
    if (vrep_digestPath(path, length, digest) != 0) return kVrepNoMemory;
    ErrorCode rc;
    if (builtin) {
        lock_acquire(&builtin->lock);
        rc = vrep_readMember(builtin, digest, result);
        lock_release(&builtin->lock);
        if (rc == 0) return 0;
        if (second_byte(rc) == 0x11) return rc;
    }
    if (vrep_setupClassPath() != 0) return kVrepNotFound;
    return read_from_list(&flash_list, digest, result);
}

int vrep_hasEntry(const char* path) {
    u32 length;
    path = strip_root(path, &length);
    u8 digest[16];
    if (vrep_digestPath(path, length, digest) != 0) return 0;
    if (builtin) {
        lock_acquire(&builtin->lock);
        bool found = has_key(builtin, digest);
        lock_release(&builtin->lock);
        if (found) return 1;
    }
    if (vrep_setupClassPath() != 0) return 0;
    bool found = false;
    lock_acquire(&flash_list.lock);
    for (VrepArchive* a = flash_list.head; a && !found; a = a->next) {
        lock_acquire(&a->lock);
        found = has_key(a, digest);
        lock_release(&a->lock);
    }
    lock_release(&flash_list.lock);
    return found ? 1 : 0;
}

VrepArchive* vrep_firstArchive() {
    return flash_list.head;
}

void vrep_shutdown() {
    drop_list(&flash_list);
    drop_list(&fat_list);
    drop_list(&extension_list);
    if (builtin) {
        builtin->ops->close(builtin, 3);
        vrep_freeArchive(builtin);
        builtin = nullptr;
    }
    lock_acquire(&setup_lock);
    classpath_built = false;
    classpath_status = -1;
    lock_release(&setup_lock);
    lock_acquire(&inflate_lock);
    if (inflater_used) inflateEnd(&inflater);
    memset(&inflater, 0, sizeof inflater);
    inflater_used = false;
    lock_release(&inflate_lock);
}
