// browse app bmenu: the browser menu on an empty screen of the suite whose soft keys are the
// menu's, over a page described by the options (no page unless --url is given). Every request
// the menu sends to another application or to the browser is printed instead of served:
//   T bmenu entry DEPTH LABEL visible|hidden enabled|disabled   (the menu's entries in order)
//   T service NAME URL[&NAME=VALUE]...                           (a request, answered with 1)
//   T reset CODE                                                 (a network reset broadcast)
//   T engine ACTION | T find TEXT                                (what the engine is told)
//   T dialog TEXT                                                (a notice or a question)
// After the key script the entries are printed again.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "browser/apps/browsermenu/NaBrowserMenu.h"
#include "browser/apps/common/NqJustifyLayout.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_app.h"
#include "tools/uidemo/ui_harness.h"

namespace {

struct Page {
    bool present = false, loading = false, forward = false, saved = false, home = true;
    bool markable = true;
    std::string url, title, link;
} g_page;

void log(const std::string& line) {
    uidemo::harness_log().push_back(line);
}

bool page_url(NqString* out) {
    out->set(g_page.url.c_str());
    return g_page.present;
}
void page_title(NqString* out) {
    out->set(g_page.title.c_str());
}
NqMID* page_none() {
    return nullptr;
}
bool page_link(NqString* out) {
    out->set(g_page.link.c_str());
    return g_page.present && !g_page.link.empty();
}
bool page_markable() {
    return g_page.markable;
}
bool page_complete() {
    return !g_page.loading;
}
bool page_internal(const char* url) {
    return url && (!strncmp(url, "internal:", 9) || !strncmp(url, "device:", 7));
}
bool page_forward() {
    return g_page.forward;
}
bool page_home() {
    return g_page.home;
}
bool page_saved() {
    return g_page.saved;
}
NqRefCnt* page_capture() {
    if (!g_page.present) return nullptr;
    log("T engine capture");
    return new NqRefCnt();
}
bool page_details(NqString* url, NqString* type, NqString* name) {
    url->set(g_page.url.c_str());
    type->set("text/vnd.wap.wml");
    name->set(g_page.title.c_str());
    return g_page.present;
}
bool page_items() {
    log("T engine items");
    return g_page.present;
}
void page_find(const char* text) {
    log(std::string("T find ") + text);
}
void page_act(int32_t action) {
    static const char* const kNames[] = {"reload", "forward",   "copy-text", "top",
                                         "bottom", "exit-mode", "restart"};
    log(std::string("T engine ") + (action >= 0 && action < 7 ? kNames[action] : "?"));
}

const NaBrowserMenuPage kPage = {page_url,      page_title, page_none,     page_none,
                                 page_markable, page_link,  page_complete, page_internal,
                                 page_forward,  page_home,  page_saved,    page_capture,
                                 page_details,  page_items, page_find,     page_act};

// Requests to the other applications: one line each, answered with 1.
class Recorder : public NqEventSink {
  public:
    explicit Recorder(const char* name) : fName(name) {}
    bool HandleEvent(NqEvent* e) override {
        NqServiceEvent* s = NqServiceEvent::FromEvent(e);
        if (!s) {
            if (NqSysNotifyEvent* n = NqSysNotifyEvent::Cast(e)) {
                log("T reset " + std::to_string(n->GetNetworkReset()));
                return true;
            }
            return false;
        }
        const char* url = s->getURL();
        if (!url || !*url) url = e->findString("NqTovaroUrl"); // the browser's requests
        std::string line = "T service " + fName + " " + (url && *url ? url : "-");
        if (const char* body = e->findString("body")) {
            std::string b = body;
            for (size_t i; (i = b.find('\n')) != std::string::npos;)
                b.replace(i, 1, "\\n");
            line += " body=" + b;
        }
        log(line);
        if (NqEvent* response = s->getResponse()) {
            NqServiceEvent::SetResult(response, 1);
            NqEvent::Post(response);
        }
        return true;
    }

  private:
    std::string fName;
};

const char* const kServices[] = {"picker-bookmarks",
                                 "history-picker",
                                 "editurl",
                                 "BrowserSettings",
                                 "snapshot-pick",
                                 "snapshotsrv",
                                 "msg",
                                 "bookmarks",
                                 "NaMetaView",
                                 "about",
                                 "NqBrowserInvocationService"};
std::vector<Recorder*> g_recorders;

uint32_t recorder_sink(int32_t, const char* name, void*, NqEvent*) {
    for (size_t i = 0; i < g_recorders.size(); i++)
        if (!strcmp(name, kServices[i])) return g_recorders[i]->getSinkID();
    return 0;
}

void print_entries(NqSoftKeys* set, int32_t depth) {
    for (NqSKItem* i = set ? set->first() : nullptr; i; i = i->fNext) {
        if (i->isSeparator() || i->isMarker()) continue;
        printf("T bmenu entry %d %s %s %s\n", depth, i->getLabel() ? i->getLabel() : "",
               i->hasFlag(NqSKItem::kVisible_Flag) ? "visible" : "hidden",
               i->hasFlag(NqSKItem::kEnabled_Flag) ? "enabled" : "disabled");
        if (i->dataIsSoftKeys()) print_entries(i->getSoftKeys(), depth + 1);
    }
}

// The newest dialog's first text, once for each dialog shown.
void print_dialog() {
    static uint32_t shown = 0;
    uint32_t newest = 0;
    for (uint32_t id = 1; id < 4096; id++)
        if (NqDialogMgr::DialogIDToDialog(id)) newest = id;
    if (!newest || newest == shown) return;
    shown = newest;
    NqDialog* d = NqDialogMgr::DialogIDToDialog(newest);
    const char* text =
        d->firstEntry() ? static_cast<NqDialog::TextEntry*>(d->firstEntry())->fText.text() : "";
    printf("T dialog %s\n", text);
}

} // namespace

int browse_app_menu(int argc, char** argv) {
    std::string keys, outDir = ".";
    for (int i = 3; i < argc; i++) {
        bool more = i + 1 < argc;
        if (!strcmp(argv[i], "--url") && more) {
            g_page.present = true;
            g_page.url = argv[++i];
        } else if (!strcmp(argv[i], "--title") && more) {
            g_page.title = argv[++i];
        } else if (!strcmp(argv[i], "--link") && more) {
            g_page.link = argv[++i];
        } else if (!strcmp(argv[i], "--loading")) {
            g_page.loading = true;
        } else if (!strcmp(argv[i], "--forward")) {
            g_page.forward = true;
        } else if (!strcmp(argv[i], "--saved")) {
            g_page.saved = true;
        } else if (!strcmp(argv[i], "--no-home")) {
            g_page.home = false;
        } else if (!strcmp(argv[i], "--keys") && more) {
            keys = argv[++i];
        } else if (!strcmp(argv[i], "--out") && more) {
            outDir = argv[++i];
        } else {
            fputs(kBrowseAppUsage, stderr);
            return 2;
        }
    }
    std::vector<std::string> script;
    if (!browse_read_script(keys, &script)) return 2;
    uidemo::harness_start();
    NqSetCurrAppCtx(1);
    NqJustifyLayout::RegisterFactory();
    NaBrowserMenu::SetPage(&kPage);
    for (const char* name : kServices) {
        g_recorders.push_back(new Recorder(name));
        while (NqEventHandler::Unregister(name, NqEventHandler::kGlobal_Search)) {
        }
        NqService::RegisterFactory(name, recorder_sink);
    }
    NqSysSubscription wanted = {NqSysNotifyEvent::kNetworkReset_ChangeBit, nullptr};
    NqSysEvents_Subscribe(g_recorders[0]->getSinkID(), &wanted);
    NqApplication* screen = browse_app_blank();
    uidemo::harness_launch(screen);
    uidemo::harness_run(0);
    NaBrowserMenu* menu = new NaBrowserMenu;
    NqSoftKeys* set = menu->getSoftKeys();
    if (set) screen->setSoftKeys(set);
    uidemo::harness_run(50);
    uidemo::harness_log().clear();
    print_entries(menu->getSoftKeys(), 0);
    int rc = 0;
    for (size_t n = 0; rc == 0 && n < script.size(); n++) {
        std::string error;
        if (!browse_app_step(script[n], outDir, &error)) {
            fprintf(stderr, "browse: %s line %zu: %s\n", keys.c_str(), n + 1, error.c_str());
            rc = 2;
        }
        browse_app_flush();
        print_dialog();
    }
    uidemo::harness_run(50);
    browse_app_flush();
    if (!script.empty()) print_entries(menu->getSoftKeys(), 0);
    browse_app_report_assertions();
    NqSysEvents_Unsubscribe(g_recorders[0]->getSinkID());
    menu->Release();
    uidemo::harness_stop();
    for (Recorder* r : g_recorders)
        r->Release();
    g_recorders.clear();
    NaBrowserMenu::SetPage(nullptr);
    NqJustifyLayout::UnregisterFactory();
    return rc;
}
