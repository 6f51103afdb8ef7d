// The kit's file port: files on the handset's own file systems go to the media file layer;
// any other path is handed to the Java file peer through the calling thread's file channel.
// A delegated record is served only on the channel it was opened on.
#include <cstring>

#include "kits/mediakit/oscl.h"
#include "ruda/arm/cpu.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/pvmedia/file/veltra_file.h"
#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/net/peer.h"

namespace {

bool delegated_on(const VeltraFile* f, const PeerChannel* c) {
    return veltra_file_is_open(f) && f->kind == VFILE_DELEGATED && c && f->handle == c;
}

// One operation on the channel for record f: the peer's answer.
u32 ask(PeerChannel* c, VeltraFile* f, s32 op, s32 a1 = 0, s32 a2 = 0, s32 a3 = 0) {
    c->busy = 1;
    c->operation = op;
    c->arg1 = a1;
    c->arg2 = a2;
    c->arg3 = a3;
    c->current_file = ptr_word(f);
    c->answer = 0;
    u32 r = media_file_peer_call(c);
    c->busy = 0;
    return r;
}

bool native(const VeltraFile* f) {
    return veltra_file_is_open(f) && f->kind >= VFILE_FFS && f->kind <= VFILE_RAM;
}

} // namespace

VeltraFile* media_file_open(const u16* path, s32 length, const char* mode) {
    VeltraFile* f = veltra_file_open_mode(path, length, mode);
    if (f) return f;
    if (length < 0 || length > VFILE_PATH_MAX) return word_ptr<VeltraFile>(MFILE_E_NO_CHANNEL);
    PeerChannel* c = media_file_channel();
    if (!c) return word_ptr<VeltraFile>(MFILE_E_NO_CHANNEL);
    if (c->busy) return word_ptr<VeltraFile>(MFILE_E_BUSY);
    auto* record = static_cast<VeltraFile*>(emallocz(sizeof(VeltraFile)));
    if (!record || is_error_ptr(record)) return word_ptr<VeltraFile>(MFILE_E_NO_MEMORY);
    record->kind = VFILE_DELEGATED;
    record->handle = c;
    u32 r = ask(c, record, MFILE_OPEN, length, s32(ptr_word(path)), s32(ptr_word(mode)));
    if (is_error(r)) {
        efree(record);
        return word_ptr<VeltraFile>(r);
    }
    return record;
}

s32 media_file_close(VeltraFile* f) {
    if (!veltra_file_is_open(f)) return -1;
    if (native(f)) return veltra_file_close(f);
    PeerChannel* c = media_file_channel();
    if (!delegated_on(f, c)) return -1;
    ask(c, f, MFILE_CLOSE);
    if (c->current_file == ptr_word(f)) c->current_file = 0;
    efree(f);
    return 0;
}

u32 media_file_read(void* buffer, u32 size, u32 count, VeltraFile* f) {
    if (native(f)) return veltra_file_read(buffer, size, count, f);
    PeerChannel* c = media_file_channel();
    u64 wide = u64(size) * u64(count);
    if (!delegated_on(f, c) || wide == 0 || wide > 0x7FFFFFFFu) return 0;
    // The peer answers with the bytes read (a Java byte array), never more than asked.
    u32 bytes = ask(c, f, MFILE_READ, s32(ptr_word(buffer)), s32(size), s32(count));
    if (is_error(bytes) || bytes == 0) return 0;
    u32 n = media_peer_bytes_count(bytes);
    if (n > u32(wide)) return 0;
    memcpy(buffer, media_peer_bytes_data(bytes), n);
    return n / size;
}

u32 media_file_write(const void* buffer, u32 size, u32 count, VeltraFile* f) {
    if (native(f)) return veltra_file_write(buffer, size, count, f);
    PeerChannel* c = media_file_channel();
    u64 wide = u64(size) * u64(count);
    if (!delegated_on(f, c) || wide == 0 || wide > 0x7FFFFFFFu) return 0;
    u32 r = ask(c, f, MFILE_WRITE, s32(ptr_word(buffer)), s32(size), s32(count));
    return is_error(r) || r > count ? 0 : r;
}

s32 media_file_seek(VeltraFile* f, s32 offset, s32 whence) {
    if (native(f)) return veltra_file_seek(f, offset, whence) == 0 ? 0 : -1;
    PeerChannel* c = media_file_channel();
    if (!delegated_on(f, c)) return -1;
    u32 r = ask(c, f, MFILE_SEEK, offset, whence);
    return is_error(r) ? -1 : s32(r);
}

s32 media_file_tell(VeltraFile* f) {
    if (native(f)) return veltra_file_tell(f);
    PeerChannel* c = media_file_channel();
    if (!delegated_on(f, c)) return -1;
    u32 r = ask(c, f, MFILE_TELL);
    return is_error(r) ? -1 : s32(r);
}

s32 media_file_flush(VeltraFile* f) {
    if (native(f)) return veltra_file_flush_unbuffered(f);
    PeerChannel* c = media_file_channel();
    if (!delegated_on(f, c)) return -1;
    u32 r = ask(c, f, MFILE_FLUSH);
    return is_error(r) ? -1 : s32(r);
}

s32 media_file_eof(VeltraFile* f) {
    PeerChannel* c = media_file_channel();
    bool current = c && veltra_file_is_open(f) && c->current_file == ptr_word(f);
    if (native(f) && !current) return s32(veltra_file_eof(f));
    if (!c) return 1;
    if (!delegated_on(f, c) && !current) return -1;
    u32 r = ask(c, f, MFILE_EOF);
    return is_error(r) ? -1 : s32(r);
}

u32 media_file_delete(const u16* path, s32 length) {
    if (!media_file_channel()) return MFILE_E_NO_CHANNEL;
    return veltra_file_delete(path, length);
}
