// The seekable memory and file sources and the memory and file contents the image decoders
// read until the content model lands. Waits for the content model.
#include "browser/framework/image/content_standin.h"

#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

int32_t moved(int32_t base, int32_t offset, int32_t size) {
    int64_t p = int64_t(base) + offset;
    return p < 0 || p > size ? -1 : int32_t(p);
}

class SeekableMemory : public NqSeekableSource {
  public:
    explicit SeekableMemory(NqMID* data) : fData(data), fSize(NqMidGetSize(data)) { NqMidRef(data); }
    ~SeekableMemory() override { NqMidUnref(fData); }
    int32_t read(void* buffer, int32_t length) override {
        if (length <= 0 || fPosition >= fSize) return 0;
        int32_t n = length < fSize - fPosition ? length : fSize - fPosition;
        if (NqMidRead(fData, fPosition, n, buffer) != n) return 0;
        fPosition += n;
        return n;
    }
    int32_t seek(int32_t offset, int32_t whence) override {
        int32_t base = whence == 0 ? 0 : whence == 1 ? fPosition : whence == 2 ? fSize : -1;
        if (base < 0) return -1;
        int32_t p = moved(base, offset, fSize);
        if (p >= 0) fPosition = p;
        return p;
    }
    int32_t tell() override { return fPosition; }
    int32_t size() override { return fSize; }

  private:
    NqMID* fData;
    int32_t fSize;
    int32_t fPosition = 0;
};

class SeekableFile : public NqSeekableSource {
  public:
    SeekableFile(int32_t fd, int32_t size) : fFile(fd), fSize(size) {}
    ~SeekableFile() override { NqFsClose(fFile); }
    int32_t read(void* buffer, int32_t length) override {
        if (length <= 0) return 0;
        int32_t n = NqFsRead(fFile, buffer, length);
        return n < 0 ? 0 : n;
    }
    int32_t seek(int32_t offset, int32_t whence) override {
        int32_t here = NqFsSeek(fFile, 0, 1);
        int32_t base = whence == 0 ? 0 : whence == 1 ? here : whence == 2 ? fSize : -1;
        if (base < 0) return -1;
        int32_t p = moved(base, offset, fSize);
        if (p < 0) return -1;
        return NqFsSeek(fFile, p, 0);
    }
    int32_t tell() override { return NqFsSeek(fFile, 0, 1); }
    int32_t size() override { return fSize; }

  private:
    int32_t fFile;
    int32_t fSize;
};

} // namespace

NqSeekableSource* NqSeekableSource::OpenFile(const char* path, const char*) {
    if (!path) return nullptr;
    int32_t fd = NqFsOpen(path, kNqFsReadOnly);
    if (NQFS_IS_ERR(fd)) return nullptr;
    int32_t size = NqFsSeek(fd, 0, 2);
    if (size < 0 || NqFsSeek(fd, 0, 0) != 0) {
        NqFsClose(fd);
        return nullptr;
    }
    return new SeekableFile(fd, size);
}

NqSeekableSource* NqSeekableSource::OpenMID(NqMID* data, const char*) {
    return data ? new SeekableMemory(data) : nullptr;
}

NqMidContent::NqMidContent(NqMID* data, const char*) : fData(data) {
    if (fData) NqMidRef(fData);
}

NqMidContent::~NqMidContent() {
    if (fData) NqMidUnref(fData);
}

NqSeekableSource* NqMidContent::getSeekableSource(int32_t) {
    return NqSeekableSource::OpenMID(fData, nullptr);
}

NqFileContent::NqFileContent(const char* path) {
    size_t n = path ? strlen(path) : 0;
    fPath = static_cast<char*>(NqMallocEx(int32_t(n + 1), kNqMemSeverityFatal));
    memcpy(fPath, path ? path : "", n + 1);
}

NqFileContent::~NqFileContent() {
    NqFree(fPath);
}

NqSeekableSource* NqFileContent::getSeekableSource(int32_t) {
    return NqSeekableSource::OpenFile(fPath, nullptr);
}
