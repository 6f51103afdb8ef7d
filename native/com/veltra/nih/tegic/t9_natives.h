// The T9 natives' process-wide state and the callbacks they give the T9 layer (kits/t9). The
// user database buffer and its path are shared with the browser suite's T9 input, which sets
// the buffer up through SetupT9DataBase.
#pragma once

#include "kits/t9/t9.h"

struct T9NativeState {
    u16* ldb_path; // UTF-16, NUL-terminated copies (kernel heap)
    u16* udb_path;
    u16* cdb_path;
    u16* chinese_path; // taken on the first Chinese initialisation only
    u16 language;
    u8* udb;       // kT9UdbSize bytes once set up
    u8* cdb;       // kT9CdbSize bytes
    u16 udb_saved; // change counters last saved
    u16 cdb_saved;
    u8* ldb; // the cached language database
    u32 ldb_size;
    u16 ldb_language;
    u8* chinese; // the whole Chinese database file, kept once read
    u32 chinese_size;
};
extern T9NativeState t9_state;

// The file at path (UTF-16, NUL-terminated) read whole from the volume into a new kernel-heap
// buffer; false (nothing allocated) when it is not a non-empty regular file or not all of it
// could be read.
bool t9_readFile(u32 volume, const u16* path, u8** buffer, u32* size);
// Replaces the file with size bytes of the buffer, through a new file that takes the old one's
// name, so that a failed save leaves the old database whole; false when not saved.
bool t9_saveFile(u32 volume, const u16* path, const u8* buffer, u32 size);

// A copy of the chars and a terminating 0 in a new heap block, the slot's old copy freed first;
// false with OutOfMemoryError raised when it cannot be had; an empty text leaves the slot null.
bool copyToGlobal(u16** slot, const u16* chars, u32 count);

extern "C" {
// The slot's database: 0 when it holds one already or one was set up (read from the user-data
// volume, or zero-filled when no file of exactly size bytes could be read), 1 on failure.
u32 SetupT9DataBase(u8** slot, const u16* path, u32 size, u16* saved, const char* name);
u32 LoadT9LDB(T9Record* request, u32 unused, const u8** buffer, u32* word);
u32 t9_readChineseLdb(T9Record* unused, void* header);
u32 t9_handleRequest(T9Record* record, T9Request* request);
u32 t9_classifyChar(T9Record* record, const u16* character);
}
