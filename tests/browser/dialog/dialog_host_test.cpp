// Dialogs on uidemo's host loop: ids, showing and installing, updates, the dismiss action's
// triggers against the timeout, back, a dismissing action and a dismiss request, the install's
// wait for a placed application, entry stacking and mark-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_dict.h"
#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/dialog/NqDialogView.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqProgressWidget.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// Everything the dialogs send back: custom events numbered in their 16-bit payload.
class Recorder : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kCustom_NqEvent) return false;
        got.push_back(e->getFast16());
        const char* pass = e->findString("pass");
        if (pass) passes.push_back(pass);
        bool failed = false;
        if (e->findBool("nq-dialog-failed", &failed) && failed) failures++;
        return true;
    }
    int32_t count(uint16_t what) const {
        int32_t n = 0;
        for (uint16_t g : got)
            n += g == what;
        return n;
    }
    std::vector<uint16_t> got;
    std::vector<std::string> passes;
    int32_t failures = 0;
};

enum : uint16_t { kResponse = 1, kOK = 2, kDismissAction = 3, kTimer = 4, kSecond = 5 };

class Dialogs : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        rec_ = new Recorder;
    }
    void TearDown() override {
        rec_->Release();
        ViewSuite::TearDown();
    }
    NqEvent* note(uint16_t what) {
        NqEvent* e = new NqEvent(kCustom_NqEvent, rec_->getSinkID());
        e->setFast16(what);
        return e;
    }
    // A notice with OK (dismissing), a dismiss action with the trigger and a timeout.
    NqDialog* notice(int32_t trigger, int32_t timeout) {
        NqDialog* d = new NqDialog(NqDialog::kNotice_Intent);
        d->setTitle("Hello");
        d->addText("Hello");
        d->addStandardAction(NqSoftKeys::kOK_Intent, note(kOK), true);
        d->setDismissAction(note(kDismissAction), trigger);
        if (timeout) d->setTimeout(timeout, note(kTimer));
        return d;
    }
    NqDialogLayer* layerOf(uint32_t id) { return NqDialogMgr::DialogIDToLayer(id); }
    Recorder* rec_ = nullptr;
};

TEST_F(Dialogs, IdsAreOneApartAndEntryIdsStartAtOneInEachDialog) {
    NqDialog* a = new NqDialog(NqDialog::kNotice_Intent);
    NqDialog* b = new NqDialog(NqDialog::kError_Intent);
    EXPECT_EQ(b->getID(), a->getID() + 1);
    EXPECT_EQ(a->addText("one"), 1);
    EXPECT_EQ(a->addText("two"), 2);
    // A labelled progress entry adds its label as a text entry first.
    EXPECT_EQ(a->addProgressEntry(0, 10, true, true, "label"), 4);
    EXPECT_EQ(b->addProgressEntry(0, 10, true, true, nullptr), 1);
    EXPECT_TRUE(a->setEntryText(1, "uno"));
    EXPECT_FALSE(a->setEntryText(9, "none"));
    delete a;
    delete b;
    // An intent outside 0-5 is reported.
    uint32_t before = DevAssertCount();
    delete new NqDialog(6);
    EXPECT_EQ(DevAssertCount(), before + 1);
    new_asserts();
}

// Each way out of a dialog against each trigger: whether the dismiss action was sent.
TEST_F(Dialogs, DismissActionFollowsItsTrigger) {
    // Back is the handler's dedicated back entry, on the right soft key beside OK.
    NqHandsetInfo saved = *nq_handset_Get();
    NqHandsetInfo back = saved;
    back.softkeyFlags |= kNqSoftkeyDedicatedBack;
    *const_cast<NqHandsetInfo*>(nq_handset_Get()) = back;
    NqSKHandler::ReloadConfig();
    struct Case {
        const char* how;
        int32_t trigger;
        bool sent;
    };
    const Case cases[] = {
        {"timeout", 0, false}, {"timeout", 1, true}, {"back", 0, true},     {"back", 1, true},
        {"action", 0, false},  {"action", 1, false}, {"request", 0, false}, {"request", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " trigger " + std::to_string(c.trigger));
        rec_->got.clear();
        uint32_t id = NqDialog::show(notice(c.trigger, strcmp(c.how, "timeout") ? 0 : 1000), app_,
                                     note(kResponse));
        uidemo::harness_run(50);
        ASSERT_NE(layerOf(id), nullptr);
        EXPECT_EQ(rec_->count(kResponse), 1); // posted after the first drawing
        if (!strcmp(c.how, "timeout")) {
            uidemo::harness_run(1000);
            EXPECT_EQ(rec_->count(kTimer), 1);
        } else if (!strcmp(c.how, "back")) {
            uidemo::harness_key(213, true);
            uidemo::harness_key(213, false);
        } else if (!strcmp(c.how, "action")) {
            uidemo::harness_key(212, true);
            uidemo::harness_key(212, false);
            EXPECT_EQ(rec_->count(kOK), 1);
        } else {
            NqDialog::Dismiss(id, nullptr);
        }
        uidemo::harness_run(50);
        EXPECT_EQ(NqDialogMgr::DialogIDToDialog(id), nullptr);
        EXPECT_EQ(rec_->count(kDismissAction), c.sent ? 1 : 0);
    }
    EXPECT_EQ(NqDialogMgr::Count(), 0);
    EXPECT_EQ(new_asserts(), 0u);
    *const_cast<NqHandsetInfo*>(nq_handset_Get()) = saved;
    NqSKHandler::ReloadConfig();
}

TEST_F(Dialogs, RequestsForAGoneDialogOnlyPostTheirResponses) {
    uint32_t id = NqDialog::show(notice(1, 0), app_, nullptr);
    uidemo::harness_run(10);
    NqDialog::Dismiss(id, note(kResponse));
    uidemo::harness_run(10);
    EXPECT_EQ(rec_->count(kDismissAction), 1);
    EXPECT_EQ(rec_->count(kResponse), 1);
    // Again: only the response; the action is not sent twice.
    NqDialog::Dismiss(id, note(kSecond));
    NqDialog::UpdateTitle(id, "late", note(kSecond));
    NqDialog::UpdateProgress(id, 1, 5, note(kSecond));
    uidemo::harness_run(10);
    EXPECT_EQ(rec_->count(kSecond), 3);
    EXPECT_EQ(rec_->count(kDismissAction), 1);
    EXPECT_EQ(new_asserts(), 0u);
}

// The application's end dismisses its dialogs as the user would: trigger 0 sends the action.
TEST_F(Dialogs, ApplicationEndSendsPendingDismissActions) {
    uint32_t id = NqDialog::show(notice(0, 0), app_, nullptr);
    uidemo::harness_run(10);
    ASSERT_NE(layerOf(id), nullptr);
    app_->dismissDialogs();
    uidemo::harness_run(10);
    EXPECT_EQ(rec_->count(kDismissAction), 1);
    // Sent once: the dialog no longer holds it when it goes.
    NqDialog::Dismiss(id, nullptr);
    uidemo::harness_run(10);
    EXPECT_EQ(rec_->count(kDismissAction), 1);
    EXPECT_EQ(NqDialogMgr::Count(), 0);
}

TEST_F(Dialogs, ProgressUpdatesKeepOrSwitchTheRange) {
    NqDialog* d = new NqDialog(NqDialog::kNotice_Intent);
    int32_t entry = d->addProgressEntry(0, 100, true, true, nullptr);
    uint32_t id = NqDialog::show(d, app_, nullptr);
    uidemo::harness_run(10);
    NqView* content = layerOf(id)->getContentView();
    auto* bar = static_cast<NqProgressWidget*>(content->lastChild());
    NqDialog::UpdateProgress(id, entry, 40, nullptr);
    uidemo::harness_run(10);
    EXPECT_EQ(bar->getMode(), NqProgressWidget::kDeterminate_Mode);
    EXPECT_EQ(bar->getRange(), 100);
    EXPECT_EQ(bar->getProgress(), 40);
    NqDialog::UpdateProgressRange(id, entry, 3, 10, nullptr);
    uidemo::harness_run(10);
    EXPECT_EQ(bar->getRange(), 10);
    EXPECT_EQ(bar->getProgress(), 3);
    NqDialog::UpdateProgressRange(id, entry, 1, 0, nullptr);
    uidemo::harness_run(10);
    EXPECT_EQ(bar->getMode(), NqProgressWidget::kActivity_Mode);
    // An unknown entry id is ignored.
    NqDialog::UpdateProgress(id, entry + 5, 7, nullptr);
    NqDialog::UpdateTitle(id, "Busy", nullptr);
    uidemo::harness_run(10);
    EXPECT_EQ(bar->getMode(), NqProgressWidget::kActivity_Mode);
    EXPECT_STREQ(NqDialogMgr::DialogIDToDialog(id)->getTitle().text(), "Busy");
    NqDialog::Dismiss(id, nullptr);
    uidemo::harness_run(10);
    EXPECT_EQ(new_asserts(), 0u);
}

// A bar that covers its box keeps the views under it from drawing there: every pixel of the box
// must then come from the bar itself. After each update the frame is compared with a redraw of
// the whole screen over a frame buffer filled with a colour no view draws.
TEST_F(Dialogs, ProgressUpdatesDrawEveryPixelOfTheBarsBox) {
    NqDialog* d = new NqDialog(NqDialog::kNotice_Intent);
    int32_t entry = d->addProgressEntry(0, 100, true, true, nullptr);
    uint32_t id = NqDialog::show(d, app_, nullptr);
    uidemo::harness_run(10);
    auto* bar = static_cast<NqProgressWidget*>(layerOf(id)->getContentView()->lastChild());
    constexpr uint16_t kPoison = 0xF81F;
    constexpr size_t kPixels = size_t(uidemo::kScreenWidth) * uidemo::kScreenHeight;
    struct Step {
        int32_t value, range; // range 0: the activity bar
        bool covers;
    };
    const Step steps[] = {{1, 100, true},  {37, 100, true}, {99, 100, true}, {100, 100, true},
                          {0, 100, true},  {50, 100, true}, {1, 0, false},   {60, 100, true},
                          {3, 7, true},    {7, 7, true},    {0, 7, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.value << " of " << s.range);
        NqDialog::UpdateProgressRange(id, entry, s.value, s.range, nullptr);
        uidemo::harness_run(10);
        EXPECT_EQ(bar->isOpaqueForDrawing(), s.covers);
        std::vector<uint16_t> updated(uidemo::harness_pixels(), uidemo::harness_pixels() + kPixels);
        // The test scribbles on the frame buffer the harness hands out.
        uint16_t* fb = const_cast<uint16_t*>(uidemo::harness_pixels());
        std::fill(fb, fb + kPixels, kPoison);
        NqRootView::InvalidateRect(fx(0, 0, uidemo::kScreenWidth, uidemo::kScreenHeight));
        NqRootView::RequestRedraw();
        uidemo::harness_run(10);
        std::vector<uint16_t> redrawn(fb, fb + kPixels);
        EXPECT_EQ(std::count(redrawn.begin(), redrawn.end(), kPoison), 0);
        EXPECT_TRUE(updated == redrawn);
    }
    NqDialog::Dismiss(id, nullptr);
    uidemo::harness_run(10);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Dialogs, EntriesStackBelowTheHeaderFourPixelsApart) {
    NqDialog* d = new NqDialog(NqDialog::kConfirm_Intent);
    d->setTitle("Sign in");
    d->addText("Password for the proxy server of this network");
    d->addInputEntry("secret", 0, 1, "pass", 0, 0, 0, nullptr, nullptr, NqDialog::kNoInputMode,
                     NqDialog::kNoInputCase);
    d->addStandardAction(NqSoftKeys::kOK_Intent, note(kOK), true);
    uint32_t id = NqDialog::show(d, app_, nullptr);
    uidemo::harness_run(10);
    NqView* content = layerOf(id)->getContentView();
    ASSERT_EQ(content->countChildren(), 3);
    NqView* header = content->getChild(0);
    NqView* text = content->getChild(1);
    NqView* input = content->getChild(2);
    constexpr int32_t k4 = 4 << 16;
    EXPECT_GT(header->getHeight(), 0);
    EXPECT_EQ(text->getY(), header->getHeight() + k4);
    EXPECT_EQ(input->getY(), header->getHeight() + k4 + text->getHeight() + k4);
    // The input entry has the focus and reports its text on the chosen action's event.
    EXPECT_EQ(layerOf(id)->getFocusView(), input);
    uidemo::harness_key(212, true);
    uidemo::harness_key(212, false);
    uidemo::harness_run(10);
    ASSERT_EQ(rec_->passes.size(), 1u);
    EXPECT_EQ(rec_->passes[0], "secret");
    EXPECT_EQ(NqDialogMgr::DialogIDToDialog(id), nullptr);
    EXPECT_EQ(new_asserts(), 0u);
}

// With the handset's "title-display" "none" the header holds no title (and, with no intent icon
// shown, nothing): the first entry starts 4 pixels below an empty header.
TEST_F(Dialogs, TitleDisplayNoneLeavesTheTitleOutOfTheHeader) {
    NqHandsetInfo saved = *nq_handset_Get();
    for (uint8_t display : {uint8_t(0), uint8_t(1)}) {
        NqHandsetInfo h = saved;
        h.titleDisplay = display;
        *const_cast<NqHandsetInfo*>(nq_handset_Get()) = h;
        NqDialog* d = new NqDialog(NqDialog::kConfirm_Intent);
        d->setTitle("Sign in");
        d->addText("Proxy password");
        d->addStandardAction(NqSoftKeys::kOK_Intent, note(kOK), true);
        uint32_t id = NqDialog::show(d, app_, nullptr);
        uidemo::harness_run(10);
        NqView* content = layerOf(id)->getContentView();
        ASSERT_EQ(content->countChildren(), 2) << int(display);
        NqView* header = content->getChild(0);
        NqView* text = content->getChild(1);
        if (display == 0) {
            EXPECT_EQ(header->countChildren(), 1) << "the title";
            EXPECT_GT(header->getHeight(), 0);
        } else {
            EXPECT_EQ(header->countChildren(), 0);
            EXPECT_EQ(header->getHeight(), 0);
        }
        EXPECT_EQ(text->getY(), header->getHeight() + (4 << 16)) << int(display);
        uidemo::harness_key(212, true);
        uidemo::harness_key(212, false);
        uidemo::harness_run(10);
        EXPECT_EQ(NqDialogMgr::DialogIDToDialog(id), nullptr);
    }
    *const_cast<NqHandsetInfo*>(nq_handset_Get()) = saved;
    EXPECT_EQ(new_asserts(), 0u);
}

// An input entry is a text field with the entry's settings and its text with the cursor at
// the end; what is typed into it is what the chosen action reports.
TEST_F(Dialogs, InputEntryIsATextFieldWithTheEntrysSettings) {
    NqDialog* d = new NqDialog(NqDialog::kConfirm_Intent);
    d->addInputEntry("ab", 0, 2, "pass", 0, 0x6, NqTextEditView::kPassword_Setting, nullptr,
                     nullptr, 1, 2);
    d->addInputEntry("", 1, 1, "phone", 0, 0x7, 0, nullptr, nullptr, NqDialog::kNoInputMode,
                     NqDialog::kNoInputCase);
    // Values the field does not take leave its defaults.
    d->addInputEntry("x", 9, 0, "odd", 5, 0, 0x40, nullptr, nullptr, 40, 7);
    d->addStandardAction(NqSoftKeys::kOK_Intent, note(kOK), true);
    uint32_t id = NqDialog::show(d, app_, nullptr);
    uidemo::harness_run(10);
    NqView* content = layerOf(id)->getContentView();
    ASSERT_EQ(content->countChildren(), 4);
    auto* pass = static_cast<NqTextEditView*>(content->getChild(1));
    auto* phone = static_cast<NqTextEditView*>(content->getChild(2));
    auto* odd = static_cast<NqTextEditView*>(content->getChild(3));
    NqString text;
    pass->getText(0, -1, &text);
    EXPECT_STREQ(text.text(), "ab");
    int32_t start = -1;
    EXPECT_EQ(pass->getSelection(&start), 0);
    EXPECT_EQ(start, 2) << "the cursor at the end";
    EXPECT_TRUE(pass->isPassword());
    EXPECT_EQ(pass->getInputModes(), 0x6u);
    EXPECT_EQ(pass->getInputMode(), 1);
    EXPECT_EQ(pass->getInputCase(), 2);
    EXPECT_GT(pass->getHeight(), phone->getHeight()) << "two lines";
    EXPECT_EQ(phone->getContentHint(), 1);
    EXPECT_EQ(phone->getInputModes(), 0x7u);
    NqTextEditView* fresh = static_cast<NqTextEditView*>(NqTextEditView::Create(1));
    EXPECT_EQ(odd->getContentHint(), fresh->getContentHint());
    EXPECT_EQ(odd->getSettings(), fresh->getSettings());
    EXPECT_EQ(odd->getInputMode(), fresh->getInputMode());
    EXPECT_EQ(odd->getHeight(), phone->getHeight());
    fresh->Release();
    // Text put into the focused field, then chosen: the action reports the field's text.
    ASSERT_EQ(layerOf(id)->getFocusView(), pass);
    int32_t inserted = 0;
    ASSERT_TRUE(pass->replaceSelection("cd", 2, false, &inserted));
    EXPECT_EQ(inserted, 2);
    uidemo::harness_key(212, true);
    uidemo::harness_key(212, false);
    uidemo::harness_run(10);
    ASSERT_EQ(rec_->passes.size(), 1u);
    EXPECT_EQ(rec_->passes[0], "abcd");
}

// An application that is never placed: the install gives up after its retries and answers
// failed, and the loop goes idle meanwhile.
TEST_F(Dialogs, InstallForAnUnplacedApplicationGivesUp) {
    TestApp* loose = new TestApp; // in the context, in no container: width 0
    NqSetCurrApp(app_);           // a new application makes itself current
    uint32_t id = NqDialog::show(notice(0, 0), loose, note(kResponse));
    uidemo::harness_run(NqDialog::kInstallRetries * NqDialog::kInstallRetryDelay / 2);
    EXPECT_NE(NqDialogMgr::DialogIDToDialog(id), nullptr);
    EXPECT_EQ(rec_->count(kResponse), 0);
    uidemo::harness_run(NqDialog::kInstallRetries * NqDialog::kInstallRetryDelay);
    EXPECT_EQ(rec_->count(kResponse), 1);
    EXPECT_EQ(rec_->failures, 1);
    EXPECT_EQ(NqDialogMgr::DialogIDToDialog(id), nullptr);
    loose->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Dialogs, DialogFollowsTheContainersContentBounds) {
    uint32_t id = NqDialog::show(notice(0, 0), app_, nullptr);
    uidemo::harness_run(10);
    NqDialogLayer* layer = layerOf(id);
    NqRect before;
    layer->getBounds(&before);
    ac_->setSizePixels(176, 160); // a smaller screen: the content area shrinks
    uidemo::harness_run(10);
    NqRect area, after;
    NqApplication::getMinContentBounds(app_, &area);
    layer->getBounds(&after);
    EXPECT_NE(before.bottom, after.bottom);
    EXPECT_EQ(after.top, area.top);
    EXPECT_EQ(after.bottom, area.bottom);
    NqDialog::Dismiss(id, nullptr);
    uidemo::harness_run(10);
}

TEST_F(Dialogs, InflateReadsEntriesIdsAndValues) {
    const char* markup =
        "<dialog intent=\"warning\" title=\"Careful\" allow-user-dismissal=\"false\">"
        "<text id=\"t\">Line</text><progress id=\"p\" range=\"50\" progress=\"5\" label=\"L\"/>"
        "<textedit id=\"e\" event-contents=\"pass\">abc</textedit><unknown id=\"u\"/>"
        "<view-dict name=\"k\" value=\"7\"/>"
        "<softkeys><cmd command=\"5\" intent=\"18\" label=\"Go\"/></softkeys></dialog>";
    NqMDict* ids = nullptr;
    NqDialog* d = NqDialog::InflateText(&ids, markup, int32_t(strlen(markup)), app_->getSinkID());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getIntent(), NqDialog::kWarning_Intent);
    EXPECT_STREQ(d->getTitle().text(), "Careful");
    EXPECT_FALSE(d->allowsUserDismissal());
    struct Want {
        const char* name;
        int32_t id;
    };
    for (Want w : {Want{"t", 1}, Want{"p", 3}, Want{"e", 4}}) {
        int32_t id = 0;
        EXPECT_TRUE(NqDialog::FindEntryId(ids, w.name, &id)) << w.name;
        EXPECT_EQ(id, w.id) << w.name;
    }
    int32_t id;
    EXPECT_FALSE(NqDialog::FindEntryId(ids, "u", &id));
    ASSERT_EQ(d->countViewValues(), 1);
    const char* name;
    int32_t value;
    d->getViewValue(0, &name, &value);
    EXPECT_STREQ(name, "k");
    EXPECT_EQ(value, 7);
    // The command became an event entry carrying the dialog's action mark, dismissing.
    NqSKItem* item = d->getActionSoftKeys()->first();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->dataIsEvent());
    EXPECT_STREQ(item->getLabel(), "Go");
    EXPECT_EQ(NqCmdEvent::GetCommand(item->getEvent()), 5u);
    bool dismiss = false;
    EXPECT_TRUE(item->getEvent()->findBool(kNqDlgActionParam, &dismiss));
    EXPECT_TRUE(dismiss);
    delete d;
    NqDialog::DestroyIdDict(&ids);
    EXPECT_EQ(NqDialog::InflateText(&ids, "<dialog", 7, 0), nullptr);
    EXPECT_EQ(ids, nullptr);
}

} // namespace
