// The suite's file interface, as the streams use it: the device layer's files (paths of the
// suite's tree, modes of its open table). Descriptors are positive; errors are negative values.
#pragma once

#include <cstdint>

#define NQFS_IS_ERR(v) ((v) < 0)

enum : int32_t {
    kNqFsReadOnly = 0x000,
    kNqFsWriteOnly = 0x001,
    kNqFsReadWrite = 0x002,
    kNqFsCreate = 0x100,
    kNqFsAppendCreate = 257, // writing, creating a missing file
    kNqFsMaxPath = 256,
};

// Results besides the handles: -1 any failure, -3 a name too long (copy and rename), -4 the
// target exists, -5 no such file.
enum : int32_t {
    kNqFsErrAny = -1,
    kNqFsErrOk = 0,
    kNqFsErrTooLong = -3,
    kNqFsErrExists = -4,
    kNqFsErrNoFile = -5,
};
enum : int32_t { kNqFsSeekSet = 0, kNqFsSeekCur = 1, kNqFsSeekEnd = 2 };

// A file's status: size, attributes (0x1000 a directory; 0x400 and 0x900 as the device layer
// reports them), three times (seconds since 1970, 0 when the layer keeps none) and the state
// byte (0 ordinary files, 2 the device layer's virtual folders beginning with "#").
enum : uint32_t { kNqFsAttrDir = 0x1000 };
struct NqFsStatus {
    int32_t size;
    uint32_t attributes;
    uint32_t date;
    uint32_t changed;
    uint32_t created;
    uint8_t state;
};

// Side resources of a file: 1 icon, 2 description, 4 display name (read only).
enum : int32_t {
    kNqFsResourceIcon = 1,
    kNqFsResourceDescription = 2,
    kNqFsResourceDisplayName = 4,
};

// A path the file layer never hands on: nil, of kNqFsMaxPath characters or more, or with a ".."
// component.
bool NqFsPathRefused(const char* path);

int32_t NqFsOpen(const char* path, int32_t mode, int32_t permissions = 0);
int32_t NqFsClose(int32_t fd);
int32_t NqFsRead(int32_t fd, void* buffer, int32_t length);
int32_t NqFsWrite(int32_t fd, const void* bytes, int32_t length);
int32_t NqFsSeek(int32_t fd, int32_t offset, int32_t origin); // 0 start, 1 current, 2 end
int32_t NqFsFlush(int32_t fd); // pushes the file's data to the device
int32_t NqFsDelete(const char* path);
int32_t NqFsRemove(const char* path); // the same as NqFsDelete
int32_t NqFsStat(const char* path, NqFsStatus* status); // kNqFsErrOk or negative
// The free bytes of the suite's volume; negative when the volume cannot say.
int64_t NqFsFreeSpace();
// The storage a file or folder lies on and that storage's free bytes (negative: it cannot
// say); false when the path cannot be read. The suite's tree lies on one volume, storage 0.
inline bool NqFsStorageOf(const char* path, int32_t* storage, int64_t* free) {
    NqFsStatus st{};
    if (!path || NqFsStat(path, &st) != kNqFsErrOk) return false;
    if (storage) *storage = 0;
    if (free) *free = NqFsFreeSpace();
    return true;
}
// Both paths checked: nil -1, kNqFsMaxPath characters or more -3. Copy: -5 a missing source,
// -4 an existing target (-1 a directory), 512 bytes at a time. Rename: -4 an existing target.
int32_t NqFsCopy(const char* source, const char* target);
int32_t NqFsRename(const char* source, const char* target);
// Folders of their own (a folder also exists while files lie below it): make one inside an
// existing folder (-4 when the path exists, -1 a missing parent or a refused path), and remove
// one that holds nothing (-1 when it holds something or is no folder, -5 when it is missing).
int32_t NqFsMakeFolder(const char* path);
int32_t NqFsRemoveFolder(const char* path);
// folder + "/" (unless either side brings one) + name; -3 when it does not fit, -1 or -2 for
// a folder or name the device layer refuses.
int32_t NqFsJoinPath(const char* folder, const char* name, char out[kNqFsMaxPath]);
// 0 when both paths may reach the device layer, else the result above.
int32_t NqFsCheckPathPair(const char* source, const char* target);
// Side resources: a length of 0 or less deletes one; reading into a buffer that is too small
// fails and reports the length needed in *length.
int32_t NqFsSetResource(const char* path, int32_t kind, const void* data, int32_t length);
int32_t NqFsGetResource(const char* path, int32_t kind, void* buffer, int32_t* length);

// Listings of the device layer: every category folder, or the entries of one category's folder
// (full paths, "." and ".." skipped). Nil when the folder cannot be listed.
struct NqFsListing;
NqFsListing* NqFsListCategories();
NqFsListing* NqFsListFolder(const char* folder);
bool NqFsListNext(NqFsListing* listing, char path[kNqFsMaxPath], bool* directory);
void NqFsListRewind(NqFsListing* listing);
void NqFsListClose(NqFsListing* listing);
// The device layer's categories: the bits of the category holding a path (0x2000000 for none),
// a category folder's display name (32 bytes) and its two descriptions (1024 bytes each; which
// is 1 or 2); false when the layer has none.
enum : int32_t { kNqFsDisplayNameMax = 32, kNqFsDescriptionMax = 1024 };
uint32_t NqFsCategoryBits(const char* path);
bool NqFsCategoryDisplayName(const char* path, char out[kNqFsDisplayNameMax]);
bool NqFsCategoryDescription(const char* path, int32_t which, char out[kNqFsDescriptionMax]);

// Host build only: after `writes` more writes every write fails (-1), so a test can cut a file
// at any write; a negative count lifts the limit. NqFsHostCut tells whether a write was refused.
void NqFsHostFailAfterWrites(int32_t writes);
bool NqFsHostCut();
// Host build only: the same for every change of the tree, a file made, a write or a delete
// (each refused once `changes` were made); NqFsHostChanges counts those made since.
void NqFsHostFailAfterChanges(int32_t changes);
int32_t NqFsHostChanges();
// Host build only: the handles open now.
int32_t NqFsHostOpenHandles();
// The host build's file layer forgets every file, open handle and side resource (their bytes
// live on the suite heap: called before the heap ends, so the next start finds an empty file
// tree); the device's files stay on its flash.
void NqFsHostDropAll();
// Host build only: the attribute bits a file's status reports (0x400 read, 0x100 rename, 0x800
// delete; a new file has 0x400); false for no such file.
bool NqFsHostSetAttributes(const char* path, uint32_t attributes);
// The free bytes the host's quota query and NqFsFreeSpace report (negative: they fail);
// 1 MiB at first.
void NqFsHostSetFreeSpace(int64_t bytes);
// Host build only: how many files the layer holds at most (96 at first, at most 20000); files
// beyond a lowered limit stay.
void NqFsHostSetFileLimit(int32_t files);
