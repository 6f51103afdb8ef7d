// The shared FreeType state: the memory record's functions on the kernel heap and the font
// streams read from flash files.
#include "native/com/veltra/grl/freetype/ft_shared.h"

#include <cstring>

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc/collector.h"
#include "jvm/runtime/gc/gc_entry.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"

FT_Library ft_library;
FT_Memory ft_memory;
LockWord ft_lock;
FtStreamOpeners ft_stream_openers = {ft_stream_open_utf16, ft_stream_open_path};

namespace {

void* heap_alloc(FT_Memory, long size) {
    if (size <= 0 || size > 0x7FFFFFFF) return nullptr;
    void* p = emalloc(u32(size));
    return is_error_ptr(p) ? nullptr : p;
}

void heap_free(FT_Memory, void* block) {
    if (block) efree(block);
}

void* heap_realloc(FT_Memory, long, long new_size, void* block) {
    if (new_size <= 0 || new_size > 0x7FFFFFFF) return nullptr;
    void* p = erealloc(block, u32(new_size));
    return is_error_ptr(p) ? nullptr : p;
}

} // namespace

FT_Memory ft_memory_new() {
    auto* m = static_cast<FT_Memory>(emallocz(sizeof(FT_MemoryRec_)));
    if (is_error_ptr(m)) return nullptr;
    m->alloc = heap_alloc;
    m->free = heap_free;
    m->realloc = heap_realloc;
    return m;
}

void ft_reclaim_dead() {
    gc_collectGarbage(1);
    gc_awaitNativeFinalizers();
}

void ft_internal_error(const char* message) {
    vm_throwByClassName(nullptr, "java/lang/InternalError", "%s", message);
}

FT_Stream ft_stream_open_utf16(const u16* chars, u32 length) {
    auto* s = static_cast<FT_Stream>(emallocz(sizeof(FT_StreamRec)));
    if (is_error_ptr(s)) return nullptr;
    FfsFile* f = ffs_open_w(ffs_jre_volume(), chars, length, "r");
    if (!f || is_error_ptr(f)) {
        efree(s);
        return nullptr;
    }
    s->size = ffs_size(f);
    s->descriptor.pointer = f;
    s->read = ft_stream_read;
    s->close = ft_stream_close;
    s->memory = ft_memory;
    return s;
}

FT_Stream ft_stream_open_path(const char* path) {
    u32 n = u32(strnlen(path, 511));
    u16 wide[512];
    for (u32 i = 0; i < n; i++)
        wide[i] = u8(path[i]);
    wide[n] = 0;
    return ft_stream_openers.utf16(wide, n);
}

unsigned long ft_stream_read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                             unsigned long count) {
    if (count == 0) return 0;
    auto* f = static_cast<FfsFile*>(stream->descriptor.pointer);
    if (offset > 0x7FFFFFFF || count > 0x7FFFFFFF) return 0;
    if (is_error(ffs_seek(f, s32(offset), 0))) return 0;
    return fs_read(buffer, u32(count), 1, f); // the bytes read
}

void ft_stream_close(FT_Stream stream) {
    ffs_close(static_cast<FfsFile*>(stream->descriptor.pointer));
    efree(stream);
}
