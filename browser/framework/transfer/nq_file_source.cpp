// The file source: a file of the suite's file layer written into the sink at once, read in
// chunks of the sink's preferred size.
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/storage/posix/nq_mime_map.h"
#include "browser/framework/transfer/nq_content_source.h"

namespace {

// Without a preference of the sink a file goes in chunks of its size up to this.
constexpr int32_t kFileChunk = 4096;

class NqFileSource : public NqContentSource {
  public:
    explicit NqFileSource(const char* path) {
        NQ_ASSERT_MSG(path && *path, "file");
        fPath.set(path ? path : "");
    }
    bool start(NqContentSink* sink) override;
    NqMID* getDescription() override;

  private:
    int32_t deliver(NqContentSink* sink, int32_t file, int32_t asked);
    NqString fPath;
};

NqMID* NqFileSource::getDescription() {
    int32_t length = 0;
    NqFsGetResource(fPath.text(), kNqFsResourceDescription, nullptr, &length);
    if (length <= 0) return nullptr;
    NqMID* data = NqMidAlloc(length, 3);
    if (!data) return nullptr;
    void* bytes = NqMidLock(data);
    int32_t got = length;
    bool read = bytes && NqFsGetResource(fPath.text(), kNqFsResourceDescription, bytes, &got) >= 0;
    if (bytes) NqMidUnlock(data);
    if (!read) {
        NqMidUnref(data);
        return nullptr;
    }
    return data;
}

// 0 when everything went into the sink, else the transfer error code.
int32_t NqFileSource::deliver(NqContentSink* sink, int32_t file, int32_t asked) {
    MimeHeaderList* headers = MimeHeaderNew();
    if (!headers) return kNqErrNoMemory;
    if (const char* type = NqFsGetMimeType(fPath.text()))
        MimeHeaderSetString(headers, kHeaderContentType, type);
    bool accepted = sink->start(headers, this);
    MimeHeaderFree(headers);
    if (!accepted) return kNqErrRefused;
    sink->setInfo(0);

    NqFsStatus status;
    if (NqFsStat(fPath.text(), &status) != kNqFsErrOk) return kNqErrReadFailed;
    int32_t size = status.size;
    if (size < 0) return kNqErrReadFailed;
    int32_t chunk;
    if (asked == 0)
        chunk = size < kFileChunk ? size : kFileChunk;
    else
        chunk = ChunkFor(asked, NqContentSink::kDefaultChunkSize, kMaxChunk);
    if (size == 0) {
        sink->end();
        return 0;
    }
    if (chunk <= 0) chunk = 1;
    NqMID* buffer = NqMidAlloc(chunk, 3);
    if (!buffer) return kNqErrNoMemory;
    int32_t code = 0;
    int32_t total = 0;
    while (total < size) {
        uint8_t* bytes = static_cast<uint8_t*>(NqMidLock(buffer));
        if (!bytes) {
            code = kNqErrNoMemory;
            break;
        }
        int32_t want = size - total < chunk ? size - total : chunk;
        int32_t n = NqFsRead(file, bytes, want);
        // A read that fails or gives nothing before the size is reached: the file is short.
        if (n <= 0) {
            NqMidUnlock(buffer);
            code = kNqErrReadFailed;
            break;
        }
        bool written = WriteAll(sink, bytes, n);
        NqMidUnlock(buffer);
        if (!written) {
            code = kNqErrRefused;
            break;
        }
        total += n;
        int32_t next = sink->getChunkSize();
        next = next == 0 ? NqMidGetSize(buffer) : ChunkFor(next, NqContentSink::kDefaultChunkSize, kMaxChunk);
        if (next > NqMidGetSize(buffer) && !NqMidResizeEx(buffer, next, 3)) {
            code = kNqErrNoMemory;
            break;
        }
        chunk = next;
    }
    NqMidUnref(buffer);
    if (code == 0) sink->end();
    return code;
}

bool NqFileSource::start(NqContentSink* sink) {
    if (!NQ_CHECK_MSG(sink, "sink")) return false;
    int32_t asked = sink->getChunkSize();
    takeSink(sink);
    int32_t code;
    int32_t file = NqFsOpen(fPath.text(), kNqFsReadOnly);
    if (file < 0) {
        code = kNqErrOpenFailed;
    } else {
        code = deliver(sink, file, asked);
        NqFsClose(file);
    }
    if (code != 0) sink->error(code);
    dropSink();
    return code == 0;
}

} // namespace

NqContentSource* NqNewAsyncFileSource(const char* path, int32_t delay); // nq_file_producer.cpp

NqContentSource* NqContentSource::CreateFile(const char* path, bool async, int32_t delay) {
    if (!path || !*path) return nullptr;
    NqFsStatus status;
    if (NqFsStat(path, &status) != kNqFsErrOk || (status.attributes & kNqFsAttrDir)) return nullptr;
    if (async) return NqNewAsyncFileSource(path, delay);
    NqContentSource* volatile made = nullptr;
    NQ_TRY(frame) {
        made = new NqFileSource(path);
    }
    NQ_CATCH(frame) {
        made = nullptr;
    }
    NQ_END_TRY
    return made;
}
