// Output streams and the formatting entry points.
#include "browser/framework/common/nq_ostream.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/common/nq_strformat.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

enum : int32_t { kStagingSize = 32, kSeverityRetry = 3 };

struct FormatSink {
    NqOStream* stream;
    int32_t flushed;
};

bool flush_to_stream(void* context, const char* buffer, int32_t count) {
    FormatSink* sink = static_cast<FormatSink*>(context);
    uint32_t n = sink->stream->Write(buffer, static_cast<uint32_t>(count));
    sink->flushed += static_cast<int32_t>(n);
    return n == static_cast<uint32_t>(count);
}

// Unlocks a memory handle when the write that reads it raises.
class MidLockGuard : public NqStackCleanup {
  public:
    explicit MidLockGuard(NqMID* mid) : fMid(mid), fData(NqMidLock(mid)) {}
    ~MidLockGuard() override { NqMidUnlock(fMid); }
    const void* data() const { return fData; }

  private:
    NqMID* fMid;
    void* fData;
};

} // namespace

uint32_t NqOStream::Write(const void* data, uint32_t length) {
    NQ_ASSERT(length == 0 || (static_cast<int32_t>(length) > 0 && data != nullptr));
    if (length == 0 || !data) return 0;
    uint32_t n = write(data, length);
    fByteCount += n;
    return n;
}

void NqOStream::WriteBytes(const void* data, int32_t count) {
    NQ_ASSERT(count == 0 || (count > 0 && data != nullptr));
    if (count <= 0) return;
    uint32_t n = Write(data, static_cast<uint32_t>(count));
    NQ_ASSERT_MSG(n == static_cast<uint32_t>(count), "len == actualLen");
}

void NqOStream::WriteU16Array(const uint16_t* data, int32_t count) {
    NQ_ASSERT(count == 0 || (count > 0 && data != nullptr));
    if (count > 0) WriteBytes(data, count * 2);
}

void NqOStream::WriteU32Array(const uint32_t* data, int32_t count) {
    NQ_ASSERT(count == 0 || (count > 0 && data != nullptr));
    if (count > 0) WriteBytes(data, count * 4);
}

void NqOStream::WriteUintvar(uint32_t value) {
    uint8_t bytes[5];
    int32_t n = 0;
    for (int32_t shift = 28; shift > 0; shift -= 7)
        if (n || (value >> shift))
            bytes[n++] = static_cast<uint8_t>(0x80 | ((value >> shift) & 0x7F));
    bytes[n++] = static_cast<uint8_t>(value & 0x7F);
    Write(bytes, static_cast<uint32_t>(n));
}

void NqOStream::WriteCString(const char* text) {
    uint32_t len = text ? static_cast<uint32_t>(nq_strlen(text)) : 0;
    WriteUintvar(len);
    if (len) Write(text, len);
}

void NqOStream::WriteMid(NqMID* mid) {
    if (!mid) {
        WriteUintvar(0);
        return;
    }
    uint32_t size = static_cast<uint32_t>(NqMidGetSize(mid));
    WriteUintvar(size);
    if (!size) return;
    MidLockGuard lock(mid);
    Write(lock.data(), size);
}

void NqOStream::VFormat(const char* format, va_list args) {
    char staging[kStagingSize];
    FormatSink sink{this, 0};
    va_list ap;
    va_copy(ap, args);
    int32_t total = StrVFormat(staging, kStagingSize, format, kStrFormatMidArg | kStrFormatNoNul,
                               StrFormatFetchArg, &ap, flush_to_stream, &sink);
    va_end(ap);
    int32_t held = total - sink.flushed;
    if (held > 0 && held < kStagingSize) Write(staging, static_cast<uint32_t>(held));
}

void NqOStream::Format(const char* format, ...) {
    if (!NQ_CHECK(format != nullptr)) return;
    va_list ap;
    va_start(ap, format);
    VFormat(format, ap);
    va_end(ap);
}

NqBufferOStream::NqBufferOStream(void* buffer, uint32_t size)
    : fSize(size), fBuffer(static_cast<uint8_t*>(buffer)) {
    NQ_ASSERT(size == 0 || (static_cast<int32_t>(size) > 0 && buffer != nullptr));
    if (!buffer) fSize = 0;
}

uint32_t NqBufferOStream::write(const void* data, uint32_t length) {
    uint32_t pos = GetByteCount();
    if (pos >= fSize) {
        NQ_ASSERT_MSG(pos <= fSize, "pos <= fSize");
        return 0;
    }
    uint32_t n = length < fSize - pos ? length : fSize - pos;
    nq_memcpy(fBuffer + pos, data, n);
    return n;
}

uint32_t NqTruncatingOStream::write(const void* data, uint32_t length) {
    uint32_t pos = GetByteCount();
    if (pos < fSize) {
        uint32_t n = length < fSize - pos ? length : fSize - pos;
        nq_memcpy(fBuffer + pos, data, n);
    }
    return length;
}

NqMidOStream::~NqMidOStream() {
    DropMid();
}

void NqMidOStream::AttachMid(NqMID* mid) {
    DropMid();
    fMid = mid;
    fLength = fCapacity = mid ? static_cast<uint32_t>(NqMidGetSize(mid)) : 0;
    SetByteCount(fLength);
}

NqMID* NqMidOStream::DetachMid() {
    NqMID* mid = fMid;
    if (mid && static_cast<uint32_t>(NqMidGetSize(mid)) > fLength)
        NqMidResize(mid, static_cast<int32_t>(fLength));
    fMid = nullptr;
    fLength = fCapacity = 0;
    return mid;
}

void NqMidOStream::CopyOut(void* destination) const {
    if (!fMid || !destination || !fLength) return;
    nq_memcpy(destination, NqMidLock(fMid), fLength);
    NqMidUnlock(fMid);
}

void NqMidOStream::DropMid() {
    if (fMid) NqMidUnref(fMid);
    fMid = nullptr;
    fLength = fCapacity = 0;
}

uint32_t NqMidOStream::write(const void* data, uint32_t length) {
    if (length == 0) return 0;
    uint32_t pos = GetByteCount();
    if (!fMid) {
        fMid = NqMidNew(static_cast<int32_t>(pos + length));
        fCapacity = static_cast<uint32_t>(NqMidGetSize(fMid));
    }
    uint32_t end = pos + length;
    if (end > fCapacity) {
        uint32_t grown = end + end / 2;
        if (NqMidResizeEx(fMid, static_cast<int32_t>(grown), kSeverityRetry) ||
            (grown > end && NqMidResizeEx(fMid, static_cast<int32_t>(end), kSeverityRetry))) {
            fCapacity = static_cast<uint32_t>(NqMidGetSize(fMid));
        } else {
            if (pos >= fCapacity) return 0;
            end = fCapacity;
        }
    }
    uint32_t n = end - pos;
    uint8_t* dst = static_cast<uint8_t*>(NqMidLock(fMid));
    nq_memcpy(dst + pos, data, n);
    NqMidUnlock(fMid);
    if (end > fLength) fLength = end;
    return n;
}

extern "C" int32_t nq_vsnprintf(char* buffer, uint32_t size, const char* format, va_list args) {
    if (!format || (size && !buffer)) {
        NqAssertFailed("!\"bad params sent to nq_vsnprintf\"", __FILE__, __LINE__);
        return -1;
    }
    NqTruncatingOStream stream(buffer, size);
    stream.VFormat(format, args);
    int32_t length = static_cast<int32_t>(stream.GetByteCount());
    stream.PutByte(0);
    if (buffer && size >= 1) buffer[size - 1] = 0;
    return length;
}

extern "C" int32_t nq_snprintf(char* buffer, uint32_t size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int32_t n = nq_vsnprintf(buffer, size, format, ap);
    va_end(ap);
    return n;
}

extern "C" int32_t nq_mid_printf(NqMID** out, const char* format, ...) {
    NqMidOStream stream;
    va_list ap;
    va_start(ap, format);
    if (format) stream.VFormat(format, ap);
    va_end(ap);
    int32_t length = static_cast<int32_t>(stream.GetByteCount());
    stream.PutByte(0);
    NqMID* mid = stream.DetachMid();
    if (mid) NqMidResize(mid, length + 1);
    if (out)
        *out = mid;
    else if (mid)
        NqMidUnref(mid);
    return length;
}

extern "C" char* nq_stdc_allocString(int32_t length) {
    NQ_ASSERT(length >= 0);
    if (length < 0) length = 0;
    return static_cast<char*>(NqMallocEx(length + 1, 4));
}

extern "C" char* nq_stdc_strdup(const char* text) {
    if (!text) return nullptr;
    int32_t len = static_cast<int32_t>(nq_strlen(text));
    char* copy = nq_stdc_allocString(len);
    nq_memcpy(copy, text, static_cast<size_t>(len) + 1);
    return copy;
}

extern "C" void nq_stdc_free(char* buffer) {
    if (buffer) NqFree(buffer);
}
