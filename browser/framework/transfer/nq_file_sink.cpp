// The file sink: a file of a media category or at a given path, or a side resource of an
// existing file. The file is made at the first write; a sink that fails, is told of an error or
// is released before its end deletes what it wrote.
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/transfer/nq_content_sink.h"

namespace {
// The open flags of the modes (ORed with writing and creating): 0 creates or truncates, 1 and
// 2 create a file that must not exist yet.
constexpr int32_t kTruncate = 512;
constexpr int32_t kExclusive = 1024;
constexpr NqCategoryFilter kCategoryFolders = {0, 57};
} // namespace

NqFileSink* NqContentSink::CreateFile(const char* name, int32_t mode, bool nameIsPath,
                                      int32_t chunkSize) {
    if (!name || !*name) return nullptr;
    return new NqFileSink(name, mode, nameIsPath, 0, chunkSize);
}

NqFileSink* NqContentSink::CreateFileByName(const char* name, int32_t mode) {
    return CreateFile(name, mode, false, 0);
}

NqFileSink* NqContentSink::CreateFileAtPath(const char* path, int32_t mode) {
    return CreateFile(path, mode, true, 0);
}

NqFileSink* NqContentSink::CreateFileResource(const char* path, int32_t kind, int32_t chunkSize) {
    if (!path || !*path) return nullptr;
    if (!NQ_CHECK_MSG(kind != 0, "resource != 0")) return nullptr;
    NqFsStatus status;
    if (NqFsStat(path, &status) != kNqFsErrOk) return nullptr;
    return new NqFileSink(path, 0, true, kind, chunkSize);
}

NqFileSink::NqFileSink(const char* name, int32_t mode, bool nameIsPath, int32_t resourceKind,
                       int32_t chunkSize)
    : fMode(mode), fResourceKind(resourceKind), fChunkSize(chunkSize) {
    NQ_ASSERT_MSG(name, "file");
    fName.set(name ? name : "");
    if (nameIsPath) fPath.set(fName.text());
}

NqFileSink::~NqFileSink() {
    if (fFile >= 0) {
        NqFsClose(fFile);
        fFile = -1;
        if (fMade) NqFsDelete(fPath.text());
    }
    dropBuffer();
}

int32_t NqFileSink::getChunkSize() {
    return fChunkSize > 0 ? fChunkSize : kDefaultChunkSize;
}

bool NqFileSink::start(MimeHeaderList* headers, NqContentSource*) {
    if (fResourceKind) {
        NqFsStatus status;
        return NqFsStat(fPath.text(), &status) == kNqFsErrOk;
    }
    char* type = nullptr;
    if (headers) MimeHeaderGetString(headers, kHeaderContentType, &type);
    fMimeType.set(type ? type : "");
    if (type) MimeHeaderFreeString(type);
    return true;
}

bool NqFileSink::startType(const char* mimeType) {
    MimeHeaderList* headers = MimeHeaderNew();
    if (!headers) return false;
    if (mimeType) MimeHeaderSetString(headers, kHeaderContentType, mimeType);
    bool accepted = start(headers, nullptr);
    MimeHeaderFree(headers);
    return accepted;
}

bool NqFileSink::open() {
    if (fFile >= 0) return true;
    const char* type = fMimeType.getTextOrNull();
    if (fPath.isEmpty()) {
        NqString folder;
        if (!NqCategory::GetFirstEntry(type ? type : "", kCategoryFolders, &folder)) {
            fStatus = kNoPath;
            return false;
        }
        if (fMode == 1)
            NqCategory::MakeUniquePath(folder.text(), fName.text(), type, &fPath, fInfo != 0, 0);
        else if (NqCategory::GetPathForType(folder.text(), fName.text(), type, &fPath) != 0)
            fPath.setLength(0);
        if (fPath.isEmpty()) {
            fStatus = kNoPath;
            return false;
        }
    }
    int32_t flags = fMode == 0 ? kTruncate : fMode == 1 || fMode == 2 ? kExclusive : 0;
    fFile = NqFsOpen(fPath.text(), flags | kNqFsAppendCreate, int32_t(fInfo));
    if (fFile < 0) {
        fFile = -1;
        fStatus = kOpenFailed;
        fPath.setLength(0);
        return false;
    }
    fMade = true;
    return true;
}

// A failed write: the partial file goes at once, so nothing is left whatever comes next.
void NqFileSink::fail(int32_t status) {
    fStatus = status;
    if (fFile >= 0) {
        NqFsClose(fFile);
        fFile = -1;
        if (fMade) NqFsDelete(fPath.text());
        fMade = false;
    }
}

bool NqFileSink::append(const void* bytes, int32_t length) {
    if (length <= 0) return true;
    if (!fBuffer) {
        fBuffer = NqMidAlloc(length, 3);
        if (!fBuffer) return false;
        NqMidSetPurgeLevel(fBuffer, 2);
        void* data = NqMidLock(fBuffer);
        if (!data) return false;
        memcpy(data, bytes, size_t(length));
        NqMidUnlock(fBuffer);
        return true;
    }
    int32_t size = NqMidGetSize(fBuffer);
    if (length > INT32_MAX - size || !NqMidResizeEx(fBuffer, size + length, 3)) return false;
    void* data = NqMidLock(fBuffer);
    if (!data) return false;
    memcpy(static_cast<uint8_t*>(data) + size, bytes, size_t(length));
    NqMidUnlock(fBuffer);
    return true;
}

bool NqFileSink::write(const void* bytes, int32_t length, int32_t* written) {
    *written = 0;
    if (fResourceKind) {
        if (!append(bytes, length)) return false;
        *written = length;
        return true;
    }
    if (!open()) return false;
    if (length <= 0) return true;
    int32_t n = NqFsWrite(fFile, bytes, length);
    if (n < 0) {
        fail(kWriteFailed);
        return false;
    }
    *written = n;
    return true;
}

bool NqFileSink::writeMID(NqMID* data, int32_t* consumed) {
    *consumed = 0;
    int32_t size = NqMidGetSize(data);
    if (fResourceKind) {
        if (!fBuffer) {
            NqMidRef(data);
            fBuffer = data;
        } else {
            const void* bytes = size ? NqMidLock(data) : nullptr;
            bool kept = !size || (bytes && append(bytes, size));
            if (bytes) NqMidUnlock(data);
            if (!kept) return false;
        }
        *consumed = size;
        return true;
    }
    if (!open()) return false;
    if (size == 0) return true;
    const void* bytes = NqMidLock(data);
    if (!bytes) return false;
    int32_t n = NqFsWrite(fFile, bytes, size);
    NqMidUnlock(data);
    if (n < 0) {
        fail(kWriteFailed);
        return false;
    }
    *consumed = n;
    return true;
}

void NqFileSink::end() {
    if (fResourceKind) {
        if (fBuffer) {
            int32_t size = NqMidGetSize(fBuffer);
            const void* bytes = size ? NqMidLock(fBuffer) : nullptr;
            if (!size || bytes) NqFsSetResource(fPath.text(), fResourceKind, bytes, size);
            if (bytes) NqMidUnlock(fBuffer);
        }
        dropBuffer();
        return;
    }
    if (fFile >= 0) {
        NqFsClose(fFile);
        fFile = -1;
    }
}

void NqFileSink::error(int32_t) {
    if (!fResourceKind) {
        if (fFile >= 0) {
            NqFsClose(fFile);
            fFile = -1;
        }
        // Only a file this sink made goes, never one it did not open.
        if (fMade) NqFsDelete(fPath.text());
        fMade = false;
    }
    dropBuffer();
}

void NqFileSink::dropBuffer() {
    if (fBuffer) NqMidUnref(fBuffer);
    fBuffer = nullptr;
}
