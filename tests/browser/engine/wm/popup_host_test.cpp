// Popups over a shown card: the soft-key menu built from the card's shown keys (read back by
// libwbxml's wbxml2xml as well), option lists, the symbol table typing into the card's text
// entry, the refusals without a card, and the scroll extents of the top card.
#include "tests/browser/engine/show/show_fixture.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/engine/uitext/uitext.h"
#include "browser/engine/wm/softkeys.h"
#include "browser/engine/wm/uipopup.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/image/NqImageRegistry.h"

namespace {

std::string card_deck(const std::string& body) {
    return "<?xml version=\"1.0\"?><!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
           "\"http://www.wapforum.org/DTD/wml_1.1.xml\"><wml><card id=\"c\" title=\"T\">" +
           body + "</card></wml>";
}

std::string go(const char* path) {
    return std::string("<go href=\"http://127.0.0.1/") + path + "\"/>";
}

// A card whose shown soft keys lie in slots 2, 5 and 9: the noop ones between take slots but
// are never shown.
std::string three_keys_card() {
    std::string noop = "<do type=\"x\" label=\"N\"><noop/></do>";
    return "<do type=\"accept\" label=\"Main\">" + go("main") + "</do>" +
           "<do type=\"x\" label=\"Alpha\">" + go("alpha") + "</do>" + noop + noop +
           "<do type=\"x\" label=\"Beta\">" + go("beta") + "</do>" + noop + noop + noop +
           "<do type=\"x\" label=\"Gamma\">" + go("gamma") + "</do><p>x</p>";
}

std::vector<std::string> g_popups;
void on_popup_open(uint32_t type) {
    g_popups.push_back("open " + std::to_string(type));
}
void on_popup_close() {
    g_popups.push_back("close");
}

class Popups : public ShowEngine {
  protected:
    void SetUp() override {
        ShowEngine::SetUp();
        static const UIPopupListener kListener{on_popup_open, on_popup_close};
        UISetPopupListener(&kListener);
        g_popups.clear();
    }
    void TearDown() override {
        UIShow(nullptr, 0, 0);
        UISetPopupListener(nullptr);
        ShowEngine::TearDown();
    }
    void show(const std::string& body, uint8_t contextFlags = 0) {
        uint32_t card = 0;
        NqMID* d = deck(card_deck(body), &card);
        ASSERT_NE(card, 0u) << body;
        NqMID* ctx = context();
        NavContextLock(ctx)->flags |= contextFlags;
        NavContextUnlock(ctx);
        UIShow(records({record(ctx, 3, d, card)}), 1, 0);
        ASSERT_EQ(ui()->numWindows, 1);
    }
    UIWindow* top() { return &ui()->windows[ui()->numWindows - 1]; }
    DrawList* top_list() { return word_ptr<DrawList>(top()->drawList); }

    // The option drawables of the top popup in order: {list, index} of each, whether laid out
    // in the popup's list or in the list of its select.
    std::vector<std::pair<DrawList*, int32_t>> options() {
        std::vector<std::pair<DrawList*, int32_t>> found;
        UIContextEnter();
        std::function<void(DrawList*)> walk = [&](DrawList* list) {
            for (int32_t i = 0; list && i < list->count; i++) {
                Drawable* d = DrawListLockItem(list, i);
                uint32_t type = d->type, nested = d->nested;
                WBXMLDesc e = WBXMLDesc(d->element);
                DrawListUnlockItem(list, i);
                const char* name =
                    WBXMLDescKind(e) == kWBXMLElement ? WBXMLTagName(&top()->doc, e) : nullptr;
                if (name && !strcmp(name, "option"))
                    found.push_back({list, i});
                else if (type == kKindSelect && nested)
                    walk(word_ptr<DrawList>(nested));
            }
        };
        walk(top_list());
        UIContextLeave();
        return found;
    }
    // Puts the focus on the n-th option (from 0) of the top popup.
    void focus_option(size_t n) {
        auto all = options();
        ASSERT_LT(n, all.size());
        DrawList* list = all[n].first;
        list->focus = int16_t(all[n].second);
        list->current = int16_t(all[n].second);
        if (list != top_list()) { // the select holding it takes the focus of the popup
            DrawList* outer = top_list();
            for (int32_t i = 0; i < outer->count; i++) {
                Drawable* d = DrawListLockItem(outer, i);
                bool holds = d->nested == ptr_word(list);
                DrawListUnlockItem(outer, i);
                if (holds) outer->focus = int16_t(i);
            }
        }
    }
    int32_t key(int32_t k) {
        UIContextEnter();
        int32_t handled = UIPopupKey(k);
        UIContextLeave();
        return handled;
    }
    bool open_menu() {
        UIContextEnter();
        int32_t opened = UISoftKeyMenuOpen();
        UIContextLeave();
        return opened == 1;
    }
    // The text of the top popup's deck as wbxml2xml reads it ("" when it cannot run).
    std::string decoded_deck() {
        NqMID* m = word_ptr<NqMID>(top()->deckMID);
        std::string bytes(static_cast<const char*>(NqMidGetPtr(m)), size_t(GlueGetMIDSize(m)));
        char in[] = "/tmp/popup-deck-XXXXXX";
        int fd = mkstemp(in);
        if (fd < 0) return "";
        if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) bytes.clear();
        close(fd);
        std::string out = std::string(in) + ".xml";
        std::string cmd = "wbxml2xml -l WML13 -o " + out + " " + in + " >/dev/null 2>&1";
        int rc = system(cmd.c_str());
        std::ifstream f(out);
        std::stringstream text;
        text << f.rdbuf();
        unlink(in);
        unlink(out.c_str());
        return rc == 0 ? text.str() : "";
    }
};

// The menu lists the shown keys of slots 2, 5 and 9 numbered 1, 2, 3; choosing the third runs
// slot 9's go, and the menu is gone.
TEST_F(Popups, SoftKeyMenuNumbersTheShownKeys) {
    show(three_keys_card());
    ASSERT_TRUE(open_menu());
    EXPECT_EQ(top()->type, kUIWindowSoftKeyMenu);
    ASSERT_EQ(options().size(), 3u);
    focus_option(2);
    std::string before = engine_standin_log();
    EXPECT_EQ(key(212), 1);
    std::string added = std::string(engine_standin_log()).substr(before.size());
    EXPECT_NE(added.find("NavTaskStart 6 http://127.0.0.1/gamma"), std::string::npos) << added;
    EXPECT_EQ(added.find("beta"), std::string::npos) << added;
    EXPECT_EQ(ui()->numWindows, 1);
    EXPECT_EQ(top()->type, kUIWindowCard);
    ASSERT_EQ(g_popups.size(), 2u);
    EXPECT_EQ(g_popups[0], "open 4");
    EXPECT_EQ(g_popups[1], "close");
}

// A key chosen in the menu runs with the card below resumed only when the card's context asks
// for it (its second flag): the resumed card's repaint is requested.
TEST_F(Popups, SoftKeyMenuResumesTheCardWhenItsContextAsks) {
    for (bool resumes : {false, true}) {
        SCOPED_TRACE(resumes ? "resumes" : "stays suspended");
        show(three_keys_card(), resumes ? kCtxSecondFlag : 0);
        ASSERT_TRUE(open_menu());
        focus_option(0);
        BrowserGlobals* g = browser_globals_ptr;
        g->refresh = 0;
        std::string before = engine_standin_log();
        EXPECT_EQ(key(212), 1);
        std::string added = std::string(engine_standin_log()).substr(before.size());
        EXPECT_NE(added.find("NavTaskStart 6 http://127.0.0.1/alpha"), std::string::npos) << added;
        EXPECT_EQ(top()->type, kUIWindowCard);
        EXPECT_EQ(g->refresh, resumes ? 1 : 0);
        UIShow(nullptr, 0, 0);
    }
}

// The menu's deck is plain WML: wbxml2xml reads a card holding three options with the keys'
// labels and their running numbers as onpick.
TEST_F(Popups, SoftKeyMenuDeckReadsBackInLibwbxml) {
    if (system("wbxml2xml -h >/dev/null 2>&1") == 127)
        GTEST_SKIP() << "wbxml2xml (libwbxml2-utils) not installed";
    show(three_keys_card());
    ASSERT_TRUE(open_menu());
    std::string xml = decoded_deck();
    ASSERT_FALSE(xml.empty());
    EXPECT_NE(xml.find("<card"), std::string::npos) << xml;
    // Each option element: its onpick value and its text, blanks around the text dropped.
    std::vector<std::string> read;
    for (size_t at = xml.find("<option"); at != std::string::npos;
         at = xml.find("<option", at + 1)) {
        size_t close = xml.find('>', at), end = xml.find("</option>", at);
        ASSERT_NE(end, std::string::npos) << xml;
        std::string tag = xml.substr(at, close - at);
        size_t pick = tag.find("onpick=\"");
        std::string value = pick == std::string::npos
                                ? ""
                                : tag.substr(pick + 8, tag.find('"', pick + 8) - pick - 8);
        std::string text = xml.substr(close + 1, end - close - 1);
        text.erase(0, text.find_first_not_of(" \t\r\n"));
        text.erase(text.find_last_not_of(" \t\r\n") + 1);
        read.push_back(value + "=" + text);
    }
    ASSERT_EQ(read.size(), 3u) << xml;
    EXPECT_EQ(read[0], "1=Alpha");
    EXPECT_EQ(read[1], "2=Beta");
    EXPECT_EQ(read[2], "3=Gamma");
}

// A new show of the page closes the popups over it, and each is reported closed.
TEST_F(Popups, ShowClosesPopups) {
    show(three_keys_card());
    ASSERT_TRUE(open_menu());
    UIContext* u = ui();
    ASSERT_EQ(u->numWindows, 2);
    UIHistoryRecord r =
        record(word_ptr<NqMID>(u->windows[0].context), 3, word_ptr<NqMID>(u->windows[0].deckMID),
               u->windows[0].cardWord, kUIRecordUnchanged);
    UIShow(records({r}), 1, 0);
    EXPECT_EQ(ui()->numWindows, 1);
    ASSERT_EQ(g_popups.size(), 2u);
    EXPECT_EQ(g_popups[1], "close");
}

// An option list navigates to the chosen option's onpick before its href, to its href without
// one, and only closes for an option with neither.
TEST_F(Popups, OptionListPrefersOnpick) {
    show("<p>x</p>");
    const struct {
        const char* option;
        const char* posted;
    } kCases[] = {
        {"<option onpick=\"http://127.0.0.1/pick\" href=\"http://127.0.0.1/href\">A</option>",
         "http://127.0.0.1/pick"},
        {"<option href=\"http://127.0.0.1/href\">A</option>", "http://127.0.0.1/href"},
        {"<option>A</option>", ""},
    };
    for (const auto& c : kCases) {
        uint32_t card = 0;
        NqMID* d = deck(card_deck(std::string("<p><select>") + c.option + "</select></p>"), &card);
        NqMID* copy = GlueMemNewFromBytes(NqMidGetPtr(d), GlueGetMIDSize(d));
        DrawList* list = DrawListNew(100, 100);
        UIContextEnter();
        ASSERT_NE(UIWindowOpen(), 0u);
        top()->type = kUIWindowSelect;
        top()->drawList = ptr_word(list); // an option list's list is its select's
        UIPopupLayout(copy, kUINestedMenu, kUIPosCentred, 1, 0, 0, nullptr, nullptr);
        UIContextLeave();
        focus_option(0);
        EXPECT_EQ(key(212), 1);
        EXPECT_EQ(ui()->numWindows, 1);
        // The go posted (event 96 with the URL's handle), taken out of the queue here.
        std::string posted;
        auto* q = word_ptr<EventQueue>(browser_globals_ptr->mainQueue);
        for (int32_t i = 0; i < q->count; i++) {
            if (q->events[i].type != 96) continue;
            NqMID* url = word_ptr<NqMID>(q->events[i].code);
            posted = static_cast<const char*>(NqMidGetPtr(url));
            GlueMemRelease(url);
            q->events[i].type = 3;
            q->events[i].code = 0;
        }
        EXPECT_EQ(posted, c.posted) << c.option;
        DrawListFree(list);
    }
}

// The symbol table types into the card's text entry: a symbol as it stands, "CR" a line feed,
// "Dismiss" nothing; each closes the table. An unknown input mode shows the symbol grid.
TEST_F(Popups, SymbolTableTypesIntoTheCard) {
    show("<p>x</p>");
    const struct {
        int16_t mode;
        const char* label;
        const char* typed;
    } kCases[] = {
        {kUISymbolGrid, "@", "@"},         {kUISymbolGrid, "CR", "\n"},
        {kUISymbolGrid, "Dismiss", ""},    {kUISymbolAddress, "www.", "www."},
        {kUISymbolAddress, "Dismiss", ""}, {0x1234, "CR", "\n"},
    };
    for (const auto& c : kCases) {
        NqMID* field = UITextCreateGeneric(10, 1, 100);
        ASSERT_NE(field, nullptr);
        ui()->windows[0].textEntry = ptr_word(field);
        ui()->symbolMode = c.mode;
        UIContextEnter();
        ASSERT_EQ(UISymbolTableOpen(), 1);
        UIContextLeave();
        EXPECT_EQ(top()->type, kUIWindowSymbols);
        EXPECT_EQ(ui()->symbolTableOpen, 1);
        // The option with the label.
        auto all = options();
        size_t at = all.size();
        for (size_t i = 0; i < all.size() && at == all.size(); i++) {
            UIContextEnter();
            Drawable* d = DrawListLockItem(all[i].first, all[i].second);
            WBXMLDesc text = WBXMLFirstChild(&top()->doc, WBXMLDesc(d->element));
            char label[64] = "";
            WbxmlCopyValueText(&top()->doc, text, label, sizeof label);
            DrawListUnlockItem(all[i].first, all[i].second);
            UIContextLeave();
            if (!strcmp(label, c.label)) at = i;
        }
        ASSERT_LT(at, all.size()) << c.label;
        focus_option(at);
        EXPECT_EQ(key(212), 1);
        EXPECT_EQ(ui()->numWindows, 1);
        EXPECT_EQ(ui()->symbolTableOpen, 0);
        char typed[64] = "";
        UITextGetText(field, typed, sizeof typed);
        EXPECT_STREQ(typed, c.typed) << c.mode << " " << c.label;
        ui()->windows[0].textEntry = 0;
        UITextDestroy(field);
    }
}

// The input-mode menu hands the chosen command to the card's text entry: the entry's symbol
// command opens the symbol grid over the card and its web-address command the address list (the
// entry switched to that mode), another mode's name switches the entry and opens nothing, and an
// unknown name or an empty choice leaves the entry as it was.
TEST_F(Popups, InputModeCommandsSwitchTheEntryOrOpenTheSymbolTable) {
    show("<p>x</p>");
    const uint32_t kAlpha = 0x5644616Cu, kSymbols = 0x56447379u, kNumeric = 0x56446E75u,
                   kAddress = 0x56447777u; // the modes' four-character codes
    const struct {
        uint32_t flags;
        const char* option;
        uint32_t windowOnTop;
        int16_t symbolMode;
        uint32_t mode;
    } kCases[] = {
        {0, "<option onpick=\"Symbols\">S</option>", kUIWindowSymbols, kUISymbolGrid, kSymbols},
        {kUITextURL, "<option onpick=\"www.\">W</option>", kUIWindowSymbols, kUISymbolAddress,
         kAddress},
        {0, "<option onpick=\"123\">N</option>", kUIWindowCard, 0, kNumeric},
        {0, "<option onpick=\"www.\">W</option>", kUIWindowCard, 0, kAlpha}, // not a URL field
        {0, "<option onpick=\"nonsense\">X</option>", kUIWindowCard, 0, kAlpha},
        {0, "<option>E</option>", kUIWindowCard, 0, kAlpha},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.option);
        NqMID* field = UITextCreate(c.flags, kUITextFormatType, "*M", "Generic", 10, 1, 100);
        ASSERT_NE(field, nullptr);
        UITextSelectMode(field, "abc");
        ASSERT_EQ(UITextGetModeCode(field), kAlpha);
        ui()->windows[0].textEntry = ptr_word(field);
        ui()->symbolMode = 0;
        uint32_t card = 0;
        NqMID* d = deck(card_deck(std::string("<p><select>") + c.option + "</select></p>"), &card);
        NqMID* copy = GlueMemNewFromBytes(NqMidGetPtr(d), GlueGetMIDSize(d));
        UIContextEnter();
        ASSERT_NE(UIWindowOpen(), 0u);
        top()->type = kUIWindowInputModes;
        UIPopupLayout(copy, kUINestedMenu, kUIPosCentred, 1, 0, 0, nullptr, nullptr);
        UIContextLeave();
        focus_option(0);
        EXPECT_EQ(key(212), 1);
        EXPECT_EQ(top()->type, c.windowOnTop);
        EXPECT_EQ(ui()->symbolMode, c.symbolMode);
        EXPECT_EQ(UITextGetModeCode(field), c.mode);
        if (ui()->numWindows > 1) {
            UIContextEnter();
            UIOverlayCloseTop(1);
            UIContextLeave();
        }
        ASSERT_EQ(ui()->numWindows, 1);
        ui()->windows[0].textEntry = 0;
        UITextDestroy(field);
    }
    // Without an entry or a command nothing happens.
    UIContextEnter();
    EXPECT_EQ(UITextEntryCommand(nullptr, "Symbols"), 0);
    NqMID* field = UITextCreateGeneric(10, 1, 100);
    EXPECT_EQ(UITextEntryCommand(field, ""), 0);
    EXPECT_EQ(UITextEntryCommand(field, nullptr), 0);
    UIContextLeave();
    EXPECT_EQ(ui()->numWindows, 1);
    UITextDestroy(field);
}

// A text deck reads back (libwbxml) as one card whose paragraph holds the text.
TEST_F(Popups, ATextDeckHoldsItsTextInOneCard) {
    if (system("command -v wbxml2xml >/dev/null 2>&1") != 0) GTEST_SKIP() << "no wbxml2xml";
    NqMID* m = UIPopupBuildTextDeck("Hello & goodbye");
    ASSERT_NE(m, nullptr);
    UIContextEnter();
    ASSERT_NE(UIWindowOpen(), 0u);
    top()->type = kUIWindowInfo;
    top()->deckMID = ptr_word(m);
    UIContextLeave();
    std::string xml = decoded_deck();
    xml.erase(std::remove(xml.begin(), xml.end(), '\n'), xml.end());
    EXPECT_NE(xml.find("<wml><card><p>Hello &amp; goodbye</p></card></wml>"), std::string::npos)
        << xml;
    UIContextEnter();
    UIOverlayCloseTop(1);
    UIContextLeave();
    EXPECT_EQ(UIPopupBuildTextDeck(nullptr), nullptr);
}

// What the card's focus holds: the element of the focused drawable, and the focused picture's
// data and pixel sizes (a picture inside a link); a text link has no picture.
TEST_F(Popups, TheFocusedElementAndPictureOfTheCard) {
    NqImageService_Start(); // the picture's size is read by its decoder
    show("<p><a href=\"http://127.0.0.1/a\"><img src=\"http://127.0.0.1/p.gif\" alt=\"s\"/></a> "
         "<a href=\"http://127.0.0.1/b\">Text</a></p>");
    DrawList* list = top_list();
    // The picture's data as it would arrive: a GIF of 3 x 2 pixels.
    static const uint8_t kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x02, 0x00,
                                   0xf0, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21,
                                   0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
                                   0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x02, 0x02, 0x84,
                                   0x5f, 0x00, 0x3b};
    {
        Drawable* d = DrawListLockItem(list, 0);
        ASSERT_EQ(d->type, kKindImg);
        GetImageData_(d)->imageMID = ptr_word(GlueMemNewFromBytes(kGif, int32_t(sizeof kGif)));
        DrawListUnlockItem(list, 0);
    }
    std::vector<int32_t> focusable;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d->flags & kDrawFocusable) focusable.push_back(i);
        DrawListUnlockItem(list, i);
    }
    ASSERT_EQ(focusable.size(), 2u);
    auto named = [&](uint32_t element) {
        WBXMLDesc e = WBXMLDesc(element);
        const char* n = e && WBXMLDescKind(e) == kWBXMLElement ? WBXMLTagName(&top()->doc, e) : "";
        return std::string(n ? n : "");
    };
    int32_t size = -1;
    int16_t height = -1, width = -1;
    list->focus = int16_t(focusable[0]);
    UIContextEnter();
    const std::string first = named(UICardFocusedElementAt(0));
    UICardFocusedImageInfo(&size, &height, &width);
    UIContextLeave();
    EXPECT_TRUE(first == "img" || first == "a") << first;
    EXPECT_EQ(size, int32_t(sizeof kGif));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    list->focus = int16_t(focusable[1]);
    UIContextEnter();
    EXPECT_NE(UICardFocusedElementAt(0), 0u);
    EXPECT_EQ(UICardFocusedElementAt(1), 0u); // the second focus index is never set
    UICardFocusedImageInfo(&size, &height, &width);
    UIContextLeave();
    EXPECT_EQ(size, 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    list->focus = -1;
    UIContextEnter();
    EXPECT_EQ(UICardFocusedElementAt(0), 0u);
    UICardFocusedImageInfo(nullptr, nullptr, nullptr); // outputs may be missing
    UIContextLeave();
    UIShow(nullptr, 0, 0);
    NqImageService_Stop();
    NqService_Stop();
    NqEventHandler_Stop(); // the image types' content handlers
}

// Without a card window nothing opens; keys answer 0 without a popup on top.
TEST_F(Popups, RefusedWithoutACard) {
    UIContextEnter();
    EXPECT_EQ(UISoftKeyMenuOpen(), 0);
    EXPECT_EQ(UISymbolTableOpen(), 0);
    EXPECT_EQ(UIPopupKey(212), 0);
    UIContextLeave();
    EXPECT_EQ(ui()->numWindows, 0);
    EXPECT_TRUE(g_popups.empty());
    // A card whose window holds an overlay but no card: the popup is refused too.
    UIContextEnter();
    ASSERT_NE(UIWindowOpen(), 0u);
    top()->type = kUIWindowInfo;
    EXPECT_EQ(UISoftKeyMenuOpen(), 0);
    EXPECT_EQ(ui()->numWindows, 1);
    UIWindowClose(top()->id);
    UIContextLeave();
    show("<p>x</p>");
    EXPECT_EQ(key(212), 0); // a card is no popup
}

// The scroll extents of the top card: content height, scrolled offset, what is left below.
TEST_F(Popups, ScrollExtents) {
    int32_t content = -1, offset = -1, rest = -1;
    UIGetScrollExtents(&content, &offset, &rest);
    EXPECT_EQ(content, 0);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(rest, 0);
    show("<p>x</p>");
    const struct {
        int16_t page, view, scroll;
        int32_t content, offset, rest;
    } kCases[] = {{500, 200, 100, 500, 100, 200},
                  {500, 200, 0, 500, 0, 300},
                  {150, 200, 0, 150, 0, 0},
                  {500, 200, 300, 500, 300, 0}};
    for (const auto& c : kCases) {
        DrawList* list = top_list();
        list->pageHeight = c.page;
        list->height = c.view;
        list->scrollY = c.scroll;
        UIGetScrollExtents(&content, &offset, &rest);
        EXPECT_EQ(content, c.content);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(rest, c.rest) << c.page << " " << c.view << " " << c.scroll;
    }
}

} // namespace
