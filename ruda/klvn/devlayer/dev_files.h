// The suite's files: a private tree whose paths begin with "/", kept below "/kelvane" on the
// flash file system's user volume, with files and listings addressed by small handles, side
// files for icons and descriptions, the fixed media categories and the free-space queries.
// Results are 0 or a count on success and one of the negative codes below on failure.
#pragma once

#include <cstdint>

enum : int32_t {
    kDevFsFailed = -1,
    kDevFsBadPath = -2,
    kDevFsPathTooLong = -3,
    kDevFsExists = -4,
    kDevFsNoFile = -5,
    kDevFsBusy = -8,
};

constexpr int32_t DevFsPathMax = 256;     // path buffers of the joining and listing calls
constexpr int32_t kDevFsKernelPath = 512; // the mapped path's buffer, terminator included
constexpr int32_t kDevFsHandles = 128;
constexpr const char kDevFsRoot[] = "/kelvane";

// Open modes (the low byte: 0 read, 1 write, 2 both; the high bits the existence rule).
enum : int32_t {
    kDevFsRead = 0,
    kDevFsWriteExisting = 1, // "a", then back to offset 0
    kDevFsReadWrite = 2,
    kDevFsAppendCreate = 257,
    kDevFsReadWriteCreate = 258,
    kDevFsTruncate = 513,
    kDevFsTruncateReadWrite = 514,
    kDevFsCreateTruncate = 769,
    kDevFsCreateTruncateReadWrite = 770,
    kDevFsCreateNew = 1281,
    kDevFsCreateNewReadWrite = 1282,
};

// Status: mode bits 0x1000 directory, 0x400 and 0x900 from the kernel's attribute bits 1 and 2.
struct DevFsStatRecord {
    uint32_t size;
    uint32_t mode;
    uint32_t mtime;
    uint32_t mtime2;
    uint32_t allocated;
    uint8_t type;
};
struct DevFsStatus {
    uint32_t size;
    uint32_t mode;
    uint32_t mtime;
    uint8_t type;
};
constexpr uint32_t kDevFsModeDirectory = 0x1000;

// Paths. A path is non-empty, starts with "/", holds no backslash and no ".." segment (-2), and
// fits the mapped buffer behind "/kelvane" (-3). A "." segment is kept as it is.
int32_t DevFsCheckPath(const char* path);
int32_t DevFsMapPath(const char* path, char out[kDevFsKernelPath]);
// out = directory, "/" unless the name starts with one, name (DevFsPathMax bytes, else -3):
// "/a/" and "b" give "/a//b". -1 for a nil, empty or "#" directory, -2 for a bad name.
int32_t DevFsJoin(const char* directory, const char* name, char out[DevFsPathMax]);
// The directory part keeps its trailing "/"; -1 when the path has no "/".
int32_t DevFsSplitPath(const char* path, char directory[DevFsPathMax], char name[DevFsPathMax]);
// The side file of a content path: "/device/" + path with "/" as "_" + ".ic" (1) or ".de" (2).
int32_t DevFsSideFilePath(const char* path, int32_t kind, char out[DevFsPathMax]);

// Files.
int32_t DevFsOpen(const char* path, int32_t mode);
int32_t DevFsClose(int32_t handle);
int32_t DevFsRead(int32_t handle, void* buffer, int32_t n);
int32_t DevFsWrite(int32_t handle, const void* buffer, int32_t n);
int32_t DevFsSeek(int32_t handle, int32_t offset, int32_t whence); // the new position
int32_t DevFsFlush(int32_t handle);
int32_t DevFsStatRaw(const char* path, DevFsStatRecord* out);
int32_t DevFsStat(const char* path, DevFsStatus* out); // 1 when found
int32_t DevFsCopy(const char* source, const char* target);
int32_t DevFsDelete(const char* path);
int32_t DevFsRename(const char* from, const char* to);
int32_t DevFsMkdir(const char* path);
int32_t DevFsRmdir(const char* path);
// Entries this port does not offer: -1 (attributes of a handle, file mapping) or 0.
int32_t DevFsGetHandleAttr(int32_t handle, uint32_t* out);
int32_t DevFsMapFile(int32_t handle, void** out);
int32_t DevFsUnmapFile(int32_t handle, void* mapped);
int32_t DevFsSyncMapped(int32_t handle);
int32_t DevFsGetDirAttr(const char* path, uint32_t* out);
int32_t DevFsSetDirAttr(const char* path, uint32_t value);

// Listings: a handle (0 on failure); ReadDir gives 0 and the next name, -1 at the end.
int32_t DevFsOpenDirRaw(const char* path);
int32_t DevFsReadDirRaw(char* buffer, int32_t size, int32_t handle);
int32_t DevFsCloseDirRaw(int32_t handle);
// How many handles are in use (files and listings).
int32_t DevFsHandlesInUse();

// The suite's directories (run level 0): the root, "/device", "/usr", the categories and
// "/sys/wappersist"; existing ones are kept.
int32_t DevFsCreateDirs();

// Free space of the suite's volume in bytes, -1 when the volume cannot say.
int64_t DevFsFreeSpace();
// out = 1 first; false for an empty path or an unknown quota type, else out = the free bytes.
bool DevQuotaGetFreeSpace(const char* path, const char* quotaType, uint32_t* out);

// Side files: 1 icon, 2 description. Writing length 0 deletes the side file.
int32_t DevFsWriteSideFile(const char* path, int32_t kind, const void* data, int32_t length);
int32_t DevFsReadSideFile(const char* path, int32_t kind, void* buffer, int32_t* length);

// Categories.
struct DevCategory {
    const char* path;
    bool hidden;
    char displayName[32];
    char attribute1[1024];
    char attribute2[1024];
    uint32_t typeBits;
    int32_t reserved;
};
constexpr int32_t kDevCategories = 9;
constexpr int32_t kDevVisibleCategories = 6;
struct DevCategoryListing;

const DevCategory* DevCategoryFind(const char* name);
const DevCategory* DevCategoryVisible(int32_t index); // the index-th visible category, or nil
uint32_t DevCategoryTypeBits(const char* path); // 0x2000000 outside every category
bool DevCategoryDisplayName(const char* name, char out[32]);
DevCategoryListing* DevCategoryListRoot(int32_t* count);
DevCategoryListing* DevFsOpenDir(const char* category);
// The next name (DevFsPathMax bytes) and whether it is a directory; false at the end.
bool DevCategoryNext(DevCategoryListing* listing, char* name, bool* isDirectory);
void DevCategoryRewind(DevCategoryListing* listing);
void DevCategoryClose(DevCategoryListing* listing);
