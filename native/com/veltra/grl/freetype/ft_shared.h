// The system's one FreeType library and what every user of it shares: the memory record on the
// kernel heap, the lock taken around every FreeType call on the library, a face or a size, and
// the stream openers over the flash file system.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"

extern FT_Library ft_library;
extern FT_Memory ft_memory;
extern LockWord ft_lock;

using FtStreamOpenerUtf16 = FT_Stream (*)(const u16* chars, u32 length);
using FtStreamOpenerPath = FT_Stream (*)(const char* path);
// Entry 0 opens a UTF-16 path (the Java faces), entry 1 an 8-bit path (the browser suite);
// either may be replaced at run time.
struct FtStreamOpeners {
    FtStreamOpenerUtf16 utf16;
    FtStreamOpenerPath path;
};
extern FtStreamOpeners ft_stream_openers;

// A font stream record over the file of that path on the volume holding /jre, or null.
FT_Stream ft_stream_open_utf16(const u16* chars, u32 length);
FT_Stream ft_stream_open_path(const char* path);
unsigned long ft_stream_read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                             unsigned long count);
void ft_stream_close(FT_Stream stream);

// A fresh memory record bound to the kernel heap, or null.
FT_Memory ft_memory_new();

// FreeType ran out of memory: faces and sizes that died still hold theirs until their
// finalizers have run. A full collection, then a wait for the finalizers while they make
// progress. Called without ft_lock held: the finalizers take it.
void ft_reclaim_dead();

// Raises java/lang/InternalError with the message.
void ft_internal_error(const char* message);
