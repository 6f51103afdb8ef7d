// A coded body inflated as it arrives: the kind (gzip, zlib-wrapped or raw deflate) told by its
// first bytes, a gzip header held until it is whole, the output bounded and the gzip trailer
// checked at the end.
#include "browser/engine/framework/mime/mime_body.h"

#include <zlib.h>

#include <cstring>
#include <initializer_list>

#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr int32_t kSoft = 2;
constexpr int32_t kHeadMax = 1024; // a gzip header (with its names) must fit here
constexpr int32_t kOutStep = 2048;
constexpr int32_t kPiece = 32768; // output goes on in pieces of this size

enum Phase : uint8_t { kSniffing, kInflating, kTrailer, kDone };

voidpf heap_alloc(voidpf, uInt items, uInt size) {
    uint64_t bytes = uint64_t(items) * size;
    if (bytes > uint64_t(kMimeInflateMax)) return Z_NULL;
    return NqMallocEx(int32_t(bytes), kSoft);
}
void heap_free(voidpf, voidpf address) {
    if (address) NqFree(address);
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

struct MimeInflater {
    z_stream z;
    uint8_t head[kHeadMax];
    int32_t headLength;
    uint8_t trailer[8];
    int32_t trailerLength;
    Phase phase;
    bool gzip;
    bool begun; // inflateInit done
    uint32_t crc;
    int32_t made;
    int32_t limit;
    // The current call's output: its handle, the bytes in it and where it goes.
    NqMID* out;
    int32_t used;
    MimeInflateSink sink;
    void* context;
};

namespace {

// The length of a whole gzip header at the start of the bytes, 0 when more bytes are needed,
// -1 for a bad one.
int32_t gzip_header(const uint8_t* d, int32_t n) {
    if (n < 10) return 0;
    uint8_t flags = d[3];
    if (flags & 0xE0) return -1; // reserved bits
    int32_t at = 10;
    if (flags & 4) {
        if (at + 2 > n) return 0;
        at += 2 + (d[at] | d[at + 1] << 8);
        if (at > n) return 0;
    }
    for (uint8_t bit : {uint8_t(8), uint8_t(16)}) {
        if (!(flags & bit)) continue;
        while (at < n && d[at]) at++;
        if (at >= n) return 0;
        at++;
    }
    if (flags & 2) at += 2;
    return at > n ? 0 : at;
}

// Hands the output gathered so far to the sink; 0 or its failure code.
int32_t flush(MimeInflater* f) {
    NqMID* out = f->out;
    f->out = nullptr;
    if (!out) return 0;
    bool cut = NqMidResizeEx(out, f->used, kSoft);
    f->used = 0;
    if (!cut) {
        NqMidUnref(out);
        return 12;
    }
    return f->sink(f->context, out);
}

// Appends an output block to the current piece (its room doubling), a piece of kPiece bytes
// going to the sink. 0 or a failure code.
int32_t append(MimeInflater* f, const uint8_t* data, int32_t length) {
    if (f->used + length > kPiece)
        if (int32_t code = flush(f)) return code;
    int32_t room = NqMidGetSize(f->out);
    if (!f->out || f->used + length > room) {
        int32_t want = room < 8192 ? 8192 : room * 2;
        if (!f->out) f->out = NqMidAlloc(want, kSoft);
        else if (!NqMidResizeEx(f->out, want, kSoft)) return 12;
        if (!f->out) return 12;
    }
    memcpy(static_cast<uint8_t*>(NqMidGetPtr(f->out)) + f->used, data, size_t(length));
    f->used += length;
    return 0;
}

// Runs the bytes through inflate; 0 or a failure code.
int32_t run(MimeInflater* f, const uint8_t* data, int32_t length) {
    uint8_t block[kOutStep];
    f->z.next_in = const_cast<Bytef*>(data);
    f->z.avail_in = uInt(length);
    while (f->phase == kInflating) {
        f->z.next_out = block;
        f->z.avail_out = sizeof block;
        int rc = inflate(&f->z, Z_PARTIAL_FLUSH);
        int32_t n = int32_t(sizeof block - f->z.avail_out);
        if (rc == Z_MEM_ERROR) return 12;
        if (rc == Z_BUF_ERROR) break; // nothing more to do until more input comes
        if (rc != Z_OK && rc != Z_STREAM_END) return kMimeBadBody;
        if (n > f->limit - f->made) return kMimeTooLarge;
        if (n > 0) {
            if (f->gzip) f->crc = uint32_t(crc32(f->crc, block, uInt(n)));
            f->made += n;
            if (int32_t code = append(f, block, n)) return code;
        }
        if (rc == Z_STREAM_END) f->phase = f->gzip ? kTrailer : kDone;
        else if (f->z.avail_in == 0 && f->z.avail_out != 0) break; // all taken, all given
    }
    if (f->phase == kTrailer) {
        int32_t take = int32_t(f->z.avail_in);
        if (take > 8 - f->trailerLength) take = 8 - f->trailerLength;
        memcpy(f->trailer + f->trailerLength, f->z.next_in, size_t(take));
        f->trailerLength += take;
        if (f->trailerLength == 8) f->phase = kDone;
    }
    return 0; // bytes after the stream's end are left out
}

// Decides the kind from the held bytes (at the end: from what there is); 0, a failure code, or
// -1 while more bytes are needed.
int32_t begin(MimeInflater* f, bool atEnd) {
    const uint8_t* d = f->head;
    int32_t n = f->headLength;
    if (n < 3 && !atEnd) return -1;
    f->gzip = n >= 3 && d[0] == 0x1F && d[1] == 0x8B && d[2] == 8;
    int32_t at = 0;
    if (f->gzip) {
        at = gzip_header(d, n);
        if (at < 0 || (at == 0 && (atEnd || n == kHeadMax))) return kMimeBadBody;
        if (at == 0) return -1;
    }
    bool zlibbed = !f->gzip && n >= 2 && d[0] == 0x78 && ((d[0] << 8 | d[1]) % 31) == 0;
    f->z.zalloc = heap_alloc;
    f->z.zfree = heap_free;
    int rc = zlibbed ? inflateInit_(&f->z, "1.2.1", int(sizeof f->z))
                     : inflateInit2_(&f->z, -15, "1.2.1", int(sizeof f->z));
    if (rc == Z_MEM_ERROR) return 12;
    if (rc != Z_OK) return kMimeBadBody;
    f->begun = true;
    f->crc = uint32_t(crc32(0, Z_NULL, 0));
    f->phase = kInflating;
    return run(f, d + at, n - at);
}

// The end of a call: its last piece to the sink, or dropped after a failure.
int32_t settle(MimeInflater* f, int32_t code) {
    if (!code) return flush(f);
    if (f->out) NqMidUnref(f->out);
    f->out = nullptr;
    f->used = 0;
    return code;
}

} // namespace

MimeInflater* MimeInflaterNew(int32_t limit) {
    auto* f = static_cast<MimeInflater*>(NqMallocEx(int32_t(sizeof(MimeInflater)), kSoft));
    if (!f) return nullptr;
    memset(f, 0, sizeof *f);
    f->limit = limit <= 0 || limit > kMimeInflateMax ? kMimeInflateMax : limit;
    return f;
}

int32_t MimeInflaterFeed(MimeInflater* f, const uint8_t* data, int32_t length, MimeInflateSink sink,
                         void* context) {
    if (length <= 0) return 0;
    f->sink = sink;
    f->context = context;
    int32_t code = 0;
    if (f->phase == kSniffing) {
        int32_t take = kHeadMax - f->headLength;
        if (take > length) take = length;
        memcpy(f->head + f->headLength, data, size_t(take));
        f->headLength += take;
        data += take;
        length -= take;
        code = begin(f, false);
        if (code < 0) return 0;
    }
    if (!code && length > 0) code = run(f, data, length);
    return settle(f, code);
}

int32_t MimeInflaterEnd(MimeInflater* f, MimeInflateSink sink, void* context) {
    f->sink = sink;
    f->context = context;
    int32_t code = 0;
    if (f->phase == kSniffing) {
        code = f->headLength ? begin(f, true) : kMimeTooLarge; // no body arrived
        if (code < 0) code = kMimeBadBody;
    }
    if (!code && f->phase != kDone) code = kMimeBadBody; // cut short
    if (!code && f->gzip && (le32(f->trailer) != f->crc || le32(f->trailer + 4) != uint32_t(f->made)))
        code = kMimeBadBody;
    return settle(f, code);
}

void MimeInflaterFree(MimeInflater* f) {
    if (!f) return;
    if (f->begun) inflateEnd(&f->z);
    if (f->out) NqMidUnref(f->out);
    NqFree(f);
}
