// Form input fields in the suite's text edit view on uidemo's host loop: the description's
// length, mask, password and autofill rules, the field's size, the view's place in the page
// view, showing, reading, leaving and destroying it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_edit.h"
#include "browser/engine/glue/tv_page_view.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "tests/browser/textedit/t9_database_fixture.h"

namespace {

// The engine events the page view posts, in order.
std::vector<std::pair<int, int>> g_posted;
void fake_init(int32_t, int32_t, const char*) {}
void fake_shutdown() {}
int32_t fake_idle() {
    return 1;
}
int16_t fake_post(uint16_t type, uint32_t code) {
    g_posted.emplace_back(type, int(code));
    return 0;
}
int32_t fake_empty() {
    return 1;
}
const TVEngineOps kRecordingOps{fake_init, fake_shutdown, fake_idle, fake_post, fake_empty, fake_empty};

NqMID* text_mid(const char* t) {
    return GlueMemNewFromBytes(t, int32_t(strlen(t)) + 1);
}

class Fields : public T9ViewSuite {
  protected:
    void SetUp() override {
        T9ViewSuite::SetUp();
        std::memset(g_udb, 0, sizeof g_udb);
        DevT9Hooks = {open_udb, nullptr, loader, nullptr}; // a field being edited has an inputer
        launch();
        page_ = new TVPageView;
        page_->setBoundsPixels(0, 20, 176, 160);
        app_->adoptChild(page_, -1);
    }
    void TearDown() override {
        for (NqMID* m : mids_) GlueMemRelease(m);
        ViewSuite::TearDown();
    }
    NqMID* keep(const char* t) {
        NqMID* m = text_mid(t);
        mids_.push_back(m);
        return m;
    }
    TVInputDesc desc() {
        TVInputDesc d{};
        d.maxLength = -1;
        d.width = 100;
        return d;
    }
    std::string text(NqTextEditView* v) {
        NqMID* m = TVEditGetText(v);
        std::string s = static_cast<const char*>(NqMidGetPtr(m));
        GlueMemRelease(m);
        return s;
    }
    TVPageView* page_ = nullptr;
    std::vector<NqMID*> mids_;
};

TEST_F(Fields, TheMaximumLengthIs1024UnlessTheMaskSetsOne) {
    struct Case {
        int16_t maxLength;
        const char* mask; // nullptr: none
        int32_t chars;
    } cases[] = {{-1, nullptr, 1024}, {-1, "", 1024}, {12, nullptr, 12}, {-1, "NNNN", 4}, {50, "3N", 3}};
    for (const Case& c : cases) {
        TVInputDesc d = desc();
        d.maxLength = c.maxLength;
        if (c.mask) d.format = keep(c.mask);
        int16_t w = 0, h = 0;
        NqTextEditView* v = TVEditCreate(page_, &d, &w, &h);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getMaxCharacters(), c.chars) << c.maxLength << " " << (c.mask ? c.mask : "-");
        TVEditDestroy(v);
    }
}

TEST_F(Fields, PasswordsAndPasswordNamesGetNoAutofill) {
    struct Case {
        const char* name;
        int32_t password;
        uint16_t flags;
        bool autofill;
    } cases[] = {{"user", 0, 0, true},        {"password", 0, 0, false},
                 {"password2", 0, 0, false},  {"mypassword", 0, 0, true},
                 {"user", 1, 0, false},       {"user", 0, kInputNoAutofill, false}};
    for (const Case& c : cases) {
        TVInputDesc d = desc();
        d.name = keep(c.name);
        d.password = c.password;
        d.flags = c.flags;
        int16_t w, h;
        NqTextEditView* v = TVEditCreate(page_, &d, &w, &h);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getAutofillStore() != nullptr, c.autofill) << c.name << " " << c.password;
        EXPECT_EQ(TVEditIsPassword(v), c.password != 0);
        TVEditDestroy(v);
    }
}

TEST_F(Fields, TheViewIsAHiddenLastChildUntilShown) {
    TVInputDesc d = desc();
    d.value = keep("start");
    d.preferredWidth = 80;
    d.attributes = kInputReadOnly;
    int16_t w = 0, h = 0;
    NqTextEditView* v = TVEditCreate(page_, &d, &w, &h);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(page_->lastChild(), v);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(w, 80); // the smaller width
    EXPECT_GT(h, 0);
    EXPECT_TRUE(v->isReadOnly());
    EXPECT_EQ(text(v), "start");
    TVEditShowAt(v, 10, 30, false);
    EXPECT_TRUE(v->isVisible());
    NqRect r;
    v->getBounds(&r);
    EXPECT_EQ(r.left >> 16, 10);
    EXPECT_EQ(r.top >> 16, 30);
    TVEditSetText(v, text_mid("typed")); // the handle is taken
    EXPECT_EQ(text(v), "typed");
    TVEditHide(v);
    EXPECT_FALSE(v->isVisible());
    int32_t before = page_->countChildren();
    TVEditDestroy(v);
    EXPECT_EQ(page_->countChildren(), before - 1);
}

TEST_F(Fields, LeavingWithoutAViewIsAllowed) {
    EXPECT_TRUE(TVEditCanLeave(nullptr));
    EXPECT_FALSE(TVEditIsEditing(nullptr));
    EXPECT_EQ(TVEditGetText(nullptr), nullptr);
    int16_t w, h;
    EXPECT_EQ(TVEditCreate(nullptr, nullptr, &w, &h), nullptr);
    TVInputDesc d = desc();
    d.format = keep("NNN");
    NqTextEditView* v = TVEditCreate(page_, &d, &w, &h);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(TVEditInsertText(v, "12"));
    EXPECT_TRUE(TVEditInsertText(v, "3"));
    EXPECT_EQ(text(v), "123");
    TVEditInsertText(v, "4"); // the mask holds three digits
    EXPECT_EQ(text(v), "123");
    EXPECT_TRUE(TVEditCanLeave(v));
    TVEditDestroy(v);
}

// Characters reach a field being edited as the suite's unicode events, through the view's
// text inputer: the mask's length still rules (three), and a field not being edited takes none.
TEST_F(Fields, TypedCharactersArriveAsUnicodeEvents) {
    TVInputDesc d = desc();
    d.format = keep("NNN");
    int16_t w, h;
    NqTextEditView* v = TVEditCreate(page_, &d, &w, &h);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(TVEditTypeCharacter(v, '1')); // hidden, not being edited
    TVEditShowAt(v, 0, 30, false);
    v->setAlwaysEditing(true);
    ASSERT_TRUE(TVEditIsEditing(v));
    std::string taken;
    for (char c : std::string("12345")) taken += TVEditTypeCharacter(v, uint8_t(c)) ? 't' : 'f';
    uidemo::harness_run(0);
    EXPECT_EQ(text(v), "123");
    EXPECT_EQ(taken.substr(0, 3), "ttt");
    TVEditDestroy(v);
}

// The page view listens to its fields: leaving the editing state closes the field in the
// engine (103, 0), the focus moving on past the field clears the layer focus and hands the move
// to the engine as key 211 or 210; the scroll bar coming or going lays the card out again.
TEST_F(Fields, ThePageViewTurnsTheFieldsEventsIntoEngineEvents) {
    TVSetEngineOps(&kRecordingOps);
    TVBrowserStart(nullptr);
    g_posted.clear();
    TVInputDesc d = desc();
    int16_t w, h;
    NqTextEditView* v = TVEditCreate(page_, &d, &w, &h);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(page_->lastChild(), v);
    TVEditShowAt(v, 0, 30, false);
    v->setFocusState(NqTextEditView::kEditing);
    ASSERT_TRUE(TVEditIsEditing(v));
    uidemo::harness_run(0);
    g_posted.clear();
    v->setFocusState(NqTextEditView::kSelected); // the user ends the editing
    uidemo::harness_run(0);
    EXPECT_EQ(g_posted, (std::vector<std::pair<int, int>>{{103, 0}}));
    g_posted.clear();
    v->focusNext(); // the focus moves on past the field
    uidemo::harness_run(0);
    EXPECT_EQ(v->getLayer()->getFocusView(), nullptr);
    EXPECT_EQ(g_posted, (std::vector<std::pair<int, int>>{{103, 0}, {1, 211}}));
    g_posted.clear();
    EXPECT_TRUE(page_->focusNextChild(v, false));
    EXPECT_EQ(g_posted, (std::vector<std::pair<int, int>>{{103, 0}, {1, 210}}));
    g_posted.clear();
    page_->postLayout();
    EXPECT_EQ(g_posted, (std::vector<std::pair<int, int>>{{7, 0}}));
    TVEditDestroy(v);
    uidemo::harness_run(0);
    TVBrowserStop();
    TVSetEngineOps(nullptr);
}

} // namespace
