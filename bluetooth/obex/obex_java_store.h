// The object store that Java serves (paths that begin with "[J]"): each request is an OBEX
// event carrying an ObexFsRequest block to the queue of the path's service, and the caller waits
// for Java's answer through obex_fs_reply. Files Java opened are then read and written here
// through a 32768-byte read cache and write buffer.
#pragma once

#include "bluetooth/obex/obex_service.h"

struct VeltraFile;

constexpr u32 OBEX_FS_BUFFER = 32768;
constexpr u32 OBEX_FS_INFO = 284;
constexpr u32 OBEX_FS_SEARCHES = 32;
constexpr u32 OBEX_FS_MAGIC = 0x32F4A;

// Reply codes and their texts.
enum : u16 { OBEX_FS_FAILED = 0, OBEX_FS_OK = 1, OBEX_FS_DENIED = 2, OBEX_FS_NOT_FOUND = 3 };
u16 obex_fs_reply_code(s32 java_status);
const char* obex_fs_reply_text(u32 code);

struct ObexFsRequest {
    char text1[256], text2[256], text3[256];
    u32 n, m;
};
static_assert(sizeof(ObexFsRequest) == 776);

struct ObexFsFile {
    VeltraFile* file;
    u32 mode;
    u32 cache_offset, cache_length;
    bool writing; // the buffer holds data to write, else read cache
    char path[256];
    u8 buffer[OBEX_FS_BUFFER];
};

// What obex_fs_init hands the stack: the magic word, then the operations.
struct ObexFsTable {
    u32 magic;
    obex::StoreOps ops;
};
const ObexFsTable* obex_fs_init();
void obex_fs_reply_status(u32 code);
// Java's answer: the status (-2 OK, -3 denied, -4 not found, else failed), an answer text from
// the heap (taken over and freed here) or null, a value and a 284-byte information block or null.
void obex_fs_reply(s32 java_status, char* answer, u32 value, const u8* info);

extern const obex::StoreOps obex_java_store_ops;

// The buffered file access on its own (for tests): the media file operations it uses are given
// as a table.
struct ObexFsFileOps {
    s32 (*seek)(VeltraFile* f, s32 offset, s32 whence);
    u32 (*eof)(VeltraFile* f);
    u32 (*read)(void* buffer, u32 size, u32 count, VeltraFile* f);
    u32 (*write)(const void* data, u32 size, u32 count, VeltraFile* f);
    s32 (*tell)(VeltraFile* f);
};
extern const ObexFsFileOps* obex_fs_file_ops;
u32 obex_fs_read(ObexFsFile* o, u32 offset, u32 length, u8* buffer, u32* count);
u32 obex_fs_write(ObexFsFile* o, u32 offset, u32 length, const u8* data, u32* count);
u32 obex_fs_flush(ObexFsFile* o);
