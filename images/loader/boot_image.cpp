#include "images/loader/boot_image.h"

#include <cstring>

#include "ruda/port/lib/utf.h"

namespace {

bool is_scheme(const char* url, const char* scheme) {
    return memcmp(url, scheme, 4) == 0;
}

u32 le16(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8;
}
u32 le32(const u8* p) {
    return le16(p) | le16(p + 2) << 16;
}
u64 le64(const u8* p) {
    return u64(le32(p)) | u64(le32(p + 4)) << 32;
}

constexpr u8 kFhcrc = 2, kFextra = 4, kFname = 8, kFcomment = 0x10, kReserved = 0xE0;

// Past the zero-terminated field at *at; false when it does not end inside the data.
bool skip_text(const u8* data, u32 length, u32* at) {
    while (*at < length)
        if (data[(*at)++] == 0) return true;
    return false;
}

} // namespace

BootUrl bootUrlParse(const char* url) {
    BootUrl r{kBootUrlBad, nullptr, 0};
    if (!url || strnlen(url, 5) < 5 || url[4] != ':') return r;
    const char* p = url + 5;
    while (*p == '/')
        p++;
    if (is_scheme(url, "file")) {
        if (*p == 0) return r;
        r.kind = kBootUrlFile;
        r.path = p;
    } else if (is_scheme(url, "tftp")) {
        const char* slash = strchr(p, '/');
        if (!slash) return r;
        if (!parse_dotted_quad(p, u32(slash - p), &r.address)) return r;
        r.kind = kBootUrlTftp;
        r.path = slash;
    }
    return r;
}

BootImageKind bootImageKind(const u8* data, u32 length) {
    if (length >= 16 && memcmp(data, "EPOCARM ROM     ", 16) == 0) return kBootImageRom;
    if (length >= 4 && le32(data) == 0xE1A00000u) return kBootImageNop;
    if (length >= 4 && memcmp(data, "\x7F" "ELF", 4) == 0) return kBootImageElf;
    return kBootImageUnknown;
}

s32 gzipHeaderLength(const u8* data, u32 length, u32* header) {
    if (length < 2 || data[0] != 0x1F || data[1] != 0x8B) return kGzipNotGzip;
    if (length < 10) return kGzipHeaderLong;
    if (data[2] != 8) return kGzipBadMethod;
    u8 flags = data[3];
    if (flags & kReserved) return kGzipBadFlags;
    u32 at = 10;
    if (flags & kFextra) {
        if (length - at < 2) return kGzipHeaderLong;
        u32 n = le16(data + at);
        at += 2;
        if (length - at < n) return kGzipHeaderLong;
        at += n;
    }
    if ((flags & kFname) && !skip_text(data, length, &at)) return kGzipHeaderLong;
    if ((flags & kFcomment) && !skip_text(data, length, &at)) return kGzipHeaderLong;
    if (flags & kFhcrc) {
        if (length - at < 2) return kGzipHeaderLong;
        at += 2;
    }
    *header = at;
    return kGzipHeaderOk;
}

const char* gzipHeaderText(s32 result) {
    switch (result) {
    case kGzipHeaderOk:
        return "gzip header ok";
    case kGzipNotGzip:
        return "Not a gzip file";
    case kGzipBadMethod:
        return "Unsupported gzip compression type";
    case kGzipBadFlags:
        return "Unsupported gzip header options";
    default:
        return "gzip header longer than the first cluster";
    }
}

s32 bootInflateStart(BootInflate* inf, u8* out, u32 room) {
    inf->out = out;
    inf->room = room;
    inf->crc = u32(crc32(0, Z_NULL, 0));
    inf->trailer_have = 0;
    inf->state = kInflateMore;
    inf->steps = 0;
    inf->ended = false;
    inf->zs.next_in = Z_NULL;
    inf->zs.avail_in = 0;
    inf->zs.next_out = out;
    inf->zs.avail_out = room;
    return inflateInit2(&inf->zs, -15);
}

s32 bootInflateFeed(BootInflate* inf, const u8* in, u32 length) {
    u32 used = 0;
    // The stream's part of the input: each call either makes progress or ends the loop.
    while (inf->state == kInflateMore && !inf->ended && used < length) {
        inf->zs.next_in = const_cast<Bytef*>(in + used);
        inf->zs.avail_in = length - used;
        u8* before = inf->zs.next_out;
        int r = inflate(&inf->zs, Z_SYNC_FLUSH);
        inf->steps++;
        inf->crc = u32(crc32(inf->crc, before, uInt(inf->zs.next_out - before)));
        used = length - inf->zs.avail_in;
        if (r == Z_STREAM_END)
            inf->ended = true;
        else if (r == Z_MEM_ERROR)
            inf->state = kInflateNoMemory;
        else if (r == Z_BUF_ERROR && inf->zs.avail_out == 0)
            inf->state = kInflateFull;
        else if (r != Z_OK)
            inf->state = kInflateBad;
    }
    if (inf->state != kInflateMore || !inf->ended) return inf->state;
    // The trailer: CRC-32 and ISIZE, little-endian; bytes after it are not the stream's.
    while (used < length && inf->trailer_have < 8)
        inf->trailer[inf->trailer_have++] = in[used++];
    if (inf->trailer_have == 8) {
        u32 total = u32(inf->zs.total_out);
        inf->state = le32(inf->trailer) == inf->crc && le32(inf->trailer + 4) == total
                         ? kInflateDone
                         : kInflateTrailer;
    }
    return inf->state;
}

s32 bootInflateAtEnd(BootInflate* inf) {
    if (inf->state == kInflateMore) inf->state = inf->zs.avail_out == 0 ? kInflateFull : kInflateShort;
    return inf->state;
}

u32 bootInflateOutput(const BootInflate* inf) {
    return u32(inf->zs.total_out);
}

void bootInflateEnd(BootInflate* inf) {
    inflateEnd(&inf->zs);
}

const char* bootInflateText(s32 state) {
    switch (state) {
    case kInflateMore:
        return "gzip stream not complete yet";
    case kInflateShort:
        return "gzip stream cut short";
    case kInflateDone:
        return "gzip stream complete";
    case kInflateBad:
        return "gzip stream corrupt";
    case kInflateFull:
        return "boot image larger than the boot buffer";
    case kInflateTrailer:
        return "gzip CRC-32 or length mismatch";
    default:
        return "no memory for the gzip stream";
    }
}

namespace {

constexpr u32 kPtLoad = 1;

bool inside(u64 lo, u64 size, u64 range_lo, u64 range_hi) {
    return lo >= range_lo && lo <= range_hi && size <= range_hi - lo;
}

bool overlaps(u64 lo, u64 size, u64 range_lo, u64 range_hi) {
    return lo < range_hi && range_lo < lo + size;
}

} // namespace

const char* elfBootCheck(const u8* image, u32 length, const ElfBootLimits& limits,
                         ElfBootInfo* info) {
    if (length < 52 || memcmp(image, "\x7F" "ELF", 4) != 0) return "ELF header short";
    bool wide = image[4] == 2;
    if (image[4] != 1 && !wide) return "ELF class unknown";
    if (image[5] != 1) return "ELF not little-endian";
    if (wide && length < 64) return "ELF header short";
    u64 entry = wide ? le64(image + 24) : le32(image + 24);
    u64 phoff = wide ? le64(image + 32) : le32(image + 28);
    u32 phentsize = le16(image + (wide ? 54 : 42));
    u32 phnum = le16(image + (wide ? 56 : 44));
    if (phentsize != (wide ? 56u : 32u)) return "ELF program header size";
    if (phnum == 0) return "ELF without program headers";
    if (u64(phnum) * phentsize > limits.header_room) return "ELF program headers do not fit";
    if (!inside(phoff, u64(phnum) * phentsize, 0, length)) return "ELF program headers past the file";
    u32 segments = 0;
    for (u32 i = 0; i < phnum; i++) {
        const u8* ph = image + phoff + u64(i) * phentsize;
        if (le32(ph) != kPtLoad) continue;
        u64 offset = wide ? le64(ph + 8) : le32(ph + 4);
        u64 vaddr = wide ? le64(ph + 16) : le32(ph + 8);
        u64 paddr = wide ? le64(ph + 24) : le32(ph + 12);
        u64 filesz = wide ? le64(ph + 32) : le32(ph + 16);
        if (filesz == 0) continue; // nothing to copy
        if (vaddr != paddr) return "ELF segment's virtual and physical addresses differ";
        if (!inside(offset, filesz, 0, length)) return "ELF segment past the file";
        if (!inside(paddr, filesz, limits.sdram_lo, limits.sdram_hi))
            return "ELF segment outside SDRAM";
        if (overlaps(paddr, filesz, limits.buffer_lo, limits.buffer_hi))
            return "ELF segment over the boot buffer";
        segments++;
    }
    if (segments == 0) return "ELF without a segment to load";
    if (!inside(entry, 1, limits.sdram_lo, limits.sdram_hi)) return "ELF entry outside SDRAM";
    info->entry = u32(entry);
    info->phnum = phnum;
    info->segments = segments;
    return nullptr;
}
