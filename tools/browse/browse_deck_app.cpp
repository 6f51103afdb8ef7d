// browse deck URL --app: the browser application (the suite's "browser", NqTovaroApp) run with
// the suite on the host loop (176x208, a fake millisecond clock): the URL opened by a service
// request (action 1), the engine's steps pumped on the suite's event loop, the card shown by the
// engine's own display road into the application's page view; then the application's soft keys
// printed (T softkey SLOT LABEL) and the screen written as a PNG.
#include <cstdio>
#include <string>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tools/browse/browse_app.h"
#include "tools/browse/browse_deck_app.h"
#include "tools/browse/browse_verbs.h"
#include "tools/uidemo/ui_harness.h"

namespace {

// The engine's timers run on the loop's fake clock.
uint32_t loop_ms() {
    return uidemo::harness_now();
}

} // namespace

int browse_deck_app(const std::string& url, const std::vector<std::string>& sets,
                    const std::string& out, int32_t ms, bool (*ready)(), void (*done)()) {
    uidemo::harness_start();
    TimerSetClocks(loop_ms, nullptr);
    NqSetCurrAppCtx(0);
    for (const auto& s : sets) {
        size_t eq = s.find('=');
        if (eq == std::string::npos ||
            !NqConfigSetString(s.substr(0, eq).c_str(), s.substr(eq + 1).c_str())) {
            fprintf(stderr, "browse: cannot set %s\n", s.c_str());
            uidemo::harness_stop();
            TimerSetClocks(nullptr, nullptr);
            return 2;
        }
    }
    if (!ready()) {
        done();
        uidemo::harness_stop();
        TimerSetClocks(nullptr, nullptr);
        return 2;
    }
    TVGlueStart();
    NqAppLauncher::Start();
    uidemo::harness_run(0);
    NqAppLauncher::Launch("browser", false, nullptr);
    uidemo::harness_run(50);
    // The screen shows the launched application (as the harness does for its own).
    NqRootView::SetScreen(uidemo::kScreenWidth, uidemo::kScreenHeight, uidemo::kScreenWidth * 2,
                          nullptr, NqRootView::kRGB565_Pixels, 0);
    uidemo::harness_run(50);
    int rc = 0;
    NqTovaroApp* app = TVCurrentBrowserApp();
    if (!app) {
        fprintf(stderr, "browse: the browser application did not start\n");
        rc = 1;
    } else {
        auto* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, app->getSinkID());
        request->addInt("NqTovaroAction", 1);
        request->addString("NqTovaroUrl", url.c_str());
        NqEvent::Post(request);
        uidemo::harness_run(ms); // the splash, the page's load and its display
        ShowState* shown = ShowGetState();
        // Whether the display runs and the splash ended (0), runs (1) or never started (-1).
        printf("T app display %d splash %d\n",
               browser_globals_ptr ? int(browser_globals_ptr->displayActive) : -1,
               shown ? (shown->splashDone    ? 0
                        : shown->splashTimer ? 1
                                             : -1)
                     : -2);

        browse_objects_print(UICardGetDrawList()); // the shown card's objects
        int32_t slot = 0;
        NqSoftKeys* keys = app->NqViewLayer::getSoftKeys();
        for (NqSKItem* i = keys ? keys->first() : nullptr; i; i = i->fNext)
            if (!i->isMarker() && !i->isSeparator())
                printf("T softkey %d %s\n", int(slot++), i->getLabel() ? i->getLabel() : "");
        if (!out.empty() && !browse_app_write_png(out)) {
            fprintf(stderr, "browse: cannot write %s\n", out.c_str());
            rc = 2;
        }
    }
    fflush(stdout);
    NqSetCurrAppCtx(0);
    NqAppLauncher::QuitAllForShutdown();
    uidemo::harness_run(0);
    TVGlueStop();
    done();
    uidemo::harness_stop();
    TimerSetClocks(nullptr, nullptr);
    return rc;
}
