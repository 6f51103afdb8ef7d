// browse deck URL --app: the browser application (the suite's "browser", NqTovaroApp) run with
// the suite on the host loop (176x208, a fake millisecond clock): the URL opened by a service
// request (action 1), the engine's steps pumped on the suite's event loop, the card shown by the
// engine's own display road into the application's page view; then the application's soft keys
// printed (T softkey SLOT LABEL) and the screen written as a PNG. A key script then works the
// application as the handset's keys do: the Options soft key opens the soft-key popup with the
// browser menu's entries (T popup open, T menu INDEX LABEL visible|hidden enabled|disabled; T popup
// close REASON), and a chosen entry acts on the engine or opens another application (T front NAME).
// T page loaded 0|1 link URL|- says what the menu sees of the page (whether it finished loading,
// the focused link).
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/apps/saveas/NaSaveAsService.h"
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/fugu/clip.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopup.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/engine/wm/wm.h"
#include "ruda/arm/cpu.h"
#include "tools/browse/browse_app.h"
#include "tools/browse/browse_deck_app.h"
#include "tools/browse/browse_verbs.h"
#include "tools/uidemo/ui_script.h"
#include "tools/uidemo/ui_harness.h"

namespace {

// The engine's timers run on the loop's fake clock.
uint32_t loop_ms() {
    return uidemo::harness_now();
}

// The application's soft keys as printed: the labelled entries before the menu's divider, and
// the entries after it (the menu) with their states.
std::string soft_key_lines(NqTovaroApp* app) {
    std::string lines;
    int32_t slot = 0, row = 0;
    bool menu = false;
    NqSoftKeys* keys = app ? app->NqViewLayer::getSoftKeys() : nullptr;
    for (NqSKItem* i = keys ? keys->first() : nullptr; i; i = i->fNext) {
        if (i->isMarker() && i->getMarkerType() == NqSKItem::kAccel_MarkerType) menu = true;
        if (i->isMarker() || i->isSeparator()) continue;
        const char* label = i->getLabel() ? i->getLabel() : "";
        if (menu)
            lines += "T menu " + std::to_string(row++) + " " + label +
                     (i->isVisible() ? " visible" : " hidden") +
                     (i->isEnabled() ? " enabled\n" : " disabled\n");
        else
            lines += "T softkey " + std::to_string(slot++) + " " + label + "\n";
    }
    return lines;
}

// The application in front (another one once the menu opened it).
std::string front_name() {
    const char* name = NqAppLauncher::GetAppName(NqAppLauncher::GetFrontACID());
    return name && *name ? name : "-";
}

// What the browser menu sees of the page: T page loaded 0|1 link URL|- when it changed.
std::string page_line() {
    std::string link = "-";
    if (NqMID* url = TVGetFocusedLinkUrl(TVGetActiveContext())) {
        const char* p = static_cast<const char*>(NqMidLock(url));
        int32_t n = NqMidGetSize(url), k = 0;
        while (p && k < n && p[k])
            k++;
        if (k) link.assign(p, size_t(k));
        NqMidUnlock(url);
        NqMidUnref(url);
    }
    return "T page loaded " + std::to_string(TVIsPageLoaded()) + " link " + link + "\n";
}

// The top card's selection state (Copy Text starts one): T clip STATE when it changed.
std::string clip_line() {
    UIContext* ui = UIGetContext();
    UIWindow* w = ui && ui->numWindows > 0 ? &ui->windows[ui->numWindows - 1] : nullptr;
    DrawList* list = w && w->drawList ? word_ptr<DrawList>(w->drawList) : nullptr;
    return "T clip " + std::to_string(list ? int(list->clip.state) : 0) + "\n";
}

void popup_seen(const char* what, int32_t reason) {
    std::string line = std::string("T popup ") + what;
    if (!strcmp(what, "close")) line += " " + std::to_string(reason);
    uidemo::harness_log().push_back(line);
}

} // namespace

int browse_deck_app(const std::string& url, const std::vector<std::string>& sets,
                    const std::string& out, int32_t ms, bool (*ready)(), void (*done)(),
                    const std::vector<std::string>& script) {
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
    DrawListSetEventHook(ClipHandleEvent); // as the glue's start object does on the handset
    TVGlueStart();
    NaSaveAsService::Register(); // as the save-as service's start object does on the handset
    browse_objects_services();   // this build's plug-in services for the page's objects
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
        std::string audioShown = browse_objects_audio_lines();
        fputs(audioShown.c_str(), stdout);
        std::string keysShown = soft_key_lines(app);
        fputs(keysShown.c_str(), stdout);
        std::string pageShown = page_line(), clipShown = clip_line();
        fputs(pageShown.c_str(), stdout);
        // Frames of the script go beside the screen's PNG.
        std::string dir = out.find('/') == std::string::npos ? "." : out.substr(0, out.rfind('/'));
        NqSoftKeyPopup::SetObserver(popup_seen);
        uidemo::harness_log().clear();
        std::string front = front_name();
        for (size_t n = 0; n < script.size() && rc == 0; n++) {
            std::string error;
            if (!browse_app_step(script[n], dir, &error)) {
                fprintf(stderr, "browse: line %zu: %s\n", n + 1, error.c_str());
                rc = 2;
            }
            browse_app_flush();
            std::string now = soft_key_lines(TVCurrentBrowserApp());
            if (now != keysShown) fputs(now.c_str(), stdout);
            keysShown = now;
            std::string pageNow = page_line();
            if (pageNow != pageShown) fputs(pageNow.c_str(), stdout);
            pageShown = pageNow;
            std::string clipNow = clip_line();
            if (clipNow != clipShown) fputs(clipNow.c_str(), stdout);
            clipShown = clipNow;
            std::string audioNow = browse_objects_audio_lines();
            if (audioNow != audioShown)
                fputs(audioNow.empty() ? "T audio none\n" : audioNow.c_str(), stdout);
            audioShown = audioNow;
            if (front_name() != front) printf("T front %s\n", front_name().c_str());
            front = front_name();
        }
        NqSoftKeyPopup::SetObserver(nullptr);
        if (!out.empty() && !uidemo::script_write_png(out)) {
            fprintf(stderr, "browse: cannot write %s\n", out.c_str());
            rc = 2;
        }
    }
    fflush(stdout);
    NqSetCurrAppCtx(0);
    NqAppLauncher::QuitAllForShutdown();
    uidemo::harness_run(0);
    NaSaveAsService::Unregister();
    TVGlueStop();
    DrawListSetEventHook(nullptr);
    done();
    uidemo::harness_stop();
    TimerSetClocks(nullptr, nullptr);
    return rc;
}
