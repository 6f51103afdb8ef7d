// The file input and output streams over the suite's file layer.
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_istream.h"
#include "browser/framework/common/nq_ostream.h"
#include "browser/framework/core/nq_assert.h"

NqFileIStream::~NqFileIStream() {
    close();
}

int32_t NqFileIStream::open(const char* path) {
    close();
    int32_t fd = NqFsOpen(path, kNqFsReadOnly, 0);
    if (NQFS_IS_ERR(fd)) return fd;
    fFd = fd;
    fPosition = 0;
    return 0;
}

void NqFileIStream::close() {
    if (fFd >= 0 && NqFsClose(fFd) == 0) fFd = -1;
}

uint32_t NqFileIStream::getLength() {
    if (fFd < 0) return 0;
    int32_t end = NqFsSeek(fFd, 0, 2);
    return NQFS_IS_ERR(end) ? 0 : static_cast<uint32_t>(end);
}

bool NqFileIStream::atEnd() {
    if (fFd < 0) return true;
    // The stream reads at its own position, so that is where the file stands in its reads.
    int32_t curr = NqFsSeek(fFd, static_cast<int32_t>(fPosition), 0);
    int32_t end = NqFsSeek(fFd, 0, 2);
    NQ_ASSERT(curr >= 0 && end >= 0);
    NQ_ASSERT(curr <= end);
    if (curr < 0 || end < 0) return true;
    if (curr != end) NqFsSeek(fFd, curr, 0);
    return curr >= end;
}

uint32_t NqFileIStream::rawRead(void* buffer, uint32_t n) {
    if (fFd < 0 || n == 0) return 0;
    if (NQFS_IS_ERR(NqFsSeek(fFd, static_cast<int32_t>(fPosition), 0))) return 0;
    int32_t got = NqFsRead(fFd, buffer, static_cast<int32_t>(n));
    return NQFS_IS_ERR(got) ? 0 : static_cast<uint32_t>(got);
}

NqFileOStream::~NqFileOStream() {
    Close();
}

int32_t NqFileOStream::Open(const char* path) {
    Close();
    NQ_ASSERT_MSG(NQFS_IS_ERR(fFd), "NQFS_IS_ERR(fFd)");
    int32_t fd = NqFsOpen(path, kNqFsAppendCreate, 0);
    if (NQFS_IS_ERR(fd)) return fd;
    fFd = fd;
    return 0;
}

void NqFileOStream::Close() {
    if (fFd >= 0 && NqFsClose(fFd) == 0) fFd = -1;
}

bool NqFileOStream::AtEnd() {
    if (fFd < 0) return true;
    int32_t curr = NqFsSeek(fFd, 0, 1);
    int32_t end = NqFsSeek(fFd, 0, 2);
    NQ_ASSERT_MSG(!NQFS_IS_ERR(curr), "!NQFS_IS_ERR(curr)");
    NQ_ASSERT_MSG(!NQFS_IS_ERR(end), "!NQFS_IS_ERR(end)");
    NQ_ASSERT_MSG(curr <= end, "curr <= end");
    if (curr != end && curr >= 0) NqFsSeek(fFd, curr, 0);
    return curr == end;
}

uint32_t NqFileOStream::write(const void* data, uint32_t length) {
    if (fFd < 0) return 0;
    if (NQFS_IS_ERR(NqFsSeek(fFd, static_cast<int32_t>(GetByteCount()), 0))) return 0;
    int32_t n = NqFsWrite(fFd, data, static_cast<int32_t>(length));
    return NQFS_IS_ERR(n) ? 0 : static_cast<uint32_t>(n);
}
