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

// Host build only: after `writes` more writes every write fails (-1), so a test can cut a file
// at any write; a negative count lifts the limit. NqFsHostCut tells whether a write was refused.
void NqFsHostFailAfterWrites(int32_t writes);
bool NqFsHostCut();
