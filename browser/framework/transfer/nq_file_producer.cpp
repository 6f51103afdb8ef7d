// The file data producer: a file written into a sink one chunk per event turn, so that a long
// file never holds the event queue; and the asynchronous file source built on it.
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/storage/posix/nq_mime_map.h"
#include "browser/framework/transfer/nq_transfer.h"

namespace {

constexpr uint16_t kCustomEvent = 6;
constexpr int32_t kLargestChunk = 4096; // without a preference of the sink

} // namespace

NqFileDataProducer::NqFileDataProducer(const char* path, int32_t delay) : fDelay(delay) {
    fPath.set(path ? path : "");
}

NqFileDataProducer::~NqFileDataProducer() {
    reset();
}

void NqFileDataProducer::reset() {
    if (fPending) NqEvent::CancelDelayed(fPending);
    fPending = 0;
    NqContentSink* sink = fSink;
    fSink = nullptr;
    if (sink) sink->Release();
    if (fBuffer) NqMidUnref(fBuffer);
    fBuffer = nullptr;
    fChunk = 0;
    fBytesConsumed = 0;
    fBytesRead = 0;
    if (fFileDescriptor >= 0) NqFsClose(fFileDescriptor);
    fFileDescriptor = -1;
    if (fHeaders) MimeHeaderFree(fHeaders);
    fHeaders = nullptr;
}

// 0 when the file is open and the sink started, else the transfer error code.
int32_t NqFileDataProducer::open() {
    fChunk = fSink->getChunkSize();
    NQ_ASSERT_MSG(fFileDescriptor < 0, "OPFS_IS_ERR(fFileDescriptor)");
    fFileDescriptor = NqFsOpen(fPath.text(), kNqFsReadOnly);
    if (fFileDescriptor < 0) return kNqErrOpenFailed;
    fHeaders = MimeHeaderNew();
    if (!fHeaders) return kNqErrNoMemory;
    if (const char* type = NqFsGetMimeType(fPath.text()))
        MimeHeaderSetString(fHeaders, kHeaderContentType, type);
    NqContentSink* sink = fSink;
    sink->AddRef(); // the sink may stop us from inside its start
    bool accepted = sink->start(fHeaders, nullptr);
    if (accepted && fSink == sink) sink->setInfo(0);
    bool still = fSink == sink;
    sink->Release();
    if (!accepted) return kNqErrRefused;
    if (!still) return 1; // stopped meanwhile: nothing more to do
    NqFsStatus status;
    if (NqFsStat(fPath.text(), &status) != kNqFsErrOk || status.size < 0) return kNqErrReadFailed;
    if (fChunk <= 0) fChunk = status.size < kLargestChunk ? status.size : kLargestChunk;
    if (fChunk <= 0) fChunk = 1; // an empty file still reads once to find its end
    if (fChunk > NqContentSource::kMaxChunk) fChunk = NqContentSource::kMaxChunk;
    fBuffer = NqMidAlloc(fChunk, 3);
    if (!fBuffer) return kNqErrNoMemory;
    return 0;
}

bool NqFileDataProducer::start(NqContentSink* sink) {
    reset();
    if (!sink) {
        NQ_ASSERT_MSG(false, "false");
        return false;
    }
    sink->AddRef();
    fSink = sink;
    int32_t code = open();
    if (code < 0) {
        sink->AddRef();
        reset();
        sink->error(code);
        sink->Release();
        return true;
    }
    if (code == 0) step();
    return true;
}

bool NqFileDataProducer::replaceSink(NqContentSink* sink) {
    if (!fBuffer || !sink) return false;
    sink->AddRef();
    NqContentSink* old = fSink;
    fSink = sink;
    if (old) old->Release();
    return true;
}

void NqFileDataProducer::step() {
    if (!NQ_CHECK_MSG(fSink, "fSink")) return;
    NqContentSink* sink = fSink;
    sink->AddRef(); // held while it is called: it may stop or replace itself
    int32_t code = 0;
    uint8_t* bytes = static_cast<uint8_t*>(NqMidLock(fBuffer));
    if (!bytes) code = kNqErrNoMemory;
    if (!code && fBytesConsumed >= fBytesRead) {
        int32_t n = NqFsRead(fFileDescriptor, bytes, fChunk);
        if (n < 0) {
            code = kNqErrReadFailed;
        } else {
            fBytesRead = n;
            fBytesConsumed = 0;
        }
    }
    int32_t read = fBytesRead;
    if (!code && fBytesRead != 0) {
        int32_t written = 0;
        int32_t offered = fBytesRead - fBytesConsumed;
        if (!sink->write(bytes + fBytesConsumed, offered, &written) || written < 0 ||
            written > offered) {
            code = kNqErrRefused;
        } else if (fSink == sink) {
            fBytesConsumed += written;
            NQ_ASSERT_MSG(fBytesConsumed <= fBytesRead, "fBytesConsumed <= fBytesRead");
        }
    }
    if (bytes) NqMidUnlock(fBuffer);
    if (!code && fSink == sink && read != 0) {
        int32_t next = fSink->getChunkSize();
        int32_t size = NqMidGetSize(fBuffer);
        if (next > NqContentSource::kMaxChunk) next = NqContentSource::kMaxChunk;
        // A smaller buffer keeps what is still to be offered.
        int32_t keep = fBytesRead - fBytesConsumed;
        if (next > 0 && next != size) {
            if (keep > 0 && next < fBytesRead) {
                uint8_t* b = static_cast<uint8_t*>(NqMidLock(fBuffer));
                memmove(b, b + fBytesConsumed, size_t(keep));
                NqMidUnlock(fBuffer);
                fBytesConsumed = 0;
                fBytesRead = keep;
                if (next < keep) next = keep;
            }
            if (!NqMidResizeEx(fBuffer, next, 3)) code = kNqErrNoMemory;
            fChunk = next;
        } else if (next <= 0) {
            fChunk = size;
        } else {
            fChunk = next;
        }
    }
    if (fSink != sink) { // stopped or replaced while it was called
        sink->Release();
        if (fSink && !code) step();
        return;
    }
    if (code) {
        reset();
        sink->error(code);
    } else if (read != 0) {
        NqEvent* next = new NqEvent(kCustomEvent, getSinkID());
        if (fDelay > 0)
            fPending = NqEvent::PostDelayed(next, fDelay);
        else
            NqEvent::Post(next);
    } else {
        reset();
        sink->end();
    }
    sink->Release();
}

bool NqFileDataProducer::HandleEvent(NqEvent* event) {
    if (event->getType() != kCustomEvent || event->getSinkID() != getSinkID())
        return NqEventSink::HandleEvent(event);
    fPending = 0;
    if (fSink) step();
    return true;
}

namespace {

// The asynchronous file source: its producer delivers the file while the queue runs.
class NqAsyncFileSource : public NqContentSource {
  public:
    NqAsyncFileSource(const char* path, int32_t delay) : fProducer(new NqFileDataProducer(path, delay)) {}
    ~NqAsyncFileSource() override {
        fProducer->stop();
        fProducer->Release();
    }
    bool start(NqContentSink* sink) override {
        if (!NQ_CHECK_MSG(sink, "sink")) return false;
        return fProducer->start(sink);
    }
    int32_t cancel() override {
        fProducer->stop();
        return 0;
    }
    bool replaceSink(NqContentSink* sink) override { return fProducer->replaceSink(sink); }

  private:
    NqFileDataProducer* fProducer;
};

} // namespace

NqContentSource* NqNewAsyncFileSource(const char* path, int32_t delay) {
    NqContentSource* volatile made = nullptr;
    NQ_TRY(frame) {
        made = new NqAsyncFileSource(path, delay);
    }
    NQ_CATCH(frame) {
        made = nullptr;
    }
    NQ_END_TRY
    return made;
}
