// browse app bsettings: the browser settings asked for as the browser's menu asks (a service
// request to "BrowserSettings", with a path naming the screen to open), over the configuration
// kept under --root DIR when given. Prints the open screen after the request and again after
// the key script, and the caller's answer when the settings close:
//   T bsettings title TEXT | depth N
//   T row INDEX LABEL|VALUE          (a list's rows)
//   T option INDEX LABEL on|off      (an option page's choices)
//   T softkey SLOT LABEL enabled|disabled
//   T response bsettings RESULT
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "browser/apps/browsersettings/NaBrowserSettingsApp.h"
#include "browser/apps/common/NqJustifyLayout.h"
#include "browser/apps/settings/NaSettingElement.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqRadioGroupWidget.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_app.h"
#include "tools/browse/browse_verbs.h"
#include "tools/uidemo/ui_harness.h"

namespace {

NaBrowserSettingsApp* g_settings;
bool g_ended; // the settings answered: they are gone

uint32_t settings_sink(int32_t, const char*, void*, NqEvent*) {
    return g_settings ? g_settings->getSinkID() : 0;
}

class Caller : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        g_ended = true;
        uidemo::harness_log().push_back("T response bsettings " +
                                        std::to_string(NqServiceEvent::GetResult(e)));
        return true;
    }
};

// The open screen: its title, depth, rows or choices and soft keys.
void print_screen() {
    NaSettingElement* current = g_settings && !g_ended ? g_settings->getCurrent() : nullptr;
    if (!current) {
        printf("T bsettings depth 0\n");
        return;
    }
    const char* title = current->getTitle();
    printf("T bsettings title %s\n", title ? title : "");
    printf("T bsettings depth %d\n", g_settings->getDepth());
    NqViewLayer* view = current->getView();
    if (!view) return;
    if (NqView* m = view->findByName("settings-menu", nullptr)) {
        NqDataSource* rows = static_cast<NqMenuView*>(m)->getDataSource();
        for (int32_t r = 0; rows && r < rows->getRowCount(); r++) {
            NqString label, value;
            rows->getString(&label, 0, r);
            if (rows->getFieldCount(NqDataSource::kStringFields) > 1) rows->getString(&value, 1, r);
            printf("T row %d %s|%s\n", r, label.text(), value.text());
        }
    }
    if (NqView* g = view->findByName("options-group", nullptr)) {
        int32_t n = 0;
        for (NqView* c = g->firstChild(); c; c = c->nextSibling(), n++) {
            auto* radio = static_cast<NqRadioWidget*>(c);
            printf("T option %d %s %s\n", n, radio->getLabel(), radio->isChecked() ? "on" : "off");
        }
    }
    browse_app_print_softkeys(view->getSoftKeys());
}

} // namespace

int browse_app_settings(int argc, char** argv) {
    const char *root = nullptr, *path = "";
    std::string keys, outDir = ".";
    for (int i = 3; i < argc; i++) {
        bool more = i + 1 < argc;
        if (!strcmp(argv[i], "--root") && more) {
            root = argv[++i];
        } else if (!strcmp(argv[i], "--path") && more) {
            path = argv[++i];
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
    // The kept files are in place before the configuration service opens its store.
    std::vector<std::string> loaded;
    if (root && !browse_visits_open(root, &loaded)) return 2;
    uidemo::harness_start();
    NqSetCurrAppCtx(1); // the loop's application context
    NqJustifyLayout::RegisterFactory();
    g_settings = new NaBrowserSettingsApp;
    uidemo::harness_launch(g_settings);
    uidemo::harness_run(0);
    uidemo::harness_log().clear();
    NqSetCurrAppCtx(0);
    // "BrowserSettings" names the settings launched here instead of a new one.
    NqEventHandler::Unregister("BrowserSettings", NqEventHandler::kGlobal_Search);
    NqService::RegisterFactory("BrowserSettings", settings_sink);
    Caller* caller = new Caller;
    NqEvent* response = new NqEvent(kCustom_NqEvent, caller->getSinkID());
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, 0);
    std::string url = std::string("bsettings:") + path;
    request->setURL(url.c_str());
    NqService::Send("BrowserSettings", request);
    uidemo::harness_run(50);
    print_screen();
    browse_app_flush();
    int rc = browse_app_run_script(script, keys, outDir, nullptr);
    uidemo::harness_run(50);
    if (!script.empty() && !g_ended) print_screen();
    browse_app_flush();
    browse_app_report_assertions();
    if (root && !browse_visits_close(root, loaded) && rc == 0) rc = 2;
    uidemo::harness_stop();
    g_settings = nullptr;
    caller->Release();
    NqJustifyLayout::UnregisterFactory();
    return rc;
}
