// The download service: its registry (sink ids of the live download handlers, listeners by user
// value), the download event type, the content handlers and the module's strings.
#include "browser/framework/download/nq_download_service.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/download/nq_download_sink.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

struct Listener {
    NqDownloadListenerProc proc;
    void* user;
};

// A list that doubles its capacity when full and is freed when it becomes empty.
template <typename T> struct List {
    T* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    bool add(const T& item) {
        if (count == capacity) {
            int32_t grown = capacity ? capacity * 2 : 4;
            void* p = NqRealloc(items, grown * int32_t(sizeof(T)));
            if (!p) return false;
            items = static_cast<T*>(p);
            capacity = grown;
        }
        items[count++] = item;
        return true;
    }
    void removeAt(int32_t i) {
        for (; i + 1 < count; i++) items[i] = items[i + 1];
        if (--count == 0) clear();
    }
    void clear() {
        if (items) NqFree(items);
        items = nullptr;
        count = capacity = 0;
    }
};

struct Registry {
    List<uint32_t> sinks;
    List<Listener> listeners;
};
// The lists take memory at their first entry, so the service starts before the suite's heap.
Registry g_registry_storage;
Registry* g_registry;
uint16_t g_event_type;

const char* const kStrings[] = {
    nullptr,
    "Unable to complete download.",
    "Not enough memory to complete download.",
    "Unable to save object",
    "Unable to install. Invalid descriptor",
    "Unable to install. Invalid object",
    "Unable to install. Server could not be notified",
    "Unable to install. Object is not supported by this device",
    "Cancelling download. Server is untrusted",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Newer version already exists.",
    "Same version already exists.",
    "An older version already exists.",
    nullptr,
    "Content Type %s is not supported",
    "Content is not trusted",
    nullptr,
    "Do you want to delete all associated data? ",
    "Downloading",
    "Verifying",
    "Sending installation report",
    nullptr,
    nullptr,
    "The application is running. Do you want to stop it and continue with the download?",
    "Processing",
    "Do you want to install application signed by %s",
    nullptr,
    "Save",
    "Save here...",
};

// Content handed to the service: a download of its push source.
NqContent* download_callback(uint16_t message, NqContent* content, NqEvent* event) {
    if (message != NqServiceEvent::kRequest) return nullptr;
    if (!NQ_CHECK_MSG(content, "factory")) return nullptr;
    NqServiceEvent* request = NqServiceEvent::FromEvent(event);
    const char* url = request ? request->getURL() : nullptr;
    if (!url) return nullptr;
    NqContentSource* source = content->getSource(6);
    if (!NQ_CHECK_MSG(source, "source")) return nullptr;
    int32_t length = content->getContentLength();
    NqMID* mid = NqMidFromCString(url, kNqMemSeverityFatal);
    NqDownloadService_StartDownload(mid, source, length < 0 ? 0 : length);
    NqMidUnref(mid);
    source->Release();
    return nullptr;
}

} // namespace

const char* NqDownloadString(int32_t id) {
    if (id <= 0 || id >= int32_t(sizeof kStrings / sizeof kStrings[0]) || !kStrings[id]) return "";
    return kStrings[id];
}

void NqDownloadService_Start() {
    // Its registrations take memory: a start before the suite's heap (groups started out of
    // order) leaves the service stopped.
    if (g_registry || !NqMemoryManager_Running()) return;
    g_registry = &g_registry_storage;
    bool success = NqEvent::RegisterCustomType("nq-download-event-type", &g_event_type);
    NQ_ASSERT_MSG(success, "success");
    NqService::RegisterContentHandler("download", true, 0, download_callback);
    NqService::RegisterContentHandler("application/vnd.oma.dd+xml", false, 10240,
                                      download_callback);
}

void NqDownloadService_Stop() {
    if (!g_registry) return;
    NqService::UnregisterContentHandler("download");
    NqService::UnregisterContentHandler("application/vnd.oma.dd+xml");
    NqEvent::UnregisterCustomType("nq-download-event-type");
    g_event_type = 0;
    g_registry->sinks.clear();
    g_registry->listeners.clear();
    g_registry = nullptr;
}

int32_t NqDownloadService_ListenerCount() {
    return g_registry ? g_registry->listeners.count : 0;
}

NqDownloadListenerProc NqDownloadService_Listener(int32_t index, void** user) {
    if (!g_registry || index < 0 || index >= g_registry->listeners.count) return nullptr;
    if (user) *user = g_registry->listeners.items[index].user;
    return g_registry->listeners.items[index].proc;
}

int32_t NqDownloadService_SinkCount() {
    return g_registry ? g_registry->sinks.count : 0;
}

uint32_t NqDownloadService_SinkID(int32_t index) {
    if (!g_registry || index < 0 || index >= g_registry->sinks.count) return 0;
    return g_registry->sinks.items[index];
}

void NqDownloadService_AddListener(NqDownloadListenerProc proc, void* user) {
    if (!g_registry) return;
    List<Listener>& l = g_registry->listeners;
    for (int32_t i = 0; i < l.count; i++)
        if (l.items[i].user == user) {
            l.items[i].proc = proc;
            return;
        }
    l.add(Listener{proc, user});
}

void NqDownloadService_RemoveListener(void* user) {
    if (!g_registry) return;
    List<Listener>& l = g_registry->listeners;
    for (int32_t i = 0; i < l.count; i++)
        if (l.items[i].user == user) {
            l.removeAt(i);
            return;
        }
}

void NqDownloadService_AddSinkID(uint32_t id) {
    if (!g_registry || !id) return;
    List<uint32_t>& l = g_registry->sinks;
    for (int32_t i = 0; i < l.count; i++)
        if (l.items[i] == id) return;
    l.add(id);
}

void NqDownloadService_RemoveSinkID(uint32_t id) {
    if (!g_registry) return;
    List<uint32_t>& l = g_registry->sinks;
    for (int32_t i = 0; i < l.count; i++)
        if (l.items[i] == id) {
            l.removeAt(i);
            return;
        }
}

bool NqDownloadService_StartDownload(NqMID* url, NqContentSource* source, int32_t length) {
    NqDownloadSink* volatile sink = nullptr;
    volatile bool started = false;
    NQ_TRY(frame) {
        sink = new NqDownloadSink();
        started = source ? sink->startDownload(url, source, length, nullptr)
                         : sink->startDownloadURL(url, nullptr, length, 0, nullptr);
    }
    NQ_CATCH(frame) {
        started = false;
    }
    NQ_END_TRY
    // A started sink lives on through the transfer's reference.
    if (sink) sink->Release();
    return started;
}

NqDownloadEvent::NqDownloadEvent(uint16_t code, uint32_t target) : NqEvent(Type(), target) {
    setFast16(code);
}

NqDownloadEvent::NqDownloadEvent(uint16_t code, int32_t value, uint32_t target)
    : NqEvent(Type(), target) {
    setFast16(code);
    setFast32(uint32_t(value));
}

NqDownloadEvent* NqDownloadEvent::FromEvent(NqEvent* event) {
    if (!event || !g_event_type || event->getType() != g_event_type) return nullptr;
    return static_cast<NqDownloadEvent*>(event);
}

uint16_t NqDownloadEvent::Type() {
    return g_event_type;
}
