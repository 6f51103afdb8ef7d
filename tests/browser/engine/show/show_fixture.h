// The engine started over the configuration store, with helpers to build history records of
// compiled decks and to watch what card display opens, closes, lays out and paints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/engine/fugu/layout_fixture.h"
#include "tests/browser/suite_fixture.h"

// What card display reported, in order: "open ID KIND", "close ID", "layout INDEX",
// "paint INDEX".
inline std::vector<std::string>& shown_events() {
    static std::vector<std::string> events;
    return events;
}

inline void on_open(uint32_t id, int32_t kind, uint32_t) {
    shown_events().push_back("open " + std::to_string(id) + " " + std::to_string(kind));
}
inline void on_close(uint32_t id) {
    shown_events().push_back("close " + std::to_string(id));
}
inline void on_layout(int32_t index) {
    shown_events().push_back("layout " + std::to_string(index));
}
inline void on_paint(int32_t index) {
    shown_events().push_back("paint " + std::to_string(index));
}

class ShowEngine : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        glue_standin_reset();
        engine_core_standin_reset();
        NqConfigAdminStart();
        prepare();
        handlesBefore_ = glue_standin_live_handles();
        BrowserInit(0, 0, "");
        static const UIShowListener kListener{on_open, on_close, on_layout, on_paint};
        UISetShowListener(&kListener);
        shown_events().clear();
    }
    void TearDown() override {
        for (NqMID* m : handles_)
            GlueMemRelease(m);
        handles_.clear();
        for (NqMID* c : contexts_)
            NavContextRelease(c);
        contexts_.clear();
        BrowserShutdown();
        EXPECT_EQ(glue_standin_live_handles(), handlesBefore_) << "engine handles left";
        UISetShowListener(nullptr);
        NqConfigAdminStop();
        glue_standin_reset();
        engine_core_standin_reset();
        Suite::TearDown();
    }
    // Settings written before the engine starts.
    virtual void prepare() {}

    UIContext* ui() { return UIGetContext(); }

    NqMID* context() {
        NqMID* c = NavContextCreate(0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        contexts_.push_back(c);
        return c;
    }
    // A compiled deck in a handle (kept until the test ends) and the descriptor of its card
    // with the given id (the first card for "").
    NqMID* deck(const std::string& wml, uint32_t* card, const std::string& id = "") {
        std::string bytes = compile_markup(wml);
        EXPECT_FALSE(bytes.empty());
        NqMID* m = GlueMemNewFromBytes(bytes.data(), int32_t(bytes.size()));
        handles_.push_back(m);
        WBXMLDoc doc;
        *card = 0;
        if (!WmlDocOpen(&doc, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size())))
            return m;
        WBXMLDesc root = WBXMLGetRoot(&doc);
        for (WBXMLDesc c = WBXMLFirstChild(&doc, root); WBXMLDescIsNode(c); c = WBXMLNextSibling(&doc, c)) {
            const char* name = WBXMLDescKind(c) == kWBXMLElement ? WBXMLTagName(&doc, c) : nullptr;
            if (!name || strcmp(name, "p:card")) continue;
            char text[64] = "";
            if (!id.empty() && (WBXMLGetAttributeByName(&doc, c, "id", text, sizeof text) <= 0 || id != text))
                continue;
            *card = uint32_t(c);
            break;
        }
        return m;
    }
    // A history list in a handle (kept until the test ends).
    NqMID* records(const std::vector<UIHistoryRecord>& list) {
        NqMID* m = GlueMemAlloc(int32_t(list.size() * sizeof(UIHistoryRecord)) + 4, 0);
        memcpy(NqMidGetPtr(m), list.data(), list.size() * sizeof(UIHistoryRecord));
        handles_.push_back(m);
        return m;
    }
    UIHistoryRecord record(NqMID* ctx, uint32_t kind, NqMID* deckMID, uint32_t card,
                           uint32_t flags = 0) {
        UIHistoryRecord r{};
        r.context = ptr_word(ctx);
        r.kind = kind;
        r.deck = ptr_word(deckMID);
        r.cardWord = card;
        r.flags = flags;
        return r;
    }
    std::string events() {
        std::string s;
        for (const auto& e : shown_events())
            s += (s.empty() ? "" : ", ") + e;
        shown_events().clear();
        return s;
    }

    std::vector<NqMID*> handles_;
    std::vector<NqMID*> contexts_;
    int32_t handlesBefore_ = 0;
};

constexpr const char kTwoCards[] =
    "<?xml version=\"1.0\"?><!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
    "\"http://www.wapforum.org/DTD/wml_1.1.xml\"><wml>"
    "<card id=\"one\" title=\"First\"><p>Hello <a href=\"#two\">next</a></p></card>"
    "<card id=\"two\" title=\"Second\"><p>Second card</p></card></wml>";
