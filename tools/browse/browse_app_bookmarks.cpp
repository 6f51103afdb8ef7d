// browse app bookmarks: the bookmark form asked for as the browser's "add bookmark" asks (a
// title, a URL and the page's WML variables), over the bookmark store kept under --root DIR.
// Prints its fields and soft keys, and the caller's answer when the form closes:
//   T bookmarks mode MODE | name TEXT | url TEXT | folder TEXT
//   T softkey SLOT LABEL enabled|disabled
//   T response bookmarks RESULT [item TITLE]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "browser/apps/bookmarks/NaBookmarkApp.h"
#include "browser/apps/bookmarks/NaBookmarkService.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqTextView.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_app.h"
#include "tools/browse/browse_verbs.h"
#include "tools/uidemo/ui_harness.h"
#include "tools/uidemo/ui_scenes.h"

namespace {

NqApplication* g_form;

uint32_t form_sink(int32_t, const char*, void*, NqEvent*) {
    return g_form ? g_form->getSinkID() : 0;
}

class Caller : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        std::string line = "T response bookmarks " + std::to_string(NqServiceEvent::GetResult(e));
        if (NaBookmarkItem* item = NaBookmarkService::GetItem(e))
            line += std::string(" item ") + item->getTitle().text();
        uidemo::harness_log().push_back(line);
        return true;
    }
};

void print_field(const char* name) {
    NqView* v = g_form->findByName(name, nullptr);
    NqString text;
    if (v) static_cast<NqTextView*>(v)->getText(&text);
    printf("T bookmarks %s %s\n", name, v ? text.text() : "(none)");
}

} // namespace

int browse_app_bookmarks(int argc, char** argv) {
    const char *url = nullptr, *title = nullptr, *vars = nullptr, *root = nullptr;
    std::string keys, outDir = ".";
    for (int i = 3; i < argc; i++) {
        bool more = i + 1 < argc;
        if (!strcmp(argv[i], "--url") && more)
            url = argv[++i];
        else if (!strcmp(argv[i], "--title") && more)
            title = argv[++i];
        else if (!strcmp(argv[i], "--vars") && more)
            vars = argv[++i];
        else if (!strcmp(argv[i], "--root") && more)
            root = argv[++i];
        else if (!strcmp(argv[i], "--keys") && more)
            keys = argv[++i];
        else if (!strcmp(argv[i], "--out") && more)
            outDir = argv[++i];
        else
            root = nullptr, i = argc;
    }
    if (!root) {
        fputs(kBrowseAppUsage, stderr);
        return 2;
    }
    std::vector<std::string> script;
    if (!browse_read_script(keys, &script)) return 2;
    uidemo::harness_start();
    uidemo::start_host_t9(); // names are typed into the prompt
    std::vector<std::string> loaded;
    if (!browse_visits_open(root, &loaded)) {
        uidemo::harness_stop();
        return 2;
    }
    // The store's data version, checked (and written) over the loaded files as the handset's
    // start does: a root without it would be dropped as another version's by the next run.
    NqDB_CheckDataVersion();
    NqSetCurrAppCtx(1); // the loop's application context
    g_form = NaBookmarkApp::Create();
    if (!g_form) {
        fprintf(stderr, "browse: the bookmark form cannot be made\n");
        uidemo::harness_stop();
        return 1;
    }
    uidemo::harness_launch(g_form);
    uidemo::harness_run(0);
    uidemo::harness_log().clear();
    NqSetCurrAppCtx(0);
    NqEventHandler::Unregister("bookmarks", NqEventHandler::kGlobal_Search);
    NqService::RegisterFactory("bookmarks", form_sink);
    Caller* caller = new Caller;
    NqEvent* response = new NqEvent(kCustom_NqEvent, caller->getSinkID());
    NqServiceEvent::SetResult(response, 1);
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, 0);
    if (title) request->addString("title", title);
    if (url) request->addString("url", url);
    if (vars) request->addString("vars", vars);
    NqService::Send("bookmarks", request);
    uidemo::harness_run(50);
    auto* form = static_cast<NaBookmarkApp*>(g_form);
    printf("T bookmarks mode %d\n", form->mode());
    print_field("name");
    print_field("url");
    print_field("folder");
    browse_app_print_softkeys(g_form->getSoftKeys());
    browse_app_flush();
    int rc = browse_app_run_script(script, keys, outDir, nullptr);
    uidemo::harness_run(50);
    browse_app_flush();
    g_form = nullptr;
    browse_app_report_assertions();
    caller->Release();
    if (!browse_visits_close(root, loaded) && rc == 0) rc = 2;
    uidemo::harness_stop();
    return rc;
}
