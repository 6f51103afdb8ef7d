// Seekable sources over a memory handle, a resource and a file of the suite's file layer, and
// their C interface.
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/storage/posix/nq_mime_map.h"
#include "browser/framework/transfer/nq_content_source.h"

namespace {
// The file layer's answer for a file it may not open, and the system text telling so.
constexpr int32_t kNqFsErrNotAllowed = -7;
constexpr int32_t kNotAllowedText = 500;
} // namespace

NqSeekableSource::~NqSeekableSource() {
    if (fListener) fListener->Release();
}

void NqSeekableSource::begin() {
    fFlags |= kComplete;
    if (fListener) fListener->complete(this);
}

void NqSeekableSource::setListener(Listener* listener) {
    if (listener) listener->AddRef();
    if (fListener) fListener->Release();
    fListener = listener;
    if (!fListener) return;
    begin();
    if ((fFlags & kComplete) && fListener) fListener->complete(this);
}

int32_t NqSeekableSource::Moved(int32_t base, int32_t offset, int32_t size) {
    int64_t p = int64_t(base) + offset;
    return p < 0 || p > size ? -1 : int32_t(p);
}

namespace {

// The reads of the memory and resource kinds: bytes of a block of size bytes at the position.
int32_t clamp_read(int32_t position, int32_t size, int32_t length) {
    if (length <= 0 || position >= size) return 0;
    return length < size - position ? length : size - position;
}

int32_t seek_in(int32_t* position, int32_t size, int32_t offset, int32_t whence) {
    int32_t base;
    switch (whence) {
    case NqSeekableSource::kSeekSet: base = 0; break;
    case NqSeekableSource::kSeekCur: base = *position; break;
    case NqSeekableSource::kSeekEnd: base = size; break;
    default: return -1;
    }
    int64_t p = int64_t(base) + offset;
    if (p < 0 || p > size) return -1;
    *position = int32_t(p);
    return *position;
}

class NqSeekableMemory : public NqSeekableSource {
  public:
    NqSeekableMemory(NqMID* data, const char* type, uint32_t info)
        : fData(data), fSize(NqMidGetSize(data)), fInfo(info) {
        if (type && *type) {
            fType.set(type);
        } else if (fSize) {
            const void* bytes = NqMidLock(fData);
            int32_t status = 2;
            const char* sniffed = bytes ? NqContentDetectType(bytes, fSize, &status) : nullptr;
            if (bytes) NqMidUnlock(fData);
            if (sniffed) fType.set(sniffed);
        }
    }
    ~NqSeekableMemory() override { NqMidUnref(fData); }
    int32_t getSize() override { return fSize; }
    void getMimeType(NqString* out) override {
        if (NQ_CHECK_MSG(out, "mime_type")) out->set(fType.text());
    }
    uint32_t getInfo() override { return fInfo; }
    int32_t seek(int32_t offset, int32_t whence) override {
        return seek_in(&fPosition, fSize, offset, whence);
    }
    int32_t read(void* buffer, int32_t length) override {
        int32_t n = clamp_read(fPosition, fSize, length);
        if (n == 0) return 0;
        const uint8_t* bytes = static_cast<const uint8_t*>(NqMidLock(fData));
        if (!NQ_CHECK_MSG(bytes, "al.get()")) return 0;
        memcpy(buffer, bytes + fPosition, size_t(n));
        NqMidUnlock(fData);
        fPosition += n;
        return n;
    }
    int32_t tell() override { return fPosition; }

  private:
    NqMID* fData;
    NqString fType;
    int32_t fPosition = 0;
    int32_t fSize;
    uint32_t fInfo;
};

class NqSeekableResource : public NqSeekableSource {
  public:
    NqSeekableResource(NqResources* resources, NqResHandle res)
        : fResources(resources), fRes(res), fSize(resources->getResourceSize(res)) {
        NqRefCntLockedAddRef(fResources);
        if (fSize < 0) fSize = 0;
        fData = fSize ? static_cast<const uint8_t*>(fResources->lock(fRes)) : nullptr;
        if (!fData) fSize = 0;
    }
    ~NqSeekableResource() override {
        if (fData) fResources->unlock(fRes);
        NqRefCntLockedRelease(fResources);
    }
    int32_t getSize() override { return fSize; }
    void getMimeType(NqString* out) override {
        if (NQ_CHECK_MSG(out, "mime_type")) fResources->getResourceType(fRes, out);
    }
    int32_t seek(int32_t offset, int32_t whence) override {
        return seek_in(&fPosition, fSize, offset, whence);
    }
    int32_t read(void* buffer, int32_t length) override {
        int32_t n = clamp_read(fPosition, fSize, length);
        if (n == 0) return 0;
        memcpy(buffer, fData + fPosition, size_t(n));
        fPosition += n;
        return n;
    }
    int32_t tell() override { return fPosition; }

  private:
    NqResources* fResources;
    NqResHandle fRes;
    int32_t fSize;
    const uint8_t* fData = nullptr;
    int32_t fPosition = 0;
};

class NqSeekableFile : public NqSeekableSource {
  public:
    NqSeekableFile(const char* path, int32_t file, int32_t size, const char* type)
        : fFile(file), fSize(size) {
        fPath.set(path);
        const char* t = type && *type ? type : NqFsGetMimeType(path);
        fTypeCache.set(t ? t : "");
    }
    ~NqSeekableFile() override { NqFsClose(fFile); }
    int32_t getSize() override { return fSize; }
    void getMimeType(NqString* out) override {
        if (NQ_CHECK_MSG(out, "mime_type")) out->set(fTypeCache.text());
    }
    NqMID* getDescription() override {
        int32_t length = 0;
        NqFsGetResource(fPath.text(), kNqFsResourceDescription, nullptr, &length);
        if (length <= 0) return nullptr;
        NqMID* data = NqMidAlloc(length, 3);
        void* bytes = data ? NqMidLock(data) : nullptr;
        bool read = bytes && NqFsGetResource(fPath.text(), kNqFsResourceDescription, bytes,
                                             &length) >= 0;
        if (bytes) NqMidUnlock(data);
        if (!read && data) {
            NqMidUnref(data);
            data = nullptr;
        }
        return data;
    }
    int32_t seek(int32_t offset, int32_t whence) override {
        int32_t here = NqFsSeek(fFile, 0, kNqFsSeekCur);
        if (here < 0) return -1;
        int32_t p = here;
        if (seek_in(&p, fSize, offset, whence) < 0) return -1;
        return NqFsSeek(fFile, p, kNqFsSeekSet);
    }
    int32_t read(void* buffer, int32_t length) override {
        int32_t here = NqFsSeek(fFile, 0, kNqFsSeekCur);
        int32_t n = here < 0 ? 0 : clamp_read(here, fSize, length);
        if (n == 0) return 0;
        int32_t got = NqFsRead(fFile, buffer, n);
        return got < 0 ? 0 : got;
    }
    int32_t tell() override { return NqFsSeek(fFile, 0, kNqFsSeekCur); }

  private:
    NqString fPath;
    int32_t fFile;
    int32_t fSize;
    NqString fTypeCache;
};

} // namespace

NqSeekableSource* NqSeekableSource::OpenFile(const char* path, NqString* error,
                                             const char* mimeType) {
    if (!path) return nullptr;
    int32_t file = NqFsOpen(path, kNqFsReadOnly);
    if (file < 0) {
        if (error && file == kNqFsErrNotAllowed) {
            char text[256];
            if (NqSystemResources_GetText(kNotAllowedText, text, int32_t(sizeof text)))
                error->set(text);
        }
        return nullptr;
    }
    int32_t size = NqFsSeek(file, 0, kNqFsSeekEnd);
    if (size < 0 || NqFsSeek(file, 0, kNqFsSeekSet) != 0) {
        NqFsClose(file);
        return nullptr;
    }
    return new NqSeekableFile(path, file, size, mimeType);
}

NqSeekableSource* NqSeekableSource::OpenResource(NqResources* resources, uint32_t id) {
    if (!NQ_CHECK_MSG(resources != nullptr && id != 0, "resources != NULL && resid != 0"))
        return nullptr;
    NqResHandle res = resources->getHandle(id);
    if (!NQ_CHECK_MSG(!res.isEmpty(), "Could not find resource")) return nullptr;
    return new NqSeekableResource(resources, res);
}

NqSeekableSource* NqSeekableSource::OpenMID(NqMID* data, const char* mimeType, uint32_t info,
                                            bool duplicate) {
    if (!data) return nullptr;
    NqMID* held = data;
    if (duplicate)
        held = NqMidDuplicate(data, false, 3);
    else
        NqMidRef(data);
    return held ? new NqSeekableMemory(held, mimeType, info) : nullptr;
}

// --- the C interface -------------------------------------------------------------------------

namespace {
class CallbackListener : public NqSeekableSource::Listener {
  public:
    CallbackListener(NqSeekableSourceCallback callback, void* value)
        : fCallback(callback), fValue(value) {}
    void complete(NqSeekableSource* source) override {
        if (fCallback) fCallback(source, fValue);
    }

  private:
    NqSeekableSourceCallback fCallback;
    void* fValue;
};
} // namespace

int32_t NqSeekableSourceSize(NqSeekableSource* handle) {
    return NQ_CHECK_MSG(handle, "handle") ? handle->getSize() : 0;
}

void NqSeekableSourceMimeType(NqSeekableSource* handle, char* out, int32_t size) {
    if (!NQ_CHECK_MSG(handle, "handle") || !out || size <= 0) return;
    NqString type;
    handle->getMimeType(&type);
    if (type.isEmpty()) return;
    int32_t n = type.length() < size - 1 ? type.length() : size - 1;
    memcpy(out, type.text(), size_t(n));
    out[n] = '\0';
}

uint32_t NqSeekableSourceInfo(NqSeekableSource* handle) {
    return NQ_CHECK_MSG(handle, "handle") ? handle->getInfo() : 0;
}

NqMID* NqSeekableSourceDescription(NqSeekableSource* handle) {
    return NQ_CHECK_MSG(handle, "handle") ? handle->getDescription() : nullptr;
}

int32_t NqSeekableSourceSeek(NqSeekableSource* handle, int32_t offset, int32_t whence) {
    return NQ_CHECK_MSG(handle, "handle") ? handle->seek(offset, whence) : -1;
}

int32_t NqSeekableSourceRead(NqSeekableSource* handle, void* buffer, int32_t length) {
    return NQ_CHECK_MSG(handle, "handle") ? handle->read(buffer, length) : 0;
}

int32_t NqSeekableSourceTell(NqSeekableSource* handle) {
    return NQ_CHECK_MSG(handle, "handle") ? handle->tell() : -1;
}

void NqSeekableSourceClose(NqSeekableSource* handle) {
    if (NQ_CHECK_MSG(handle, "handle")) handle->Release();
}

void NqSeekableSourceSetCallback(NqSeekableSource* handle, NqSeekableSourceCallback callback,
                                 void* value) {
    if (!NQ_CHECK_MSG(handle, "handle")) return;
    CallbackListener* listener = new CallbackListener(callback, value);
    handle->setListener(listener);
    listener->Release();
}
