// browse download: one download through the download service on the real clock, with the OTA
// handler's states, its dialogs (answered as asked), the install notification and the result.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/engine/framework/netinet/netinet_host_loop.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/core/nq_download.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/download/nq_descriptor.h"
#include "browser/framework/download/nq_download_service.h"
#include "browser/framework/download/ota/nq_ota_handler.h"
#include "browser/framework/download/ota/nq_ota_sink.h"
#include "browser/framework/download/ota/nq_ota_ui.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/transfer/nq_transfer.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_fetch.h"
#include "tools/browse/browse_verbs.h"

const char kBrowseDownloadUsage[] =
    "       browse download [--root DIR] [--answer yes|no] URL\n"
    "\n"
    "download fetches URL (http or https) through the download service on the real clock and\n"
    "        prints\n"
    "          state N at every state change of the OTA download handler\n"
    "          dialog KIND TEXT for every dialog it shows (questions answered as --answer says,\n"
    "          yes by default; notices with OK; the completion dialog with Back)\n"
    "          notify STATUS-LINE for the install notification it sends\n"
    "          installed PATH (also copied to DIR/PATH with --root) or failed STATUS LINE.\n";

namespace {

bool g_yes = true;
bool g_over = false;
bool g_started = false;
int32_t g_status = -1;
std::string g_path;

int usage(const char* why) {
    fprintf(stderr, "browse: download %s (see --help)\n", why);
    return 2;
}

uint32_t show(const NqOtaDialog& d, uint32_t target) {
    static uint32_t next = 1;
    if (d.op == NqOtaUI::kCompletion)
        printf("dialog %d %s %s %u\n", int(d.op), d.location ? d.location : "", d.name, d.size);
    else
        printf("dialog %d %s\n", int(d.op), d.text);
    if (d.waits && d.op != NqOtaUI::kProcessing) {
        // Questions as asked; notices with OK; the completion with Back (nothing is opened).
        bool question = d.op != NqOtaUI::kNotice && d.op != NqOtaUI::kStatusNotice &&
                        d.op != NqOtaUI::kNoticeTextOnly && d.op != NqOtaUI::kCompletion;
        int32_t answer = d.op == NqOtaUI::kCompletion ? 1 : question && !g_yes ? 1 : 0;
        NqEvent* e = new NqEvent(NqCommonDialog::EventType(), target);
        e->setFast16(uint16_t(answer));
        NqEvent::Post(e);
    }
    return next++;
}

void close_dialog(uint32_t) {}

const NqOtaDialogs kPrinted = {show, close_dialog};

void on_state(NqOtaDownloadHandler* h, int32_t state) {
    g_started = true;
    printf("state %d\n", int(state));
    NqDescriptor* d = h->descriptor();
    bool notifies = d && d->attributeAt(NqDescriptor::kInstallNotifyURI);
    if (state == 20 && notifies) printf("notify %s\n", NqOtaStatusLine(0));
    if (state == 24 && notifies && h->status() != 13)
        printf("notify %s\n", NqOtaStatusLine(h->status()));
    if (state == 23 && !g_over) {
        g_over = true;
        g_status = h->status();
        if (!g_status) g_path = h->installedPath();
    }
}

// Temporary objects of the OTA download still in the suite's /tmp (a download leaves none).
int32_t left_behind() {
    NqCategory* it = NqCategory::Create(NqCategoryFilter{0, kNqCategoryListFiles | kNqCategoryState0 |
                                                            kNqCategoryState1 | kNqCategoryState2},
                                        "/tmp");
    int32_t n = 0;
    NqString path;
    while (it && it->nextEntry(&path, nullptr))
        if (strstr(path.text(), "/nqota")) {
            fprintf(stderr, "browse: %s was left behind\n", path.text());
            n++;
        }
    if (it) NqCategory::Destroy(it);
    return n;
}

int run(const char* root, const char* url) {
    NqOtaSetDialogs(&kPrinted);
    NqOtaDownloadHandler::SetStateProc(on_state);
    if (!NqStartDownloadCString(url, nullptr, 0)) {
        fprintf(stderr, "browse: the download of %s did not start\n", url);
        return 2;
    }
    // Over once the download ended and its transfers and sinks are gone, or when it never
    // started and nothing of it is left in the request manager.
    NetinetHostRun(
        [](void*) {
            bool idle = !NqTransfer::Count() && !NqDownloadService_SinkCount();
            if (g_over) return idle;
            if (g_started) return false;
            for (RequestQueueId q : {kNewQ, kFgReadyQ, kBgReadyQ, kBlockedQ, kRunningQ})
                if (RequestQueueCount(q)) return false;
            return idle;
        },
        nullptr);
    while (NqEvent_DispatchOne()) {
    }
    NqOtaDownloadHandler::SetStateProc(nullptr);
    NqOtaSetDialogs(nullptr);
    if (left_behind()) return 1;
    if (!g_over) {
        printf("failed -1 no descriptor\n");
        return 1;
    }
    if (g_status) {
        printf("failed %d %s\n", int(g_status), NqOtaStatusLine(g_status));
        return 1;
    }
    printf("installed %s\n", g_path.c_str());
    if (root) {
        std::string host = std::string(root) + g_path;
        for (size_t i = 1; i < host.size(); i++)
            if (host[i] == '/') mkdir(host.substr(0, i).c_str(), 0755);
        if (!browse_save_file(g_path.c_str(), host.c_str())) {
            fprintf(stderr, "browse: cannot write %s\n", host.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int browse_download(int argc, char** argv) {
    const char* root = nullptr;
    const char* url = nullptr;
    for (int i = 2; i < argc; i++) {
        bool value = i + 1 < argc;
        if (!strcmp(argv[i], "--root") && value) {
            root = argv[++i];
        } else if (!strcmp(argv[i], "--answer") && value) {
            const char* a = argv[++i];
            if (strcmp(a, "yes") != 0 && strcmp(a, "no") != 0) return usage("takes yes or no after --answer");
            g_yes = !strcmp(a, "yes");
        } else if (argv[i][0] != '-' && !url) {
            url = argv[i];
        } else {
            return usage(("takes no " + std::string(argv[i])).c_str());
        }
    }
    if (!url) return usage("needs a URL");
    if (strncmp(url, "http://", 7) != 0 && strncmp(url, "https://", 8) != 0)
        return usage("takes an http or https URL");
    setvbuf(stdout, nullptr, _IOLBF, 0);
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqConfigAdminStart();
    NqService_Start();
    NqImageService_Start(); // the image types are handled
    NqContent_Start();
    NqTransfer_Start();
    NqDownloadService_Start();
    // The host build's volume is the host's memory: room for the objects a download brings
    // (its 1 MiB at first are the quota queries' figure for the suite's own stores).
    NqFsHostSetFreeSpace(int64_t(256) << 20);
    // The fetches go over the network road (request manager, proxy selection, HTTP client).
    std::string error;
    int rc = browse_road_start(BrowseFetchOptions{}, &error) ? run(root, url) : 2;
    if (rc == 2 && !error.empty()) fprintf(stderr, "browse: %s\n", error.c_str());
    browse_road_stop();
    NqDownloadService_Stop();
    NqTransfer_Stop();
    NqContent_Stop();
    NqImageService_Stop();
    NqService_Stop();
    NqConfigAdminStop();
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return rc;
}
