// Memory sources: bytes of a memory handle written into the sink at once, or a chunk per event
// turn by a writer that posts its steps to itself.
#include <cstring>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/transfer/nq_content_source.h"

namespace {

constexpr uint16_t kCustomEvent = 6;

// The type a sink is started with: the source's own, else its headers, else recognised from the
// bytes. False when there is none of these.
bool find_type(const NqString& type, MimeHeaderList* headers, NqMID* data, NqString* found) {
    if (!type.isEmpty() || headers) {
        found->set(type.text());
        return true;
    }
    int32_t size = NqMidGetSize(data);
    const void* bytes = size ? NqMidLock(data) : nullptr;
    int32_t status = 2;
    const char* sniffed = bytes ? NqContentDetectType(bytes, size, &status) : nullptr;
    if (bytes) NqMidUnlock(data);
    if (!sniffed) return false;
    found->set(sniffed);
    return true;
}

bool start_sink(NqContentSink* sink, NqContentSource* source, const NqString& type,
                MimeHeaderList* headers) {
    if (type.isEmpty() && headers) return sink->start(headers, source);
    return sink->startType(type.text());
}

class NqMemoryWriter;

class NqMemorySource : public NqContentSource {
  public:
    NqMemorySource(NqMID* data, const char* type, MimeHeaderList* headers, uint32_t info)
        : fData(data), fInfo(info) {
        NQ_ASSERT_MSG(fData != nullptr, "fHandle != NqNoMID");
        fType.set(type ? type : "");
        if (headers) {
            MimeHeaderAddRef(headers);
            fHeaders = headers;
        }
    }
    ~NqMemorySource() override {
        if (fData) NqMidUnref(fData);
        if (fHeaders) MimeHeaderFree(fHeaders);
    }
    bool start(NqContentSink* sink) override;

  protected:
    NqMID* fData;
    NqString fType;
    MimeHeaderList* fHeaders = nullptr;
    uint32_t fInfo;
};

bool NqMemorySource::start(NqContentSink* sink) {
    if (!fData) return false;
    if (!NQ_CHECK_MSG(sink, "sink")) return false;
    NqString type;
    if (!find_type(fType, fHeaders, fData, &type)) return false;
    takeSink(sink);
    bool done = false;
    if (start_sink(sink, this, type, fHeaders)) {
        sink->setInfo(fInfo);
        int32_t size = NqMidGetSize(fData);
        int32_t consumed = 0;
        if (sink->writeMID(fData, &consumed) && consumed >= 0 && consumed <= size) {
            done = consumed == size;
            if (!done) {
                const uint8_t* bytes = static_cast<const uint8_t*>(NqMidLock(fData));
                done = bytes && WriteAll(sink, bytes + consumed, size - consumed, consumed ? 0 : 1);
                if (bytes) NqMidUnlock(fData);
            }
        }
    }
    if (done)
        sink->end();
    else
        sink->error(kNqErrRefused);
    dropSink();
    return done;
}

// Writes a chunk per step; a step is a custom event posted to itself (delayed when asked).
class NqMemoryWriter : public NqEventSink {
  public:
    NqMemoryWriter(NqMID* data, int32_t delay) : fDelay(delay), fData(data) { NqMidRef(data); }
    ~NqMemoryWriter() override {
        if (fPending) NqEvent::CancelDelayed(fPending);
        if (fSink && !fDone) fSink->error(kNqErrRefused);
        if (fSink) fSink->Release();
        NqMidUnref(fData);
    }
    void begin(NqContentSink* sink, const NqString& type, MimeHeaderList* headers, uint32_t info,
               NqContentSource* source) {
        sink->AddRef();
        fSink = sink;
        fSize = NqMidGetSize(fData);
        fChunk = NqContentSource::ChunkFor(sink->getChunkSize(), NqContentSink::kDefaultChunkSize,
                                           NqContentSource::kMaxChunk);
        if (!start_sink(sink, source, type, headers)) {
            finish(false);
            return;
        }
        sink->setInfo(info);
        step();
    }
    void replace(NqContentSink* sink) {
        if (sink) sink->AddRef();
        if (fSink) fSink->Release();
        fSink = sink;
    }
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kCustomEvent) return NqEventSink::HandleEvent(e);
        fPending = 0;
        if (fSink && !fDone) step();
        return true;
    }

  private:
    void step() {
        if (!NQ_CHECK_MSG(fSink != nullptr, "fSink != nil")) return;
        if (fOffset < fSize) {
            const uint8_t* bytes = static_cast<const uint8_t*>(NqMidLock(fData));
            int32_t n = 0;
            int32_t length = fSize - fOffset < fChunk ? fSize - fOffset : fChunk;
            bool accepted = bytes && fSink->write(bytes + fOffset, length, &n);
            if (bytes) NqMidUnlock(fData);
            if (!accepted || n < 0 || n > length) {
                finish(false);
                return;
            }
            // Nothing taken: the next offer waits for the next turn, and only so many times.
            if (n == 0 && ++fEmpty >= NqContentSource::kMaxEmptyWrites) {
                finish(false);
                return;
            }
            if (n) fEmpty = 0;
            fOffset += n;
        }
        if (fOffset >= fSize) {
            finish(true);
            return;
        }
        NqEvent* next = new NqEvent(kCustomEvent, getSinkID());
        if (fDelay > 0)
            fPending = NqEvent::PostDelayed(next, fDelay);
        else
            NqEvent::Post(next);
    }
    void finish(bool ok) {
        fDone = true;
        NqContentSink* sink = fSink;
        fSink = nullptr;
        if (ok)
            sink->end();
        else
            sink->error(kNqErrRefused);
        sink->Release();
    }

    int32_t fDelay;
    NqContentSink* fSink = nullptr;
    NqMID* fData;
    bool fDone = false;
    int32_t fChunk = 0;
    int32_t fSize = 0;
    int32_t fOffset = 0;
    int32_t fEmpty = 0;
    uint32_t fPending = 0;
};

class NqAsyncMemorySource : public NqMemorySource {
  public:
    NqAsyncMemorySource(NqMID* data, const char* type, MimeHeaderList* headers, uint32_t info,
                        int32_t delay)
        : NqMemorySource(data, type, headers, info), fDelay(delay) {}
    ~NqAsyncMemorySource() override { cancel(); }
    bool start(NqContentSink* sink) override {
        if (!fData) return false;
        if (!NQ_CHECK_MSG(sink, "sink")) return false;
        NqString type;
        if (!find_type(fType, fHeaders, fData, &type)) return false;
        cancel(); // a second start replaces the running writer
        fWriter = new NqMemoryWriter(fData, fDelay);
        fWriter->begin(sink, type, fHeaders, fInfo, this);
        return true;
    }
    int32_t cancel() override {
        NqMemoryWriter* writer = fWriter;
        fWriter = nullptr;
        if (writer) writer->Release();
        return 0;
    }
    bool replaceSink(NqContentSink* sink) override {
        if (!fWriter) return false;
        fWriter->replace(sink);
        return true;
    }

  private:
    int32_t fDelay;
    NqMemoryWriter* fWriter = nullptr;
};

NqContentSource* make_memory(NqMID* data, const char* type, MimeHeaderList* headers, uint32_t info,
                             bool duplicate, bool async, int32_t delay) {
    if (!data) return nullptr;
    NqContentSource* volatile made = nullptr;
    NQ_TRY(frame) {
        NqMID* held = data;
        if (duplicate)
            held = NqMidDuplicate(data, false, 3);
        else
            NqMidRef(data);
        if (held) {
            if (async)
                made = new NqAsyncMemorySource(held, type, headers, info, delay);
            else
                made = new NqMemorySource(held, type, headers, info);
        }
    }
    NQ_CATCH(frame) {
        made = nullptr;
    }
    NQ_END_TRY
    return made;
}

} // namespace

NqContentSource* NqContentSource::CreateFromBytes(const void* bytes, int32_t length,
                                                  const char* mimeType, uint32_t info) {
    if (length < 0 || (!bytes && length)) return nullptr;
    NqMID* data = NqMidFromBytes(bytes, length, 3);
    if (!data) return nullptr;
    NqContentSource* made = new NqMemorySource(data, mimeType, nullptr, info); // takes data
    return made;
}

NqContentSource* NqContentSource::CreateFromMID(NqMID* data, const char* mimeType, uint32_t info,
                                                bool duplicate, bool async, int32_t delay) {
    return make_memory(data, mimeType, nullptr, info, duplicate, async, delay);
}

NqContentSource* NqContentSource::CreateFromMID(NqMID* data, MimeHeaderList* headers, uint32_t info,
                                                bool duplicate, bool async, int32_t delay) {
    return make_memory(data, nullptr, headers, info, duplicate, async, delay);
}
