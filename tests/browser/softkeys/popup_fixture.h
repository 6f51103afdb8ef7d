// The soft-key popup on uidemo's host loop: an application that records the commands it gets,
// a handset of two soft keys, a set of entries that leaves four rows for the popup, and the
// frame-buffer helpers the popup tests read pixels with.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/softkeys/NqSKDataSource.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopup.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tests/browser/view/view_fixture.h"

namespace popup_test {

class CommandApp : public TestApp {
  public:
    bool allowQuitKeys() override { return false; }
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == kCmd_NqEvent) {
            commands.push_back(NqCmdEvent::GetCommand(e));
            return true;
        }
        return TestApp::HandleEvent(e);
    }
    std::vector<uint32_t> commands;
};

inline std::string labelOf(NqSKItem* item) {
    return item ? item->getLabel() : "(none)";
}

class Popup : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        saved_ = *nq_handset_Get();
        NqHandsetInfo h = saved_;
        h.softkeyCount = 2;
        h.softkeyFlags = kNqSoftkeyDisplayMenuLabel;
        setHandset(h);
        app_ = cmdApp_ = new CommandApp;
        ac_ = uidemo::harness_launch(app_);
        uidemo::harness_run(0);
    }
    void TearDown() override {
        setHandset(saved_);
        ViewSuite::TearDown();
    }
    void setHandset(const NqHandsetInfo& info) {
        *const_cast<NqHandsetInfo*>(nq_handset_Get()) = info;
        NqSKHandler::ReloadConfig();
    }
    void press(uint16_t key, int32_t wait = 0) {
        uidemo::harness_key(key, true);
        uidemo::harness_key(key, false);
        uidemo::harness_run(wait);
    }
    // OK and Cancel take the keys' places by their intents; the rest goes to the popup:
    // "Options" on the right key opens it.
    void offer() {
        uint32_t sink = app_->getSinkID();
        NqSoftKeys* set = new NqSoftKeys;
        set->addIntentCommand(sink, 18);
        set->addCommand(30, 0, sink, "Edit", nullptr, 0);
        set->addCommand(31, 0, sink, "Send", nullptr, 0);
        set->addSeparator();
        NqSoftKeys* more = new NqSoftKeys;
        more->addCommand(40, 0, sink, "Inner A", nullptr, 0);
        more->addCommand(41, 0, sink, "Inner B", nullptr, 0);
        set->addSubmenu(more, "More", nullptr, 0);
        more->Release();
        set->addCommand(32, 0, sink, "Off", nullptr, 0);
        set->setCommandEnabled(32, 0, sink, false);
        app_->setSoftKeys(set);
        set->Release();
    }
    NqSoftKeyPopup* open() {
        offer();
        press(213, 400);
        NqViewLayer* top = ac_->getTopLayer(nullptr);
        NqView* focus = top ? top->getFocusView() : nullptr;
        return focus && focus->getParent() ? static_cast<NqSoftKeyPopup*>(focus->getParent())
                                           : nullptr;
    }
    std::vector<std::string> rows(NqSoftKeyPopup* p) {
        std::vector<std::string> r;
        for (int32_t i = 0; i < p->countRows(); i++)
            r.push_back(labelOf(p->rowAt(i)));
        return r;
    }
    // The frame-buffer rectangle of a view, whole pixels.
    static hsGIRect onScreen(NqView* v) {
        int32_t x = 0, y = 0;
        for (NqView* u = v; u; u = u->getParent()) {
            x += u->getX();
            y += u->getY();
        }
        return hsGIRect{x >> 16, y >> 16, (x + v->getWidth()) >> 16, (y + v->getHeight()) >> 16};
    }
    // Pixels of a band of rows equal to a 565 colour, in hundredths.
    static int32_t share(const hsGIRect& r, int32_t y0, int32_t y1, uint32_t argb) {
        uint16_t c = uint16_t(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x1F));
        const uint16_t* px = uidemo::harness_pixels();
        int32_t n = 0, same = 0;
        for (int32_t y = y0; y < y1; y++)
            for (int32_t x = r.left; x < r.right; x++, n++)
                same += px[y * 176 + x] == c;
        return n ? same * 100 / n : 0;
    }
    // Pixels of a band that differ from its most common colour: the ink of its label.
    static int32_t ink(const hsGIRect& r, int32_t y0, int32_t y1) {
        const uint16_t* px = uidemo::harness_pixels();
        std::vector<int32_t> counts(65536);
        int32_t n = 0;
        for (int32_t y = y0; y < y1; y++)
            for (int32_t x = r.left; x < r.right; x++, n++)
                counts[px[y * 176 + x]]++;
        int32_t most = 0;
        for (int32_t c : counts)
            if (c > most) most = c;
        return n - most;
    }
    NqHandsetInfo saved_ = {};
    CommandApp* cmdApp_ = nullptr;
};

} // namespace popup_test
