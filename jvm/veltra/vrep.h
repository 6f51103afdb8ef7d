// The class archive repository: the boot class path of the virtual machine. Archives (zip, jar and
// the packed class archive) are indexed on their first search by the MD5 digest of each member's
// path, and members are read whole into heap buffers.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/errors/errors.h"

struct VrepArchive;

// Storage of an archive.
struct VrepArchiveOps {
    // Stores the archive's size; 0, or non-zero when the archive cannot be used.
    u32 (*open)(VrepArchive* archive);
    // Returns buffer, or null when [offset, offset + length) is not inside the archive, the
    // archive has no open file, or the read fails.
    void* (*fill)(VrepArchive* archive, u32 offset, void* buffer, u32 length);
    // flags 3: close the file and drop the index (the built-in archive only drops the index).
    void (*close)(VrepArchive* archive, u32 flags);
};

// The triples by kind: FAT file, flash file, built-in archive.
enum : u32 { kVrepFat = 1, kVrepFlash = 2, kVrepBuiltIn = 3 };
extern const VrepArchiveOps vrep_archive_ops[3];

// One central-directory record of an indexed zip archive.
struct VrepZipEntry {
    VrepZipEntry* next; // next entry of the same bucket
    u8 key[12];         // first 12 bytes of the MD5 digest of the member's path
    u32 offset;         // offset of the member's central-directory record
};

struct VrepArchive {
    LockWord lock; // held while the archive is indexed or read
    VrepArchive* next;
    u16* name; // heap copy of the path (UTF-16, NUL-terminated)
    u32 size;
    void* index; // zip: VrepZipEntry* buckets; packed: 8-byte keys; null until first searched
    u32 index_count;
    VrepZipEntry* entries; // zip only; null for a packed archive
    u32 entry_count;
    const VrepArchiveOps* ops;
    void* handle; // the open file, or the base of the built-in archive
};

struct VrepMember {
    void* buffer; // heap; freed by the caller with efree
    u32 length;
};

constexpr u32 kVrepPackedMagic = 0xdeadbabeu;

constexpr ErrorCode kVrepNotFound = 0x80720000u;
constexpr ErrorCode kVrepMisc = 0x801f0000u;
constexpr ErrorCode kVrepBadHeader = 0x801f0001u;
constexpr ErrorCode kVrepBadMethod = 0x801f0002u;
constexpr ErrorCode kVrepNoMemory = 0x80110000u;
constexpr ErrorCode kVrepCompression = 0x807f1000u;

// Reads the member at path (NUL-terminated; one leading '/' ignored) whole: 0 and a heap buffer,
// kVrepNotFound, or an out-of-memory code (0x8011xxxx).
ErrorCode vrep_openFile(const char* path, VrepMember* result);
// The same from the archives in "jre/lib/ext" of the user-writable volumes (1 to 4), which are
// never on the boot class path: their classes are defined by a class loader, with ordinary trust.
ErrorCode vrep_openExtensionFile(const char* path, VrepMember* result);
// 1 when some archive of the boot class path holds path, else 0; reads no member data.
int vrep_hasEntry(const char* path);
// Builds the class path from "jre/lib/ext" of flash volumes 0 to 4, once: the system volume's
// (0) archives make the boot class path, the other volumes' the extension archives. 0 when at
// least one directory could be listed, else -1.
s32 vrep_setupClassPath();
// Registers the built-in archive of the system image (when it carries a real one).
void vrep_initImage();
// Registers size bytes at base as the built-in archive under the name "Image"; 0 or 1.
u32 vrep_initImageFrom(const void* base, u32 size);
// kind kVrepFat or kVrepFlash; the repository then owns the open file. 0 when registered, else 1.
u32 vrep_registerArchive(u32 kind, const u16* path, void* file);

// An archive of a user-writable volume: 0 when registered, else 1.
u32 vrep_registerExtensionArchive(const u16* path, void* file);

VrepArchive* vrep_newArchive(const u16* name, const VrepArchiveOps* ops, void* handle);
void vrep_freeArchive(VrepArchive* archive);

// Internal steps, offered for tests and tools.
// The end record of a zip archive: a new 22-byte heap block, null when there is none, or an
// ErrorCode.
u8* vrep_zipFindEND(VrepArchive* archive);
ErrorCode vrep_buildZipIndex(VrepArchive* archive);
ErrorCode vrep_loadIndex(VrepArchive* archive);
// With the archive locked: reads the member whose path digest is digest.
ErrorCode vrep_readMember(VrepArchive* archive, const u8 digest[16], VrepMember* result);
// The MD5 digest of length bytes of path (the first 12 bytes key zip archives, the first 8 packed
// ones); 0, or kVrepNoMemory when an unaligned path could not be copied.
ErrorCode vrep_digestPath(const char* path, u32 length, u8 digest[16]);

// Every archive closed and dropped, the class path forgotten (tests and tools).
void vrep_shutdown();
// The archives of the search order, first to last (tests and tools).
VrepArchive* vrep_firstArchive();
VrepArchive* vrep_firstExtensionArchive();
