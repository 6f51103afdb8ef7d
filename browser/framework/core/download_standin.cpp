// Stand-in for the content services' download sink and download service record until they
// exist: the sink keeps its URL reference and records what it was asked; a start answers the
// configured result or throws the configured code. The service record holds fixed lists.
// Waits for the browser-suite content, storage and services.
#include <cstring>

#include "browser/framework/core/download_service.h"
#include "browser/framework/core/nq_exceptions.h"

namespace {
constexpr int32_t kMaxEntries = 16;
struct Listener {
    NqDownloadListenerProc proc;
    void* user;
};
Listener g_listeners[kMaxEntries];
int32_t g_listener_count;
uint32_t g_sinks[kMaxEntries];
int32_t g_sink_count;
NqDownloadStandinState g_state = {0, true, 0, 0, 0, 0, 0, {0}};

bool start(NqMID*& held, NqMID* url, int32_t expectedLength) {
    g_state.starts++;
    g_state.lastLength = expectedLength;
    g_state.lastURL[0] = '\0';
    if (url) {
        const char* text = static_cast<const char*>(NqMidLock(url));
        if (text) {
            strncpy(g_state.lastURL, text, sizeof g_state.lastURL - 1);
            g_state.lastURL[sizeof g_state.lastURL - 1] = '\0';
        }
        NqMidUnlock(url);
        if (held) NqMidUnref(held);
        NqMidRef(url);
        held = url;
    }
    if (g_state.throwCode) NqThrow(kNqExceptionType, g_state.throwCode);
    return g_state.startResult;
}
} // namespace

NqDownloadStandinState& NqDownloadStandin() {
    return g_state;
}

NqDownloadSink::NqDownloadSink() {
    g_state.created++;
}

NqDownloadSink::~NqDownloadSink() {
    if (fURL) NqMidUnref(fURL);
    g_state.destroyed++;
}

bool NqDownloadSink::StartFromSource(NqMID* url, NqContentSource*, int32_t expectedLength,
                                     const char*) {
    g_state.fromSource++;
    return start(fURL, url, expectedLength);
}

bool NqDownloadSink::StartURL(NqMID* url, NqContentSource*, int32_t expectedLength, int32_t,
                              int32_t) {
    return start(fURL, url, expectedLength);
}

void NqDownloadService_Start() {
    g_listener_count = 0;
    g_sink_count = 0;
}

void NqDownloadService_Stop() {
    g_listener_count = 0;
    g_sink_count = 0;
}

int32_t NqDownloadService_ListenerCount() {
    return g_listener_count;
}

NqDownloadListenerProc NqDownloadService_Listener(int32_t index, void** user) {
    if (index < 0 || index >= g_listener_count) return nullptr;
    if (user) *user = g_listeners[index].user;
    return g_listeners[index].proc;
}

int32_t NqDownloadService_SinkCount() {
    return g_sink_count;
}

uint32_t NqDownloadService_SinkID(int32_t index) {
    return index >= 0 && index < g_sink_count ? g_sinks[index] : 0;
}

void NqDownloadService_AddListener(NqDownloadListenerProc proc, void* user) {
    if (g_listener_count < kMaxEntries) g_listeners[g_listener_count++] = {proc, user};
}

void NqDownloadService_AddSinkID(uint32_t id) {
    if (g_sink_count < kMaxEntries) g_sinks[g_sink_count++] = id;
}
