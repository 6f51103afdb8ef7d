// browse page URL --out DIR [--keys SCRIPT]: the laid-out card shown on uidemo's host loop, the
// suite's 176x208 screen with the skin, the title bar and the soft-key bar, the page view in
// between painting the draw list through the drawing glue. The script's steps are browse app's
// (key, wait, frame NAME); up, down and select go to the card as its keys; save keeps the page
// shown as a saved page (T saved SEQ STATUS URL). Each rectangle handed
// to the device prints "T repaint X Y W H".
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "browser/engine/browser/browser.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_snapshot.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/wm/uitimer.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_page_view.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tools/browse/browse_app.h"
#include "tools/browse/browse_verbs.h"
#include "tools/uidemo/ui_harness.h"

namespace {

// The white application behind the page view; the engine's timers (the marquees' steps) come
// to it as the suite's timer events.
class PageScreen : public NqApplication {
  public:
    PageScreen() { setOpaque(true); }
    bool HandleEvent(NqEvent* event) override {
        if (event->getType() != kTimer_NqEvent) return NqApplication::HandleEvent(event);
        TimerFire();
        return true;
    }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
};

DrawList* g_list = nullptr;
TVPageView* g_view = nullptr;

void draw_card(void* context, int32_t, int32_t, int32_t, int32_t) {
    DrawListPaint(static_cast<DrawList*>(context), -1, -1, nullptr, 0);
}

// The log since the last call: "T " lines as they are, the device's rectangles as T repaint.
void flush() {
    for (const std::string& line : uidemo::harness_log()) {
        size_t at = line.find(" repaint ");
        if (line.compare(0, 2, "T ") == 0)
            printf("%s\n", line.c_str());
        else if (at != std::string::npos)
            printf("T%s\n", line.c_str() + at);
    }
    uidemo::harness_log().clear();
    fflush(stdout);
}

const struct {
    const char* name;
    uint32_t code;
} kCardKeys[] = {{"up", 0xD2}, {"down", 0xD3}, {"select", 0xD4}};

// A card key: served by the draw list, the view painted again.
bool card_key(const std::string& text) {
    char word[16], key[16];
    if (sscanf(text.c_str(), "%15s %15s", word, key) != 2 || strcmp(word, "key") != 0) return false;
    for (const auto& k : kCardKeys) {
        if (strcmp(key, k.name) != 0) continue;
        BrowserEvent e{1, 0, k.code};
        DrawListHandleEvent(g_list, &e, 0);
        g_view->invalidate(0, 0, g_view->getWidth() >> 16, g_view->getHeight() >> 16);
        uidemo::harness_run(150);
        return true;
    }
    return false;
}

} // namespace

bool browse_page_show(DrawList* list, const char* title, const std::string& keys,
                      const std::string& outDir) {
    std::vector<std::string> script;
    if (!browse_read_script(keys, &script)) return false;
    g_list = list;
    NqSetCurrAppCtx(1);
    PageScreen* app = new PageScreen;
    app->setTitle(title && *title ? title : " ");
    NqSoftKeys* soft = new NqSoftKeys;
    soft->addCommand(1, 0, app->getSinkID(), "Options", nullptr, 0);
    soft->addCommand(2, 0, app->getSinkID(), "Back", nullptr, 0);
    app->NqViewLayer::setSoftKeys(soft);
    soft->Release();
    g_view = new TVPageView;
    g_view->setCardDrawer(draw_card, list);
    app->addChild(g_view, -1);
    g_view->Release();
    DrawListSetPainter(TVDrawListPainter());
    // The marquees step on the engine's timers of the fake clock from here on.
    TVSetBrowserTarget(app->getSinkID());
    UISetLooseList(list);
    TimerFire();
    uidemo::harness_launch(app);
    uidemo::harness_run(0);
    g_view->setSize(app->getWidth(), app->getHeight());
    uidemo::harness_run(50);
    int32_t vx = 0, vy = 0;
    for (NqView* v = g_view; v; v = v->getParent())
        vx += v->getX() >> 16, vy += v->getY() >> 16;
    printf("T pageview %d %d %d %d\n", vx, vy, g_view->getWidth() >> 16, g_view->getHeight() >> 16);
    flush();
    bool ok = true;
    for (size_t n = 0; n < script.size() && ok; n++) {
        std::string error;
        if (card_key(script[n])) {
        } else if (script[n] == "save") {
            browse_snapshot_save_shown();
        } else if (!browse_app_step(script[n], outDir, &error)) {
            fprintf(stderr, "browse: %s line %zu: %s\n", keys.c_str(), n + 1, error.c_str());
            ok = false;
        }
        flush();
    }
    // The view goes before the list it paints.
    app->removeChild(g_view);
    g_view = nullptr;
    uidemo::harness_run(0);
    flush();
    UISetLooseList(nullptr);
    TVSetBrowserTarget(0);
    DrawListSetPainter(nullptr);
    return ok;
}
