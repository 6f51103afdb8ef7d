// The download entry points over the download service.
#include "browser/framework/core/nq_download.h"

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/download/nq_download_service.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/memory/nq_heap.h"

bool NqStartDownload(NqMID* url, NqContentSource* source, int32_t expectedLength) {
    volatile bool started = false;
    NQ_TRY(frame) {
        started = NqDownloadService_StartDownload(url, source, expectedLength);
    }
    NQ_CATCH(frame) {
        started = false;
    }
    NQ_END_TRY
    return started;
}

bool NqStartDownloadCString(const char* url, NqContentSource* source, int32_t expectedLength) {
    if (!url) return false;
    NqMID* mid = NqMidFromCString(url, kNqMemSeverityFatal);
    bool started = NqStartDownload(mid, source, expectedLength);
    NqMidUnref(mid);
    return started;
}

void NqDownloadServiceBroadcast() {
    for (int32_t i = 0; i < NqDownloadService_ListenerCount(); i++) {
        void* user = nullptr;
        NqDownloadListenerProc proc = NqDownloadService_Listener(i, &user);
        if (proc) proc(2, user);
    }
    for (int32_t i = 0; i < NqDownloadService_SinkCount(); i++) {
        uint32_t id = NqDownloadService_SinkID(i);
        NqEvent::Post(new NqAppEvent(NqAppEvent::kRequestQuit, id));
    }
}
