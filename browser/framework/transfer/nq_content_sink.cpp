// The sink base's defaults and the memory sink.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/transfer/nq_content_sink.h"

int32_t NqContentSink::getChunkSize() {
    return kDefaultChunkSize;
}

bool NqContentSink::start(MimeHeaderList* headers, NqContentSource*) {
    char* type = nullptr;
    if (headers) MimeHeaderGetString(headers, kHeaderContentType, &type);
    bool accepted = startType(type);
    if (type) MimeHeaderFreeString(type);
    return accepted;
}

bool NqContentSink::writeMID(NqMID* data, int32_t* consumed) {
    *consumed = 0;
    int32_t size = NqMidGetSize(data);
    if (size == 0) return true;
    const void* bytes = NqMidLock(data);
    if (!bytes) return false;
    bool accepted = write(bytes, size, consumed);
    NqMidUnlock(data);
    return accepted;
}

int32_t NqContentSink::onStatus(int32_t) {
    return kStatusRetry;
}

// --- the memory sink -------------------------------------------------------------------------

NqMemorySink::~NqMemorySink() {
    if (fBuffer) NqMidUnref(fBuffer);
}

bool NqMemorySink::startType(const char*) {
    if (fBuffer) NqMidUnref(fBuffer);
    fBuffer = NqMidAlloc(0, 3);
    fUsed = 0;
    return fBuffer != nullptr;
}

bool NqMemorySink::write(const void* bytes, int32_t length, int32_t* written) {
    *written = 0;
    if (!NQ_CHECK_MSG(fBuffer != nullptr, "fBuffer != NqNoMID")) return false;
    if (length <= 0) return true;
    if (length > INT32_MAX - fUsed) return false;
    int32_t needed = fUsed + length;
    int32_t size = NqMidGetSize(fBuffer);
    if (needed > size) {
        // Grown by half again each time, so a long content is not copied at every write.
        int32_t grown = size < INT32_MAX / 3 ? size + size / 2 : INT32_MAX;
        if (grown < needed) grown = needed;
        if (!NqMidResizeEx(fBuffer, grown, 3) && !NqMidResizeEx(fBuffer, needed, 3)) return false;
    }
    void* data = NqMidLock(fBuffer);
    if (!data) return false;
    memcpy(static_cast<uint8_t*>(data) + fUsed, bytes, size_t(length));
    NqMidUnlock(fBuffer);
    fUsed = needed;
    *written = length;
    return true;
}

void NqMemorySink::deliver(NqMID* data) {
    int32_t size = NqMidGetSize(data);
    const void* bytes = size ? NqMidLock(data) : nullptr;
    onData(bytes, bytes ? size : 0);
    if (bytes) NqMidUnlock(data);
}

void NqMemorySink::end() {
    NqMID* data = fBuffer;
    fBuffer = nullptr;
    if (data && NqMidGetSize(data) != fUsed) NqMidResizeEx(data, fUsed, 3); // a shrink
    if (data) {
        deliver(data);
        NqMidUnref(data);
    } else {
        onData(nullptr, 0);
    }
    Release();
}

void NqMemorySink::error(int32_t) {
    end();
}
