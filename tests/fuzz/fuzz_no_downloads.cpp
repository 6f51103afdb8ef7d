// Fuzz targets of the applications run without the download service: its registry is empty
// and no download starts.
#include "browser/framework/download/nq_download_service.h"

void NqDownloadService_Start() {}
void NqDownloadService_Stop() {}
int32_t NqDownloadService_ListenerCount() {
    return 0;
}
NqDownloadListenerProc NqDownloadService_Listener(int32_t, void**) {
    return nullptr;
}
int32_t NqDownloadService_SinkCount() {
    return 0;
}
uint32_t NqDownloadService_SinkID(int32_t) {
    return 0;
}
bool NqDownloadService_StartDownload(NqMID*, NqContentSource*, int32_t) {
    return false;
}
