// Soft-key sets and the soft-key handler on uidemo's host loop: building, copying, merging,
// refreshing the owning layer, walking, inflating from mark-up, and which entries the handler
// puts on which key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/resource/nq_locale.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopup.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// Key presses carried out: command events reach the application.
class CommandApp : public TestApp {
  public:
    bool allowQuitKeys() override { return false; } // clear and left reach the soft keys
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == kCmd_NqEvent) {
            commands.push_back(NqCmdEvent::GetCommand(e));
            return true;
        }
        return TestApp::HandleEvent(e);
    }
    std::vector<uint32_t> commands;
};

class SoftKeys : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        saved_ = *nq_handset_Get();
        app_ = cmdApp_ = new CommandApp;
        ac_ = uidemo::harness_launch(app_);
        uidemo::harness_run(0);
        NqSKHandler::SetLabelObserver(&SoftKeys::observe);
        labels().clear();
    }
    void TearDown() override {
        NqSKHandler::SetLabelObserver(nullptr);
        setHandset(saved_);
        ViewSuite::TearDown();
    }
    static std::vector<std::string>& labels() {
        static std::vector<std::string> l;
        return l;
    }
    static void observe(int32_t position, const char* label) {
        labels().push_back(std::to_string(position) + " " + (label ? label : "-"));
    }
    // Changes the handset description's soft-key settings for one test.
    void setHandset(const NqHandsetInfo& info) {
        *const_cast<NqHandsetInfo*>(nq_handset_Get()) = info;
        NqSKHandler::ReloadConfig();
    }
    NqHandsetInfo with(int32_t count, uint32_t flags) {
        NqHandsetInfo h = saved_;
        h.softkeyCount = uint8_t(count);
        h.softkeyFlags = flags;
        return h;
    }
    NqSoftKeys* inflate(const char* markup, uint16_t* key = nullptr) {
        NqRODom dom(markup, int32_t(strlen(markup)), nullptr, true);
        EXPECT_TRUE(dom.valid());
        return NqSoftKeys::inflate(&dom, dom.getRootNode(), 77, nullptr, nullptr, key);
    }
    // The labels the handler shows after the app layer's keys became this set.
    std::vector<std::string> show(NqSoftKeys* set) {
        app_->setSoftKeys(set);
        labels().clear();
        ac_->getSKHandler()->labelItem(0);
        return labels();
    }
    NqHandsetInfo saved_ = {};
    CommandApp* cmdApp_ = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(SoftKeys, ChangesRefreshTheOwningLayerOnlyWhenSomethingChanged) {
    NqSoftKeys* set = new NqSoftKeys;
    set->addCommand(5, 0, 0, "Five", nullptr, 0);
    app_->setSoftKeys(set);
    NqSKHandler* h = ac_->getSKHandler();
    h->labelItem(0); // built
    labels().clear();
    struct Step {
        const char* what;
        void (*change)(NqSoftKeys*);
        bool refreshes;
    } steps[] = {
        {"same visibility", [](NqSoftKeys* s) { s->setCommandVisible(5, 0, 0, true); }, false},
        {"hidden", [](NqSoftKeys* s) { s->setCommandVisible(5, 0, 0, false); }, true},
        {"same enabled", [](NqSoftKeys* s) { s->setCommandEnabled(5, 0, 0, true); }, false},
        {"empty cascade",
         [](NqSoftKeys* s) {
             NqSoftKeys* empty = new NqSoftKeys;
             s->addSubmenu(empty, "More", nullptr, 0);
             empty->Release();
         },
         false},
        {"other sink removed", [](NqSoftKeys* s) { s->removeSink(12345); }, false},
        {"added", [](NqSoftKeys* s) { s->addCommand(6, 0, 0, "Six", nullptr, 0); }, true},
    };
    for (const Step& step : steps) {
        h->labelItem(0);
        labels().clear();
        step.change(set);
        h->labelItem(0); // a reset makes the next query rebuild
        EXPECT_EQ(!labels().empty(), step.refreshes) << step.what;
    }
    EXPECT_EQ(set->countCmds(), 2);
    set->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(SoftKeys, SinkZeroIsTheApplicationAndRemoveSinkDropsEmptiedCascades) {
    NqSoftKeys set;
    set.addCommand(1, 2, 0, "A", nullptr, 0);
    EXPECT_EQ(set.first()->getTarget(), app_->getSinkID());
    EXPECT_NE(set.findCommand(1, 2, 0), nullptr);
    EXPECT_EQ(set.findCommand(1, 3, 0), nullptr);
    NqSoftKeys* inner = new NqSoftKeys;
    inner->addCommand(7, 0, 900, "X", nullptr, 0);
    inner->addCommand(8, 0, 900, "Y", nullptr, 0);
    NqSoftKeys outer;
    outer.addSubmenu(inner, "More", nullptr, 0);
    inner->Release();
    outer.addCommand(9, 0, 901, "Z", nullptr, 0);
    EXPECT_EQ(outer.removeSink(900), 3); // two commands and their cascade
    EXPECT_EQ(outer.countCmds(), 1);
    EXPECT_EQ(outer.first()->getCommand(), 9u);
}

TEST_F(SoftKeys, MergeJoinsCascadesOfTheSameLabelAndCopiesStayEqual) {
    auto cascade = [](const char* label, uint32_t cmd) {
        NqSoftKeys* inner = new NqSoftKeys;
        inner->addCommand(cmd, 0, 5, "In", nullptr, 0);
        NqSoftKeys* s = new NqSoftKeys;
        s->addSubmenu(inner, label, nullptr, 0);
        inner->Release();
        return s;
    };
    NqSoftKeys* a = cascade("More", 1);
    NqSoftKeys* b = cascade("More", 2);
    NqSoftKeys* c = cascade("Less", 3);
    a->merge(*b);
    a->merge(*c);
    ASSERT_EQ(a->countCmds(), 2);
    EXPECT_EQ(a->first()->getSoftKeys()->countCmds(), 2);
    EXPECT_STREQ(a->itemAt(1)->getLabel(), "Less");
    NqSoftKeys copy(*a);
    EXPECT_TRUE(copy.equals(*a));
    EXPECT_NE(copy.first()->getSoftKeys(), a->first()->getSoftKeys()); // entries never shared
    copy.first()->getSoftKeys()->setCommandEnabled(1, 0, 5, false);
    EXPECT_FALSE(copy.equals(*a));
    a->Release();
    b->Release();
    c->Release();
}

// Records the steps of a walk.
class Walker : public NqSoftKeys::Visitor {
  public:
    bool beginSoftKeys(NqSoftKeys*, int32_t depth, Entry&) override {
        log += "begin" + std::to_string(depth) + " ";
        return true;
    }
    bool endSoftKeys(NqSoftKeys*, int32_t depth, Entry&) override {
        log += "end" + std::to_string(depth) + " ";
        return true;
    }
    bool visitCommand(uint32_t command, uint16_t, uint32_t, Entry& e) override {
        log += "cmd" + std::to_string(command) + " ";
        if (command == 2) setLabel(e, "Two");
        return true;
    }
    std::string log;
};

TEST_F(SoftKeys, AcceptWalksCascadesWhateverTheMaskSelects) {
    NqSoftKeys* inner = new NqSoftKeys;
    inner->addCommand(2, 0, 5, "b", nullptr, 0);
    NqSoftKeys* set = new NqSoftKeys;
    set->addCommand(1, 0, 5, "a", nullptr, 0);
    set->addSubmenu(inner, "More", nullptr, 0);
    set->addSeparator();
    inner->Release();
    struct Case {
        uint32_t mask;
        const char* walk;
    } cases[] = {{0, ""}, {4, "begin0 end0 "}, {1, "cmd1 cmd2 "}, {15, "cmd1 begin0 cmd2 end0 "}};
    for (const Case& c : cases) {
        Walker w;
        EXPECT_TRUE(set->accept(&w, c.mask));
        EXPECT_EQ(w.log, c.walk) << "mask " << c.mask;
    }
    EXPECT_STREQ(set->itemAt(1)->getSoftKeys()->first()->getLabel(), "Two");
    set->Release();
}

TEST_F(SoftKeys, MarkupEntriesDividersAndTheContextualKey) {
    struct Case {
        const char* markup;
        const char* entries; // type:label per entry
        uint16_t key;
    } cases[] = {
        {"<softkeys contextual-key='menu'><cmd command='3' intent='18'/></softkeys>", "0:OK ", 235},
        {"<softkeys contextual-key='70000'><cmd command='3' label='x'/></softkeys>", "0:x ", 0},
        {"<softkeys contextual-key='abc'><cmd command='3' label='x'/></softkeys>", "0:x ", 0},
        {"<softkeys contextual-key=' 42z'><cmd command='3' label='x'/></softkeys>", "0:x ", 42},
        {"<softkeys><divider type='secondary'/><divider type='other'/><divider type='separator'/>"
         "<cmd command='1' label='a'/></softkeys>",
         "5: 4: 0:a ", 0},
        {"<softkeys><cmd command='1'/><cmd label='no command'/><cmd command='2' "
         "intent='no'/></softkeys>",
         "", 0},
        {"<softkeys><softkeys label='More'><cmd command='1' label='a'/></softkeys>"
         "<softkeys label='Empty'/></softkeys>",
         "2:More ", 0},
    };
    for (const Case& c : cases) {
        uint16_t key = 1;
        NqSoftKeys* set = inflate(c.markup, &key);
        std::string got;
        for (NqSKItem* i = set ? set->first() : nullptr; i; i = i->fNext)
            got +=
                std::to_string(i->getDataType()) + ":" + (i->getLabel() ? i->getLabel() : "") + " ";
        EXPECT_EQ(got, c.entries) << c.markup;
        EXPECT_EQ(key, c.key) << c.markup;
        if (set) set->Release();
    }
}

TEST_F(SoftKeys, MarkupCommandsKeepTheirFlagsAndTargets) {
    NqSoftKeys* set =
        inflate("<softkeys overflow-label='Menu'><cmd command='4' extra16='9' sink='33' "
                "label='a' enabled='no'/><cmd command='5' label='b' visible='false'/>"
                "</softkeys>");
    ASSERT_NE(set, nullptr);
    NqSKItem* a = set->first();
    EXPECT_EQ(a->getTarget(), 33u);
    EXPECT_EQ(a->getValue(), 9);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->fNext->getTarget(), 77u); // the default sink
    EXPECT_FALSE(a->fNext->isVisible());
    NqString label;
    set->getOverflowLabel(&label);
    EXPECT_STREQ(label.text(), "Menu");
    set->Release();
}

TEST_F(SoftKeys, StandardLabelsFollowTheLocale) {
    struct Case {
        int32_t locale;
        uint8_t intent;
        const char* label;
    } cases[] = {
        {3, 18, "OK"}, {3, 16, "Options"}, {3, 11, "Forward"}, {3, 12, "Go"}, {57, 2, "取消"}};
    int32_t before = NqLocale::GetCurrent();
    for (const Case& c : cases) {
        if (NqLocale::GetCurrent() != c.locale) {
            ASSERT_TRUE(NqLocale::Set(c.locale)) << c.locale;
        }
        EXPECT_STREQ(NqSoftKeys::GetStandardLabel(c.intent), c.label);
    }
    EXPECT_STREQ(NqSoftKeys::GetStandardLabel(25), "");
    if (NqLocale::GetCurrent() != before) NqLocale::Set(before);
    uidemo::harness_run(0);
}

TEST_F(SoftKeys, TwoKeysPlaceEntriesByTheIntentTable) {
    setHandset(with(2, kNqSoftkeyDisplayMenuLabel));
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, uint8_t>> entries;
        Strings shown;
    } cases[] = {
        {"ok and cancel", {{"OK", 18}, {"Cancel", 2}}, {"0 OK", "1 Cancel"}},
        {"cancel first", {{"Cancel", 2}, {"OK", 18}}, {"0 OK", "1 Cancel"}},
        {"one on the right", {{"Exit", 10}}, {"0 -", "1 Exit"}},
        {"equal ranks keep order", {{"Forward", 11}, {"Exit", 10}}, {"0 Forward", "1 Exit"}},
        {"three: options", {{"OK", 18}, {"Edit", 0}, {"Send", 0}}, {"0 OK", "1 Options"}},
    };
    for (const Case& c : cases) {
        NqSoftKeys* set = new NqSoftKeys;
        for (auto& e : c.entries)
            set->addCommand(1, 0, 0, e.first, nullptr, e.second);
        EXPECT_EQ(show(set), c.shown) << c.what;
        set->Release();
    }
}

TEST_F(SoftKeys, ThreeKeysShowEntriesOnEveryPosition) {
    setHandset(with(3, kNqSoftkeyDisplayMenuLabel));
    NqSoftKeys* set = new NqSoftKeys;
    set->addCommand(1, 0, 0, "OK", nullptr, 18);
    set->addCommand(2, 0, 0, "Cancel", nullptr, 2);
    set->addCommand(3, 0, 0, "Edit", nullptr, 0);
    EXPECT_EQ(show(set), (Strings{"0 OK", "1 Cancel", "2 Edit"}));
    set->Release();
    set = new NqSoftKeys;
    set->addCommand(1, 0, 0, "OK", nullptr, 18);
    EXPECT_EQ(show(set), (Strings{"0 OK", "1 -", "2 -"}));
    set->Release();
}

TEST_F(SoftKeys, DisabledEntriesStayListedUnlessRemoved) {
    for (uint32_t flags : {uint32_t(kNqSoftkeyDisplayMenuLabel),
                           uint32_t(kNqSoftkeyDisplayMenuLabel | kNqSoftkeyRemoveDisabledItems)}) {
        setHandset(with(2, flags));
        NqSoftKeys* set = new NqSoftKeys;
        set->addCommand(1, 0, 0, "OK", nullptr, 18);
        set->addCommand(2, 0, 0, "Off", nullptr, 0);
        set->setCommandEnabled(2, 0, 0, false);
        show(set);
        NqSoftKeys* merged = ac_->getSKHandler()->mergedSet();
        bool removing = flags & kNqSoftkeyRemoveDisabledItems;
        EXPECT_EQ(merged->countCmds(), removing ? 1 : 2);
        if (!removing) {
            EXPECT_FALSE(merged->itemAt(1)->isEnabled());
        }
        set->Release();
    }
}

TEST_F(SoftKeys, KeysCarryOutTheEntriesTheirIntentsName) {
    struct Case {
        const char* what;
        uint16_t key;
        std::vector<uint32_t> commands;
        int32_t popups;
    } cases[] = {
        {"left soft key", 212, {18}, 0},         {"right soft key opens the menu", 213, {}, 1},
        {"accept names OK", 244, {18}, 0},       {"the clear key names Cancel", 224, {2}, 0},
        {"menu key opens the menu", 235, {}, 1}, {"the help key names nothing", 230, {}, 0},
    };
    setHandset(with(2, kNqSoftkeyDisplayMenuLabel));
    for (const Case& c : cases) {
        // The loop leaves no application current: the commands name their sink.
        uint32_t sink = app_->getSinkID();
        NqSoftKeys* set = new NqSoftKeys;
        set->addIntentCommand(sink, 18);
        set->addIntentCommand(sink, 2);
        set->addCommand(30, 0, sink, "Edit", nullptr, 0);
        set->addCommand(31, 0, sink, "Send", nullptr, 0);
        app_->setSoftKeys(set);
        set->Release();
        cmdApp_->commands.clear();
        uidemo::harness_key(c.key, true);
        uidemo::harness_run(10);
        uidemo::harness_key(c.key, false);
        uidemo::harness_run(0);
        EXPECT_EQ(ac_->skDialogCount(), c.popups) << c.what;
        EXPECT_EQ(cmdApp_->commands, c.commands) << c.what;
        if (ac_->skDialogCount()) {
            // Left at the first level closes it; the close slides it down and pops its layer.
            uidemo::harness_key(232, true);
            uidemo::harness_key(232, false);
            uidemo::harness_run(400);
        }
        ASSERT_EQ(ac_->skDialogCount(), 0) << c.what;
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(SoftKeys, KeyAcceptWithoutEntriesOpensTheMenuOnlyWithTheFirstOption) {
    for (uint32_t flags : {0u, uint32_t(kNqSoftkeyCenterKeyFirstOption)}) {
        setHandset(with(2, flags | kNqSoftkeyDisplayMenuLabel));
        NqSoftKeys* set = new NqSoftKeys;
        set->addCommand(1, 0, app_->getSinkID(), "A", nullptr, 0);
        set->addCommand(2, 0, app_->getSinkID(), "B", nullptr, 0);
        set->addCommand(3, 0, app_->getSinkID(), "C", nullptr, 0);
        app_->setSoftKeys(set);
        set->Release();
        uidemo::harness_key(244, true);
        uidemo::harness_run(10);
        uidemo::harness_key(244, false);
        uidemo::harness_run(0);
        // With the first option the menu's first entry (B: A is on a key) is carried out.
        EXPECT_EQ(cmdApp_->commands, flags ? std::vector<uint32_t>{2} : std::vector<uint32_t>{})
            << flags;
        cmdApp_->commands.clear();
        EXPECT_EQ(ac_->skDialogCount(), 0);
    }
}

} // namespace
