// The system manager's zip reader. Every record is checked against the bounds of the archive and
// of the central-directory copy before a field of it is read, and every extracted member is
// checked against the CRC-32 of its directory entry.
#include "ruda/sysmgr/unzip.h"

#include <zlib.h>

#include <cstring>

#include "ruda/arm/sync/lock.h"
#include "ruda/lib/le.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/zlib_heap.h"

namespace {

constexpr u32 kEndSig = 0x06054B50u, kDirSig = 0x02014B50u, kLocalSig = 0x04034B50u;
constexpr u32 kEndSize = 22, kDirEntrySize = 46, kLocalSize = 30;
constexpr u32 kEndWindow = 65535;

// The inflate stream shared by every extraction, set up on first use and afterwards only reset.
LockWord inflate_lock;
z_stream inflate_stream;

ErrorCode mem_size(ZipReader*) {
    return 0;
}

void* mem_read(ZipReader* reader, u32 offset, void* dest, u32 length) {
    if (u64(offset) + length > reader->size) return nullptr;
    memcpy(dest, reader->source + offset, length);
    return dest;
}

void free_slots(ZipReader* reader) {
    for (void*& slot : reader->buf) {
        if (slot) efree(slot);
        slot = nullptr;
    }
}

void mem_close(ZipReader* reader, u32) {
    free_slots(reader);
}

const ZipReaderOps kMemoryReader = {mem_size, mem_read, mem_close};

ErrorCode fat_reader_size(ZipReader* reader) {
    s32 size = fat_size(reader->file);
    if (size < 0) return u32(size);
    reader->size = u32(size);
    return 0;
}

void* fat_reader_read(ZipReader* reader, u32 offset, void* dest, u32 length) {
    if (u64(offset) + length > reader->size) return nullptr;
    if (fat_seek(reader->file, s32(offset)) != s32(offset)) return nullptr;
    return fat_read_upto(reader->file, dest, length) == s32(length) ? dest : nullptr;
}

void fat_reader_close(ZipReader* reader, u32 flags) {
    if ((flags & 3) == 3 && reader->file) {
        fat_file_close(reader->file);
        fat_file_release(reader->file);
        reader->file = nullptr;
    }
    free_slots(reader);
}

const ZipReaderOps kFatReader = {fat_reader_size, fat_reader_read, fat_reader_close};

const u16 kNoName[1] = {0};

const u16* name_of(const ZipArchive* archive) {
    return archive->name ? archive->name : kNoName;
}

u16* copy_name(const u16* name, u32 units) {
    u16* copy = static_cast<u16*>(emalloc(2 * (units + 1)));
    if (is_error_ptr(copy)) return copy;
    memcpy(copy, name, 2 * units);
    copy[units] = 0;
    return copy;
}

void* fill(ZipArchive* archive, u32 offset, void* dest, u32 length) {
    ZipReader* r = archive->reader;
    if (u64(offset) + length > r->size) return nullptr;
    return r->ops->read(r, offset, dest, length);
}

// The caller of a failed parse gets only the code, so the archive and all its parts go here.
ZipArchive* fail_closed(ZipArchive* archive, ErrorCode code) {
    zipFreeArchive(archive);
    return word_ptr<ZipArchive>(code);
}

// Walks the directory copy and fills the member table. Each entry, with its name, extra field and
// comment, must lie inside the copy.
ErrorCode walk_directory(ZipArchive* archive, u32 count) {
    const u8* dir = archive->directory;
    u32 size = archive->directory_size;
    u32 pos = 0;
    for (u32 i = 0; i < count; i++) {
        if (u64(pos) + kDirEntrySize > size) {
            kprintf("rep: ZCD entry %d runs past the directory\n", int(i));
            return kZipDamaged;
        }
        const u8* e = dir + pos;
        if (le32_at(e) != kDirSig) {
            kprintf("rep: bad ZCD signature\n");
            return kZipDamaged;
        }
        u32 name_len = le16_at(e + 28);
        u64 next = u64(pos) + kDirEntrySize + name_len + le16_at(e + 30) + le16_at(e + 32);
        if (next > size) {
            kprintf("rep: ZCD entry %d runs past the directory\n", int(i));
            return kZipDamaged;
        }
        if (le16_at(e + 8) & 1) {
            kprintf(" encrypted entry -- ignoring\n");
            return kZipEncrypted;
        }
        u32 method = le16_at(e + 10);
        if (method != 0 && method != 8) {
            kprintf("Unsupported compression<%d> %d %.*s\n", int(method), int(name_len),
                    int(name_len), reinterpret_cast<const char*>(e + kDirEntrySize));
            return kZipDamaged;
        }
        archive->members[i] = const_cast<u8*>(e);
        pos = u32(next);
    }
    return 0;
}

void* inflate_member(ZipArchive* archive, u32 data_offset, u32 compressed, u32 size) {
    lock_acquire(&inflate_lock);
    u8* in = static_cast<u8*>(emalloc_nogc(compressed + 1));
    u8* out = static_cast<u8*>(emalloc_nogc(size));
    if (is_error_ptr(in) || is_error_ptr(out)) {
        efree(in);
        efree(out);
        lock_release(&inflate_lock);
        return word_ptr(kZipNoBuffers);
    }
    in[compressed] = 0; // one byte of slack behind the stream, as the inflater may look at it
    if (!fill(archive, data_offset, in, compressed)) {
        efree(in);
        efree(out);
        lock_release(&inflate_lock);
        return word_ptr(kZipMemberFailed);
    }
    if (inflateReset(&inflate_stream) == Z_STREAM_ERROR) {
        memset(&inflate_stream, 0, sizeof inflate_stream);
        zlib_heap_attach(&inflate_stream);
        inflateInit2_(&inflate_stream, -15, "1.2.2", int(sizeof inflate_stream));
    }
    inflate_stream.next_in = in;
    inflate_stream.avail_in = compressed + 1;
    inflate_stream.next_out = out;
    inflate_stream.avail_out = size;
    int rc = inflate(&inflate_stream, Z_FINISH);
    u32 produced = u32(inflate_stream.total_out);
    efree(in);
    lock_release(&inflate_lock);
    if ((rc != Z_OK && rc != Z_STREAM_END) || produced != size) {
        efree(out);
        return word_ptr(kZipMemberFailed);
    }
    return out;
}

} // namespace

ZipArchive* parseZipFromMem(const void* address, u32 size) {
    ZipArchive* archive = static_cast<ZipArchive*>(emallocz(sizeof(ZipArchive)));
    ZipReader* reader = static_cast<ZipReader*>(emallocz(sizeof(ZipReader)));
    if (is_error_ptr(archive) || is_error_ptr(reader)) {
        ErrorCode code = is_error_ptr(archive) ? ptr_word(archive) : ptr_word(reader);
        kprintf("%s %R\n", "parseZipFromMem", code);
        efree(archive);
        efree(reader);
        return word_ptr<ZipArchive>(code);
    }
    reader->size = size;
    reader->ops = &kMemoryReader;
    reader->source = static_cast<const u8*>(address);
    archive->reader = reader;
    return archive;
}

ZipArchive* parseZipFromFAT(const u16* path) {
    u32 units = wstrlen(path);
    FatEntry* entry = fat_lookup(nullptr, path, units);
    FatFile* file =
        is_error_ptr(entry) ? word_ptr<FatFile>(ptr_word(entry)) : fat_entry_open(entry, kFatRead);
    if (!is_error_ptr(entry)) fat_entry_put(entry); // the open file holds the entry
    if (is_error_ptr(file)) {
        kprintf("%s Error %R opening file %ls\n", "parseZipFromFAT", ptr_word(file), path);
        return word_ptr<ZipArchive>(ptr_word(file));
    }
    ZipArchive* archive = static_cast<ZipArchive*>(emallocz(sizeof(ZipArchive)));
    ZipReader* reader = static_cast<ZipReader*>(emallocz(sizeof(ZipReader)));
    u16* name = copy_name(path, units);
    u16* reader_name = copy_name(path, units);
    void* parts[4] = {archive, reader, name, reader_name};
    for (void* part : parts) {
        if (!is_error_ptr(part)) continue;
        kprintf("%s %R\n", "parseZipFromFAT", ptr_word(part));
        for (void* p : parts)
            efree(p);
        fat_file_close(file);
        fat_file_release(file);
        return word_ptr<ZipArchive>(ptr_word(part));
    }
    reader->name = reader_name;
    reader->ops = &kFatReader;
    reader->file = file;
    archive->name = name;
    archive->file = file;
    archive->reader = reader;
    ErrorCode rc = reader->ops->size(reader);
    if (rc) {
        zipFreeArchive(archive);
        return word_ptr<ZipArchive>(rc);
    }
    return archive;
}

ZipArchive* zipFindEND(ZipArchive* archive) {
    if (is_error_ptr(archive)) return archive; // a failed parseZipFromMem
    ZipReader* r = archive->reader;
    u32 window = r->size < kEndWindow ? r->size : kEndWindow;
    if (window < kEndSize) {
        kprintf("could not find END in archive %ls %R\n", name_of(archive), kZipDamaged);
        return fail_closed(archive, kZipDamaged);
    }
    u8* tail = static_cast<u8*>(emalloc(window));
    if (is_error_ptr(tail)) return fail_closed(archive, ptr_word(tail));
    if (!fill(archive, r->size - window, tail, window)) {
        kprintf("zipFindEND: arcFillbuf returned NULL\n");
        efree(tail);
        return fail_closed(archive, kZipDamaged);
    }
    const u8* end = nullptr;
    for (u32 pos = window - kEndSize + 1; pos-- > 0;) {
        if (le32_at(tail + pos) == kEndSig) {
            end = tail + pos;
            break;
        }
    }
    if (!end) {
        efree(tail);
        kprintf("could not find END in archive %ls %R\n", name_of(archive), kZipDamaged);
        return fail_closed(archive, kZipDamaged);
    }
    u32 count = le16_at(end + 10);
    u32 dir_size = le32_at(end + 12);
    u32 dir_offset = le32_at(end + 16);
    efree(tail);

    if (u64(dir_offset) + dir_size > r->size) {
        kprintf("unexpected failure reading from zip archive\n");
        return fail_closed(archive, kZipDamaged);
    }
    if (u64(dir_size) < u64(kDirEntrySize) * count || dir_size == 0) {
        kprintf("rep: invalid ZCD entry count\n");
        return fail_closed(archive, kZipDamaged);
    }
    if (count >= 65535) {
        kprintf("rep: too many entries\n");
        return fail_closed(archive, kZipDamaged);
    }
    u8* dir = static_cast<u8*>(emalloc(dir_size));
    if (is_error_ptr(dir)) {
        kprintf("unable to allocate zip directory buffer\n");
        return fail_closed(archive, kZipNoMemory);
    }
    archive->directory = dir;
    archive->directory_size = dir_size;
    archive->directory_offset = dir_offset;
    if (!fill(archive, dir_offset, dir, dir_size)) {
        kprintf("unexpected failure reading from zip archive\n");
        return fail_closed(archive, kZipDamaged);
    }
    if (dir_size < 4 || le32_at(dir) != kDirSig) {
        kprintf("rep: invalid ZCDSIG\n");
        return fail_closed(archive, kZipDamaged);
    }
    u8** members = static_cast<u8**>(emallocz(count ? count * sizeof(u8*) : sizeof(u8*)));
    if (is_error_ptr(members)) {
        kprintf("doParseZip(..) %R\n", kZipNoMemory);
        return fail_closed(archive, kZipNoMemory);
    }
    archive->members = members;
    ErrorCode rc = walk_directory(archive, count);
    if (rc) return fail_closed(archive, rc);
    archive->member_count = count;
    return archive;
}

void* extractFromZip(ZipArchive* archive, u32 index, s32* size_out) {
    *size_out = 0;
    if (index >= archive->member_count) {
        kprintf("extractFromZip: invalid file index. Want <%d> Have <%d>\n", int(index),
                int(archive->member_count));
        return word_ptr(kZipMemberFailed);
    }
    const u8* e = archive->members[index];
    if (e[38] & 0x10) {
        *size_out = -1;
        return nullptr;
    }
    u32 method = le16_at(e + 10);
    u32 compressed = le32_at(e + 20);
    u32 size = le32_at(e + 24);
    u32 crc = le32_at(e + 16);
    if (size == 0) return nullptr;
    if (size > 0x7FFFFFFFu) { // its size would read as negative in *size_out
        kprintf("extractFromZip: member %d claims %ud bytes, more than 2 GB\n", int(index), size);
        return word_ptr(kZipMemberTooLarge);
    }
    u32 local_offset = le32_at(e + 42);
    u8 local[kLocalSize];
    if (!fill(archive, local_offset, local, kLocalSize)) return word_ptr(kZipMemberFailed);
    if (le32_at(local) != kLocalSig) return word_ptr(kZipBadLocal);
    u64 data = u64(local_offset) + kLocalSize + le16_at(local + 26) + le16_at(local + 28);
    u32 stored_len = method == 0 ? size : compressed;
    if (data + stored_len > archive->reader->size) return word_ptr(kZipMemberFailed);

    void* out;
    if (method == 0) {
        out = emalloc(size);
        if (is_error_ptr(out)) return out;
        if (!fill(archive, u32(data), out, size)) {
            efree(out);
            return word_ptr(kZipMemberFailed);
        }
    } else if (method == 8) {
        out = inflate_member(archive, u32(data), compressed, size);
        if (is_error_ptr(out)) return out;
    } else {
        return word_ptr(kZipBadMethod);
    }
    if (u32(crc32(0, static_cast<const Bytef*>(out), size)) != crc) {
        kprintf("extractFromZip: member %d fails its CRC check\n", int(index));
        efree(out);
        return word_ptr(kZipMemberFailed);
    }
    *size_out = s32(size);
    return out;
}

void closeZip(ZipArchive* archive) {
    ZipReader* r = archive->reader;
    if (!r) return;
    r->ops->close(r, 3);
    efree(r->name);
    efree(r);
    archive->reader = nullptr;
    archive->file = nullptr;
}

void zipFreeArchive(ZipArchive* archive) {
    closeZip(archive);
    efree(archive->members);
    efree(archive->directory);
    efree(archive->name);
    efree(archive);
}

const char* zipMemberName(const ZipArchive* archive, u32 index, u32* length) {
    if (index >= archive->member_count) {
        *length = 0;
        return nullptr;
    }
    const u8* e = archive->members[index];
    *length = le16_at(e + 28);
    return reinterpret_cast<const char*>(e + kDirEntrySize);
}
