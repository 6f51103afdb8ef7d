// The content model from any bytes. The first byte chooses: even, the bytes without a type go
// through the type recognition, a memory source into a sink (which must be started with the
// recognised type or not at all, and receive every byte) and a seekable source moved and read
// by the bytes themselves (positions stay within the size, reads within the caller's length);
// odd, the bytes are mark-up whose "data" elements fill a list data source, read through a proxy
// row by row. The heap must stay sound and nothing may stay queued.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_suite.h"

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    nq_fuzz::start_events(nq_fuzz::kSystemEvents);
}

class Taker : public NqContentSink {
  public:
    bool startType(const char* type) override {
        started++;
        fType = type ? type : "";
        return true;
    }
    bool write(const void* bytes, int32_t length, int32_t* written) override {
        if (length <= 0) __builtin_trap();
        fGot.append(static_cast<const char*>(bytes), size_t(length));
        *written = length;
        return true;
    }
    void end() override { ends++; }
    void error(int32_t) override { errors++; }
    std::string fType, fGot;
    int started = 0, ends = 0, errors = 0;
};

void recognise(const uint8_t* data, int32_t size) {
    int32_t status = -1;
    const char* type = NqContentDetectType(data, size, &status);
    if (status < 0 || status > 2 || (type != nullptr) != (status == 0)) __builtin_trap();
    NqMID* mid = NqMidAlloc(size, 3);
    if (!mid) return;
    if (size) {
        memcpy(NqMidLock(mid), data, size_t(size));
        NqMidUnlock(mid);
    }
    NqContentSource* source = NqContentSource::CreateFromMID(mid, (const char*)nullptr, 0, false);
    Taker* sink = new Taker;
    bool ok = source && source->start(sink);
    if (ok != (type != nullptr)) __builtin_trap();
    if (ok && (sink->fType != type || sink->ends != 1 || sink->errors != 0 ||
               sink->fGot != std::string(reinterpret_cast<const char*>(data), size_t(size))))
        __builtin_trap();
    if (!ok && sink->started) __builtin_trap();
    if (source) source->Release();
    sink->Release();

    NqSeekableSource* seekable = NqSeekableSource::OpenMID(mid, "a/b");
    uint8_t buffer[64];
    for (int32_t i = 0; i + 1 < size && i < 64; i += 2) {
        int32_t before = seekable->tell();
        int32_t at = seekable->seek(int8_t(data[i]) * 3, data[i + 1] % 4);
        if (at < -1 || at > size || (at == -1 && seekable->tell() != before)) __builtin_trap();
        memset(buffer, 0xA5, sizeof buffer);
        int32_t want = data[i + 1] % 48;
        int32_t n = seekable->read(buffer, want);
        if (n < 0 || n > want || n > size) __builtin_trap();
        for (int32_t j = want; j < int32_t(sizeof buffer); j++)
            if (buffer[j] != 0xA5) __builtin_trap();
    }
    seekable->Release();
    NqMidUnref(mid);
}

void rows(const uint8_t* data, int32_t size) {
    NqRODom dom(reinterpret_cast<const char*>(data), size, nullptr, true);
    if (!dom.valid()) return;
    NqListDataSource* list = new NqListDataSource;
    list->inflate(&dom, dom.getRootNode());
    NqDataSourceProxy* proxy = new NqDataSourceProxy(list);
    int32_t count = proxy->getRowCount();
    if (count != list->getRowCount()) __builtin_trap();
    for (int32_t i = 0; i < count; i++) {
        NqString text;
        if (!proxy->getString(&text, 0, i)) __builtin_trap();
        if (NqImage* image = proxy->getImage(0, i)) image->Release();
    }
    list->notifyChange(count + 3, 3); // a row past the end: not passed on
    proxy->Release();
    list->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1 || size > 4096) return 0;
    if (data[0] & 1)
        rows(data + 1, int32_t(size - 1));
    else
        recognise(data + 1, int32_t(size - 1));
    while (NqEvent_DispatchOne()) {
    }
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
