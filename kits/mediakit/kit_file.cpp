#include "kits/mediakit/kit_file.h"

#include "kits/mediakit/oscl.h"

namespace {

u32 units(const u16* s) {
    u32 n = 0;
    while (s && s[n])
        n++;
    return n;
}

bool is_file(VeltraFile* f) {
    u32 w = u32(reinterpret_cast<uptr>(f));
    return f && !(w >= 0x80000000u && w < 0x81000000u);
}

} // namespace

KitFile::KitFile(KitFile* shared) : holder_(shared ? shared->holder_ : nullptr), borrowed_(true) {}

KitFile::~KitFile() {
    if (!borrowed_ && holder_) {
        if (*holder_) media_file_close(*holder_);
        kit_heap_allocator.release(&kit_heap_allocator, holder_);
    }
}

const char* KitFile::mode_of(u32 flags) {
    if (flags & KIT_FILE_WRITE) return flags & KIT_FILE_APPEND ? "a+" : "w+";
    if (flags & KIT_FILE_APPEND) return "a+";
    if (flags & KIT_FILE_READ) return "r";
    if (flags & KIT_FILE_READ_UPDATE) return "r+";
    return "";
}

s32 KitFile::open(const u16* path, u32 flags) {
    if (borrowed_) return -1;
    if (!holder_) {
        holder_ = static_cast<VeltraFile**>(
            kit_heap_allocator.allocate(&kit_heap_allocator, sizeof(VeltraFile*)));
        if (!holder_) return -1;
        *holder_ = nullptr;
    }
    if (*holder_) return -1; // one file per object
    flags_ = flags;
    VeltraFile* f = media_file_open(path, s32(units(path)), mode_of(flags));
    *holder_ = is_file(f) ? f : nullptr;
    result_ = *holder_ ? 0 : -1;
    return result_;
}

s32 KitFile::open_descriptor(s32) {
    return -1;
}

u32 KitFile::read(void* buffer, u32 size, u32 count) {
    VeltraFile* f = media_file();
    return f ? media_file_read(buffer, size, count, f) : 0;
}

u32 KitFile::write(const void* buffer, u32 size, u32 count) {
    VeltraFile* f = media_file();
    return f ? media_file_write(buffer, size, count, f) : 0;
}

s32 KitFile::seek(s32 offset, s32 origin) {
    VeltraFile* f = media_file();
    if (!f) return -1;
    s32 whence = origin == KIT_SEEK_SET ? 0 : origin == KIT_SEEK_END ? 2 : 1;
    return media_file_seek(f, offset, whence);
}

s32 KitFile::tell() {
    VeltraFile* f = media_file();
    return f ? media_file_tell(f) : -1;
}

s32 KitFile::flush() {
    VeltraFile* f = media_file();
    return f ? media_file_flush(f) : -1;
}

s32 KitFile::end_of_file() {
    VeltraFile* f = media_file();
    return f ? media_file_eof(f) : -1;
}

s32 KitFile::close() {
    VeltraFile* f = media_file();
    if (!f) return -1;
    if (borrowed_) {
        media_file_flush(f);
        return 0;
    }
    media_file_close(f);
    *holder_ = nullptr;
    return 0;
}

u32 KitFile::remove(const u16* path) {
    return media_file_delete(path, s32(units(path)));
}
