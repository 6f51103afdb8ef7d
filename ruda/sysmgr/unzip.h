// The system manager's zip reader: parses the central directory of an archive and inflates single
// members into new heap buffers.
#pragma once

#include "ruda/port/errors/errors.h"

struct FatFile;
struct ZipReader;

// Storage of an archive: its size, positioned reads and closing.
struct ZipReaderOps {
    ErrorCode (*size)(ZipReader* reader);
    // Returns dest, or null when [offset, offset + length) is not inside the archive or the
    // read fails.
    void* (*read)(ZipReader* reader, u32 offset, void* dest, u32 length);
    void (*close)(ZipReader* reader, u32 flags);
};

struct ZipReader {
    u16* name;    // heap copy of the archive's path, or null
    u32 size;     // archive size in bytes
    void* buf[2]; // freed by close when set
    const ZipReaderOps* ops;
    const u8* source; // memory archives: the block
    FatFile* file;    // FAT archives: the open file
};

struct ZipArchive {
    u16* name;
    FatFile* file; // FAT archives: the open file (closed by closeZip)
    ZipReader* reader;
    u8* directory; // heap copy of the whole central directory
    u32 directory_size;
    u32 directory_offset;
    u8** members; // each central-directory entry inside the copy
    u32 member_count;
};

// Error codes of the reader.
constexpr ErrorCode kZipDamaged = 0x807f1000u;      // damaged or unsupported archive
constexpr ErrorCode kZipEncrypted = 0x80790000u;    // an encrypted entry
constexpr ErrorCode kZipNoMemory = 0x80118000u;     // no memory for the directory
constexpr ErrorCode kZipNoBuffers = 0x80110000u;    // no memory for inflation buffers
constexpr ErrorCode kZipMemberFailed = 0x801f0000u; // bad index, unreadable or corrupt member
constexpr ErrorCode kZipBadLocal = 0x801f0001u;     // local header signature wrong
constexpr ErrorCode kZipBadMethod = 0x801f0002u;    // member method neither stored nor deflated
constexpr ErrorCode kZipMemberTooLarge = 0x807e2000u; // a member of 2 GB or more ("File too big")

// A ZipArchive over size bytes at address, or an ErrorCode; zipFindEND then reads its directory.
ZipArchive* parseZipFromMem(const void* address, u32 size);
// A ZipArchive over the file at the NUL-terminated UTF-16 path of the default FAT volume, or an
// ErrorCode (the lookup's, the open's or an allocation's); zipFindEND then reads its directory.
ZipArchive* parseZipFromFAT(const u16* path);
// Finds and checks the central directory and fills the member table; the archive, or an
// ErrorCode after closing and freeing it (an ErrorCode given is returned as it is).
ZipArchive* zipFindEND(ZipArchive* archive);
// A new heap buffer with member index's data and its length in *size_out; null with -1 for a
// directory member and null with 0 for an empty one; an ErrorCode otherwise (kZipMemberTooLarge
// for a member of 2 GB or more, whose length *size_out could not hold).
void* extractFromZip(ZipArchive* archive, u32 index, s32* size_out);
// Frees the reader and its parts; a FAT archive's file is closed and released.
void closeZip(ZipArchive* archive);
// Frees what closeZip leaves: the directory copy, the member table and the archive record.
void zipFreeArchive(ZipArchive* archive);

// The member's name (not NUL-terminated) and its length, for listings.
const char* zipMemberName(const ZipArchive* archive, u32 index, u32* length);
