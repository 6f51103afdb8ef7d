// The toolkit's views on the host loop of uidemo: a fresh suite, root view and container per
// test, and views that record what they receive.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqRootView.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tools/uidemo/ui_harness.h"

// What the recording views saw, in order ("NAME key CODE REPEAT LONG", "NAME keyup CODE",
// "NAME focus+ REASON", "NAME focus- REASON", "NAME click STATE X Y", "NAME draw").
inline std::vector<std::string>& seen() {
    static std::vector<std::string> log;
    return log;
}

class Rec : public NqView {
  public:
    explicit Rec(const char* name, uint32_t flags = kVisible_Flag | kCanFocus_Flag,
                 bool takesKeys = true)
        : NqView(flags), fName(name), fTakesKeys(takesKeys) {}
    bool onKey(NqEvent* e) override {
        NqKeyEvent* k = NqKeyEvent::Cast(e);
        char line[96];
        snprintf(line, sizeof line, "%s key %u %u %u", fName, k->getKey(), k->getRepeatCount(),
                 unsigned(k->getPressState()));
        seen().push_back(line);
        return (fTakesKeys && k->getKey() < 200) || NqView::onKey(e);
    }
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == kKeyUp_NqEvent) {
            seen().push_back(std::string(fName) + " keyup " +
                             std::to_string(NqBaseKeyEvent::GetKey(e)));
            return true;
        }
        return NqView::HandleEvent(e);
    }
    void focusChanged(bool gained, NqView* other, int32_t reason) override {
        seen().push_back(std::string(fName) + (gained ? " focus+ " : " focus- ") +
                         std::to_string(reason));
        NqView::focusChanged(gained, other, reason);
    }
    void click(const NqPoint& p, bool inside, uint16_t state) override {
        char line[96];
        snprintf(line, sizeof line, "%s click %u %d %d", fName, state, p.x >> 16, p.y >> 16);
        seen().push_back(line);
        NqView::click(p, inside, state);
    }
    void onDraw(NqCanvas* canvas) override {
        draws++;
        NqRect r;
        getLocalBounds(&r);
        if (colour) canvas->drawRect(r, colour);
    }
    const char* fName;
    bool fTakesKeys;
    uint32_t colour = 0;
    int32_t draws = 0;
};

class TestApp : public NqApplication {
  public:
    // Titled: the title bar takes its 16 pixels of the built-in skin above the application.
    TestApp() {
        setOpaque(true);
        setTitle("test");
    }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
};

class ViewSuite : public ::testing::Test {
  protected:
    void SetUp() override {
        uidemo::harness_start();
        seen().clear();
        uidemo::harness_log().clear();
        asserts_ = DevAssertCount();
    }
    void TearDown() override {
        uidemo::harness_stop();
        EXPECT_EQ(DevMemTotal, 0u) << "device memory not given back";
    }
    // A running container around a TestApp, in front, its first drawing done.
    NqAppContainer* launch() {
        app_ = new TestApp;
        ac_ = uidemo::harness_launch(app_);
        uidemo::harness_run(0);
        uidemo::harness_log().clear();
        return ac_;
    }
    uint32_t new_asserts() {
        uint32_t n = DevAssertCount() - asserts_;
        if (n)
            fprintf(stderr, "last assertion: %s at %s:%d\n", DevAssertLast().expression,
                    DevAssertLast().file, DevAssertLast().line);
        asserts_ = DevAssertCount();
        return n;
    }
    std::vector<std::string> repaints() {
        std::vector<std::string> r;
        for (const std::string& l : uidemo::harness_log())
            if (l.find(" repaint ") != std::string::npos) r.push_back(l);
        uidemo::harness_log().clear();
        return r;
    }
    static hsGIRect px(int32_t x, int32_t y, int32_t w, int32_t h) {
        return hsGIRect{x, y, x + w, y + h};
    }

    TestApp* app_ = nullptr;
    NqAppContainer* ac_ = nullptr;
    uint32_t asserts_ = 0;
};

inline NqRect fx(int32_t l, int32_t t, int32_t r, int32_t b) {
    NqRect x;
    x.set(l << 16, t << 16, r << 16, b << 16);
    return x;
}
