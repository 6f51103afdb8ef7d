// Resource files in the "IREZ" format: the table of registered files, lookups by type and id
// or index, the soundbank, compression and scrambling.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"

struct FfsFile;

constexpr u32 kSndResTag = 0x464C4154; // "FLAT"
constexpr u32 kSndResFiles = 8;

struct SndResFile;
using SndResRead = s32 (*)(SndResFile* f, void* buffer, u32 count);
using SndResSeek = s32 (*)(SndResFile* f, u32 offset);
using SndResClose = void (*)(SndResFile* f);

struct SndResFile {
    u32 tag;
    u8 open;
    u8 copy_out;
    u16 pad;
    u8* image; // the whole file in memory, or null
    u32 size;
    u32 position;
    u32 references;
    FfsFile* file;
    u16* path;
    SndResRead read;
    SndResSeek seek;
    SndResClose close;
    SndResFile* memory_copy;
};

// Four-character types as big-endian words ("INST" = 0x494E5354).
constexpr u32 snd_type(const char (&t)[5]) {
    return u32(u8(t[0])) << 24 | u32(u8(t[1])) << 16 | u32(u8(t[2])) << 8 | u8(t[3]);
}

SndResFile* snd_openResourceFile(const char* path);
void snd_closeResourceFile(SndResFile* file);
SndResFile* snd_openSoundbank();
// Registers a file image held in memory (not copied; the caller keeps it alive), or null.
SndResFile* snd_openMemoryResourceFile(const void* image, u32 size);
void* snd_getResource(u32 type, s32 id, u32* length);
void* snd_getIndexedResource(u32 type, u32 index, s32* id, u8* name, u32* length);
void snd_getResourceName(u32 type, s32 id, char* name);
SndResFile* snd_currentResourceFile();
void snd_setCurrentResourceFile(SndResFile* file);
u32 snd_resourceFileCount();

// One file.
s32 snd_resSeek(SndResFile* f, u32 offset);
s32 snd_resRead(SndResFile* f, void* buffer, u32 count);
s32 snd_resTell(SndResFile* f);
s32 snd_resSize(SndResFile* f);
const u8* snd_resPointer(SndResFile* f);
s32 snd_resSkip(SndResFile* f, s32 delta);
bool snd_resValid(SndResFile* f);
// The walks over one file: by type and id, or the index-th of a type. On success the data, its
// length and the length-prefixed name (256 bytes, may be null); null when absent. The data is a
// new block (SND_RES_COPY), may point into a memory image without copy-out (SND_RES_POINT), or
// is not read at all (SND_RES_NAME: the result is then only non-null).
enum : u32 { SND_RES_COPY = 0, SND_RES_POINT = 1, SND_RES_NAME = 2 };
void* snd_resFind(SndResFile* f, u32 type, s32 id, u8* name, u32* length, u32 how);
void* snd_resFindIndexed(SndResFile* f, u32 type, u32 index, s32* id, u8* name, u32* length);

// Bank description and version.
struct SndBankInfo {
    u32 number;
    char name[4096];
    char text[4096];
};
static_assert(sizeof(SndBankInfo) == 8196);
bool snd_getBankInfo(SndBankInfo* info);
void snd_getBankVersion(u16* version); // major, minor, sub-version

// Compression and scrambling.
constexpr u32 kSndMaxDecompressed = 16u << 20;
void* snd_decompress(const void* data, u32 length, bool plain_only);
// The LZSS stage alone into out (size bytes): the bytes written, or -1 for a bad reference.
s32 snd_lzssExpand(const u8* in, u32 length, u8* out, u32 size);
void snd_descramble(void* buffer, u32 length);
void snd_scramble(void* buffer, u32 length);
u32 snd_scrambledStringLength(const char* text, u32 room);
void snd_descrambleString(char* out, const char* text, u32 room, u32 mode);
char* snd_descrambleStringCopy(const char* text, u32 room);
