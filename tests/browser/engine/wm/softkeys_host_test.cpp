// The soft keys of a shown card: the do elements bound to the slots, their labels, conditions
// and the list the application is handed.
#include "tests/browser/engine/show/show_fixture.h"

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/drawlist_view.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/wm/softkeys.h"
#include "browser/engine/wm/wm.h"

namespace {

std::string card_deck(const std::string& body) {
    return "<?xml version=\"1.0\"?><!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
           "\"http://www.wapforum.org/DTD/wml_1.1.xml\"><wml><card id=\"c\" title=\"T\">" +
           body + "</card></wml>";
}

// The keys handed over as "LABEL:EVENT" separated by '|' ("" for an empty position).
std::string handed() {
    std::string s;
    int32_t n = glue_standin_soft_key_count();
    for (int32_t i = 0; i < n; i++) {
        int32_t event = 0, argument = 0;
        const char* label = glue_standin_soft_key(i, &event, &argument);
        s += (i ? "|" : "") + std::string(label && label[0] ? label : "");
        if (label && label[0]) s += ":" + std::to_string(event) + (argument == 4 ? "" : "?");
    }
    return s;
}

class SoftKeys : public ShowEngine {
  protected:
    // Shows the one card of the deck and answers what the application was handed.
    std::string show(const std::string& body) {
        uint32_t card = 0;
        NqMID* d = deck(card_deck(body), &card);
        EXPECT_NE(card, 0u) << body;
        UIShow(records({record(context(), 3, d, card)}), 1, 0);
        std::string keys = handed();
        UIShow(nullptr, 0, 0);
        return keys;
    }
    // The flags of the shown card's slot.
    uint16_t flags(int32_t slot) {
        DrawList* list = UICardGetDrawList();
        uint32_t h = list ? list->softKeys[slot] : 0;
        return h ? static_cast<const UISoftKeyEntry*>(NqMidGetPtr(word_ptr<NqMID>(h)))->flags : 0xFFFF;
    }
};

constexpr const char kGo[] = "<go href=\"http://127.0.0.1/a\"/>";

// Labels by attribute and type, "OK" for neither, a noop task never shown, the first do on
// the primary slot and the others after it; with the primary slot hidden the document's keys
// start at the second position.
TEST_F(SoftKeys, LabelsAndSlots) {
    const struct {
        std::string body;
        const char* keys;
    } kCases[] = {
        {"<do type=\"accept\" label=\"Go on\">" + std::string(kGo) + "</do><p>x</p>", "Go on:1"},
        {"<do type=\"accept\">" + std::string(kGo) + "</do><p>x</p>", "OK:1"},
        {"<do type=\"help\">" + std::string(kGo) + "</do><p>x</p>", "Help:1"},
        {"<do type=\"delete\">" + std::string(kGo) + "</do><do type=\"vnd.vd.send\">" + kGo +
             "</do><p>x</p>", "Delete:1|Send:2"},
        {"<do type=\"accept\" label=\"A\">" + std::string(kGo) + "</do><do type=\"options\" label=\"B\">" +
             kGo + "</do><do type=\"options\" label=\"C\"><noop/></do><p>x</p>", "A:1|B:2"},
        {"<do type=\"accept\" label=\"Never\"><noop/></do><do type=\"options\" label=\"Two\">" +
             std::string(kGo) + "</do><p>x</p>", "|Two:2"},
        {"<p>no keys</p>", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(show(c.body), c.keys) << c.body;
}

// A do without label or type is marked as carrying the default label; one with a label is not;
// a noop one is free.
TEST_F(SoftKeys, DefaultLabelAndFreeFlags) {
    uint32_t card = 0;
    NqMID* d = deck(card_deck("<do type=\"unknown\">" + std::string(kGo) + "</do><do type=\"x\" label=\"L\">" +
                              kGo + "</do><do type=\"y\"><noop/></do><p>x</p>"), &card);
    UIShow(records({record(context(), 3, d, card)}), 1, 0);
    EXPECT_EQ(handed(), "OK:1|L:2");
    EXPECT_EQ(flags(1), kSoftKeyVisible | kSoftKeyDefaultLabel);
    EXPECT_EQ(flags(2), kSoftKeyVisible);
    EXPECT_EQ(flags(3), kSoftKeyFree);
    EXPECT_EQ(flags(4), kSoftKeyFree); // unbound
    UIShow(nullptr, 0, 0);
}

// An element styled as the primary navigation key takes slot 1 from a do with the default
// label, not from a labelled one (it then takes the next free slot); its label is its style's,
// else its title.
TEST_F(SoftKeys, StyledPrimaryKey) {
    const struct {
        std::string body;
        const char* keys;
    } kCases[] = {
        {"<do type=\"accept\">" + std::string(kGo) +
             "</do><p><a href=\"#c\" title=\"Pick\" style=\"-klvn-navkey: primary\">l</a></p>",
         "Pick:212?|Pick:1"},
        {"<do type=\"accept\" label=\"Mine\">" + std::string(kGo) +
             "</do><p><a href=\"#c\" title=\"Pick\" style=\"-klvn-navkey: primary\">l</a></p>",
         "Pick:212?|Mine:1|Pick:2"},
        {"<p><a href=\"#c\" title=\"Pick\" style=\"-klvn-navkey: primary; -klvn-navkey-label: Styled\">l</a></p>",
         "Pick:212?|Styled:1"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(show(c.body), c.keys) << c.body;
}

// The focused drawable offers its own key first, sent back as key 212: a link "Select" (its
// title when it has one), a text input "Edit"; a card without anything focusable none.
TEST_F(SoftKeys, TheFocusOffersItsOwnKeyFirst) {
    const struct {
        std::string body;
        const char* keys;
    } kCases[] = {
        {"<p><a href=\"#c\">link</a></p>", "Select:212?"},
        {"<p><a href=\"#c\" title=\"Open\">link</a></p>", "Open:212?"},
        {"<p><input name=\"n\"/></p>", "Edit:212?"},
        {"<do type=\"accept\" label=\"A\">" + std::string(kGo) + "</do><p>x</p>", "A:1"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(show(c.body), c.keys) << c.body;
}

// The focus's two positions and the icon of the first, as "LABEL1|LABEL2|ICON" ("-" for no label,
// the icon's number only when its picture loads): what UISoftKeyFocusEntry gives for the shown
// card's list.
std::string focus_entries() {
    DrawList* list = UICardGetDrawList();
    UIContextEnter();
    UIContext* ui = UIGetContext();
    if (!ui || ui->numWindows <= 0 || !list) {
        UIContextLeave();
        return "no card";
    }
    WBXMLDoc* doc = &ui->windows[ui->numWindows - 1].doc;
    std::string s;
    int32_t icon = 0;
    for (int32_t key = 1; key <= 2; key++) {
        uint32_t label = 0, image = 0;
        int32_t got = UISoftKeyFocusEntry(list, doc, key, &label, &image, 1);
        const char* text = label ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(label))) : nullptr;
        s += std::string(text ? text : "-") + "|";
        EXPECT_EQ(got, label || image ? 1 : 0);
        if (key == 1 && image) icon = DrawListSoftKeyLabel(list, 0, doc, 1);
        if (key == 2) {
            EXPECT_EQ(image, 0u); // icons are the select key's alone
        }
        if (label) GlueMemRelease(word_ptr<NqMID>(label));
        if (image) GlueMemRelease(word_ptr<NqMID>(image));
    }
    UIContextLeave();
    return s + std::to_string(icon);
}

// Each kind of focus names its select key and shows its icon: a link "Select" (506), a link
// with a title the title without an icon, a text input "Edit" (508), a closed pop-up select
// "Select" and a closed list its own "Edit" (506), an open one its chosen option's "Pick"
// (509); no focus offers nothing. The second key
// offers nothing for a focus (it would repeat the first on a key that never acts on it).
TEST_F(SoftKeys, EachFocusNamesItsSelectKeyAndItsIcon) {
    const struct {
        std::string body;
        const char* entries;
        const char* open = nullptr; // a select's, with its list open
    } kCases[] = {
        {"<p><a href=\"#c\">link</a></p>", "Select|-|506"},
        {"<p><a href=\"#c\" title=\"Open\">link</a></p>", "Open|-|0"},
        {"<p><input name=\"n\"/></p>", "Edit|-|508"},
        {"<p><select name=\"s\"><option value=\"a\">A</option><option value=\"b\">B</option></select></p>",
         "Select|-|506", "Pick|-|509"},
        {"<p><select name=\"s\" type=\"list\"><option value=\"a\">A</option></select></p>",
         "Edit|-|506", "Pick|-|509"},
        {"<p>text only</p>", "-|-|0"},
    };
    for (const auto& c : kCases) {
        uint32_t card = 0;
        NqMID* d = deck(card_deck(c.body), &card);
        UIShow(records({record(context(), 3, d, card)}), 1, 0);
        EXPECT_EQ(focus_entries(), c.entries) << c.body;
        if (c.open) { // the select's list opened: its focused option's
            DrawList* list = UICardGetDrawList();
            Drawable* select = DrawListLockItem(list, list->focus);
            ASSERT_TRUE(select && select->type == kKindSelect) << c.body;
            select->listOpen = 1;
            DrawListUnlockItem(list, list->focus);
            EXPECT_EQ(focus_entries(), c.open) << c.body;
            select = DrawListLockItem(list, list->focus);
            select->listOpen = 0;
            DrawListUnlockItem(list, list->focus);
        }
        UIShow(nullptr, 0, 0);
    }
}

// While text is selected or found the select key names the next step and the second key
// cancels, whatever has the focus; a popup's list offers "Dismiss" while nothing has the focus
// and an empty second key. The application is handed both positions, the second as key 213.
TEST_F(SoftKeys, SelectionStatesAndPopupListsLabelBothKeys) {
    uint32_t card = 0;
    NqMID* d = deck(card_deck("<do type=\"accept\" label=\"A\">" + std::string(kGo) +
                              "</do><p><a href=\"#c\">link</a></p>"),
                    &card);
    UIShow(records({record(context(), 3, d, card)}), 1, 0);
    DrawList* list = UICardGetDrawList();
    ASSERT_NE(list, nullptr);
    auto assign = [&] {
        UIContextEnter();
        UIContext* ui = UIGetContext();
        UIWindow* w = &ui->windows[ui->numWindows - 1];
        UISoftKeysAssign(w->softKeyMap, list, &w->doc, nullptr, 1);
        UIContextLeave();
        return handed();
    };
    EXPECT_EQ(assign(), "Select:212?|A:1");
    const struct {
        uint8_t state;
        const char* entries;
        const char* keys;
    } kStates[] = {
        {1, "Mark|Cancel|506", "Mark:212?|Cancel:213?|A:1"},
        {2, "Copy|Cancel|506", "Copy:212?|Cancel:213?|A:1"},
        {3, "Next|Cancel|506", "Next:212?|Cancel:213?|A:1"},
        {4, "Again|Cancel|506", "Again:212?|Cancel:213?|A:1"},
    };
    for (const auto& c : kStates) {
        list->clip.state = c.state;
        EXPECT_EQ(focus_entries(), c.entries) << int(c.state);
        EXPECT_EQ(assign(), c.keys) << int(c.state);
    }
    list->clip.state = 0;
    const int16_t focus = list->focus;
    list->params = 2; // as a popup's list is laid out
    EXPECT_EQ(focus_entries(), "Select||506");
    list->focus = -1;
    EXPECT_EQ(focus_entries(), "Dismiss||0");
    EXPECT_EQ(assign(), "Dismiss:212?||A:1");
    list->params = 0;
    EXPECT_EQ(focus_entries(), "-|-|0");
    list->focus = focus;
    UIShow(nullptr, 0, 0);
}

// "validfor none" shows a key only while nothing focusable has the focus; "validformmc" names a
// setting that must be set and not "0".
class SoftKeyConditions : public SoftKeys {
  protected:
    void prepare() override {
        NqConfigSetString("test:zero", "0");
        NqConfigSetString("test:one", "1");
    }
};

TEST_F(SoftKeyConditions, ValidForAndSettings) {
    const std::string first = "<do type=\"accept\" label=\"A\">" + std::string(kGo) + "</do>";
    const struct {
        std::string body;
        const char* keys;
    } kCases[] = {
        {first + "<do type=\"x\" label=\"N\" validfor=\"none\">" + kGo + "</do><p>x</p>", "A:1|N:2"},
        {first + "<do type=\"x\" label=\"N\" validfor=\"none\">" + kGo +
             "</do><p><a href=\"#c\">link</a></p>", "Select:212?|A:1"},
        {first + "<do type=\"x\" label=\"W\" validfor=\"word\">" + kGo + "</do><p>x</p>", "A:1"},
        {first + "<do type=\"x\" label=\"Z\" validformmc=\"test:zero\">" + kGo + "</do><p>x</p>", "A:1"},
        {first + "<do type=\"x\" label=\"O\" validformmc=\"test:one\">" + kGo + "</do><p>x</p>", "A:1|O:2"},
        {first + "<do type=\"x\" label=\"M\" validformmc=\"test:missing\">" + kGo + "</do><p>x</p>", "A:1"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(show(c.body), c.keys) << c.body;
}

// Choosing a slot runs its do's go against the card's URL; a slot out of range, unbound, or
// bound to a do without a go is declined and starts nothing.
TEST_F(SoftKeys, ChosenSlotRunsItsGo) {
    uint32_t card = 0;
    NqMID* d = deck(card_deck("<do type=\"accept\" label=\"A\"><go href=\"http://127.0.0.1/next\"/></do>"
                              "<do type=\"x\" label=\"B\"><noop/></do><do type=\"y\" label=\"C\"><prev/></do><p>x</p>"),
                    &card);
    UIShow(records({record(context(), 3, d, card)}), 1, 0);
    ASSERT_EQ(handed(), "A:1|C:3");
    const struct {
        int32_t slot;
        int32_t ran;
    } kCases[] = {{0, 0}, {-1, 0}, {22, 0}, {146, 0}, {5, 0}, {2, 0}, {3, 0}, {1, 1}};
    for (const auto& c : kCases) {
        std::string before = engine_standin_log();
        UIContextEnter();
        EXPECT_EQ(UISoftKeyExecute(c.slot, 0, 0), c.ran) << c.slot;
        UIContextLeave();
        std::string added = std::string(engine_standin_log()).substr(before.size());
        EXPECT_EQ(added.find("NavTaskStart 6 http://127.0.0.1/next") != std::string::npos, c.ran == 1)
            << c.slot << ": " << added;
    }
    UIShow(nullptr, 0, 0);
}

} // namespace
