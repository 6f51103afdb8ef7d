// Network error popups: the built-in error dialog deck opens in a sub-context above the page
// (slot 3 as a dialog, else 5) under "internal:error-noresp#std", with the reason's text and the
// given variables in its card; the page below stays; a missing deck opens nothing.
#include <cstring>
#include <string>

#include "browser/engine/browser/events/error_popup.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/glue/tv_viewmsg.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

constexpr const char kPage[] = "http://h.example/d/deck.wml";

class Popups : public RunningEngine {
  protected:
    void SetUp() override {
        RunningEngine::SetUp();
        std::string wml = "<?xml version=\"1.0\"?>\n<wml><card id=\"c\"><p>page</p></card></wml>";
        NqMID* source = NqMidNew(int32_t(wml.size()));
        memcpy(NqMidGetPtr(source), wml.data(), wml.size());
        ASSERT_EQ(CompileMarkup(0, source), 0);
        NavShowDeck(current(), source, kPage, "");
        drain();
    }
    void TearDown() override {
        NavContextRemoveAllChildren();
        drain();
        RunningEngine::TearDown();
    }
    // "CARD TEXT" of the card ctx shows, its variables expanded.
    static std::string card(NqMID* ctx) {
        NavContext* c = NavContextLock(ctx);
        WBXMLDoc doc = c->slave.reader;
        WBXMLDesc card = c->slave.currentCard;
        bool open =
            (c->slave.contentBits & kContentReaderOpen) && !(c->slave.contentBits & kContentNoCard);
        NavContextUnlock(ctx);
        if (!open) return "<no card>";
        NqMID* id = WBXMLGetAttributeValueMID(&doc, card, "id");
        std::string text = id ? mid_text(id) : "-";
        if (id) GlueMemRelease(id);
        text += " ";
        collect(&doc, card, &text);
        return text;
    }
    static void collect(WBXMLDoc* doc, WBXMLDesc element, std::string* out) {
        for (WBXMLDesc d = WBXMLFirstChild(doc, element); WBXMLDescIsNode(d);
             d = WBXMLNextSibling(doc, d)) {
            if (WBXMLDescKind(d) == kWBXMLElement) {
                const char* t = WBXMLTagName(doc, d);
                if (t && !strcmp(t, "do")) continue;
                collect(doc, d, out);
                continue;
            }
            char value[256];
            if (WBXMLIsExtensionToken(WBXMLDescToken(d))) {
                if (WBXMLExpandVariable(doc, d, value, sizeof value) > 0) *out += value;
                continue;
            }
            uint16_t n = 0;
            const char* s = WBXMLGetString(doc, d, &n);
            if (s) out->append(s, n);
        }
    }
};

TEST_F(Popups, TheErrorDialogOpensAboveThePage) {
    const struct {
        int32_t deck, reason, asDialog;
        const char* variable; // "NAME=VALUE" given, or null
        int32_t slot;         // -1: no popup
        const char* card;
    } rows[] = {
        {kNavErrorPopupDeck, 5128, 1, nullptr, 3, "std Out of memory"},
        {kNavErrorPopupDeck, 7724, 0, nullptr, 5, "std Page too large"},
        {kNavErrorPopupDeck, -1, 1, "reason=given", 3, "std given"}, // -1 keeps the given text
        {kNavErrorPopupDeck, 5128, 1, "reason=given", 3, "std Out of memory"},
        {20499, 5128, 1, "message=Hi", 3, "alert Hi"}, // another built-in deck
        {0, 5128, 1, nullptr, -1, ""},                 // no such deck
        {20484, 5128, 0, nullptr, -1, ""},
    };
    for (const auto& r : rows) {
        NqMID* vars = nullptr;
        if (r.variable) {
            std::string v = r.variable;
            vars = VarsSetValueStr(text_mid(""), v.substr(0, v.find('=')).c_str(),
                                   v.substr(v.find('=') + 1).c_str());
        }
        NqMID* child = NavErrorPopup(current(), r.deck, r.reason, vars, r.asDialog);
        if (vars) GlueMemRelease(vars);
        drain();
        EXPECT_EQ(mid_text(NavContextGetUrl(current())), kPage) << "the page below changed";
        EXPECT_EQ(card(current()), "c page");
        if (r.slot < 0) {
            EXPECT_EQ(child, nullptr) << r.deck;
            for (int32_t slot = 0; slot < 11; slot++)
                EXPECT_EQ(NavContextGetChild(slot), nullptr) << r.deck << " slot " << slot;
            continue;
        }
        ASSERT_NE(child, nullptr) << r.deck;
        EXPECT_EQ(NavContextGetChild(r.slot), child) << r.deck;
        EXPECT_EQ(mid_text(NavContextGetUrl(child)), kNavErrorPopupUrl);
        EXPECT_EQ(card(child), r.card) << r.deck << " " << r.reason;
        NavContextRemoveAllChildren();
        drain();
    }
}

TEST_F(Popups, TheRandomPopupCarriesASixteenBitNumber) {
    NqMID* child = NavRandomPopup(current(), 5128);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(NavContextGetChild(kNavPopupDialogSlot), child);
    NavContext* c = NavContextLock(child);
    const char* value = VarsFindValue(word_ptr<NqMID>(c->slave.currentVarsMID), "random");
    std::string random = value ? value : "<none>";
    const char* reason = VarsFindValue(word_ptr<NqMID>(c->slave.currentVarsMID), "reason");
    std::string why = reason ? reason : "<none>";
    NavContextUnlock(child);
    ASSERT_FALSE(random.empty());
    EXPECT_EQ(random.find_first_not_of("0123456789"), std::string::npos) << random;
    EXPECT_LE(std::stol(random), 65535);
    EXPECT_EQ(why, "Out of memory");
}

// View messages from other applications: a typed content converted by its type shows as
// "internal:showContent" in child context 8 over the page, a message entity under its own URL;
// what no converter makes a deck shows nothing; the application's bytes stay as they were.
NqMID* suite_bytes(const std::string& text) {
    NqMID* m = NqMidNew(int32_t(text.size()));
    memcpy(NqMidGetPtr(m), text.data(), text.size());
    return m;
}

// The one-card message "mms:1" handed over as the messaging application does; 1 when shown.
int32_t show_message() {
    NqMID* body = suite_bytes("<wml><card id=\"m\"><p>x</p></card></wml>");
    NqMID* url = text_mid("mms:1");
    const int32_t shown = TVShowMessage(url, body, nullptr, 0);
    GlueMemRelease(url);
    NqMidUnref(body);
    return shown;
}

std::vector<int32_t> gErrors;
void note_error(NqMID*, int32_t code) {
    gErrors.push_back(code);
}

TEST_F(Popups, ViewMessagesShowInTheMessageContextOverThePage) {
    NavTaskHostsOf()->error = note_error;
    const std::string wml = "<?xml version=\"1.0\"?>\n<wml><card id=\"m\"><p>hello</p></card></wml>";
    const struct {
        int32_t action;
        const char* type; // action 4 only
        std::string body;
        const char* url;  // the request's "NqTovaroUrl", null none
        const char* shown; // the message context's URL, "" nothing shown
        const char* card;
        int32_t error = 0; // the error the user is told of (5127 a content shown as no page)
    } rows[] = {
        {4, "text/vnd.wap.wml", wml, "file:///a.wml", "internal:showContent", "m hello"},
        {4, "text/plain", "plain & <text>", "file:///a.txt", "internal:showContent",
         "- plain & <text>"},
        {4, "image/gif", "GIF89a", "file:///a.gif", "", "", kNavUnsupportedType},
        {4, "application/x-unknown", "\x01\x02", "file:///a.bin", "", "", kNavUnsupportedType},
        {3, nullptr, wml, "mms:7", "mms:7", "m hello"},
        {3, nullptr, wml, nullptr, "thismessage:/", "m hello"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.url ? r.url : "-");
        NqMID* body = suite_bytes(r.body);
        NqEvent request(kCustom_NqEvent, 0);
        request.addInt("NqTovaroAction", r.action);
        if (r.url) request.addString("NqTovaroUrl", r.url);
        if (r.type) request.addString("NqTovaroContentType", r.type);
        request.addMid("NqTovaroXHTMLDoc", body);
        TVViewMessage* m = TVViewMessage::Create(&request);
        ASSERT_NE(m, nullptr);
        gErrors.clear();
        m->Run();
        drain();
        EXPECT_STREQ(TVMessageContextUrl(), r.shown);
        EXPECT_EQ(gErrors, r.error ? std::vector<int32_t>{r.error} : std::vector<int32_t>{});
        NqMID* child = NavContextGetChild(8);
        if (r.shown[0]) {
            ASSERT_NE(child, nullptr);
            std::string text = card(child);
            while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
            EXPECT_EQ(text, r.card);
            EXPECT_EQ(card(current()), "c page") << "the page under the message";
        } else {
            EXPECT_EQ(child, nullptr);
        }
        EXPECT_EQ(std::string(static_cast<const char*>(NqMidGetPtr(body)), size_t(NqMidGetSize(body))),
                  r.body) << "the application's bytes changed";
        delete m;
        NqMidUnref(body);
        NavContextRemoveAllChildren();
        drain();
    }
    NavTaskHostsOf()->error = nullptr;
}

// A message handed over as its multipart block alone shows the block's root part (its first
// part) at the part's own URI; a block that does not split shows an empty message at the
// request's URL.
TEST_F(Popups, AMultipartBlockShowsItsRootPart) {
    const std::string related =
        "--b1\r\nContent-Type: text/vnd.wap.wml\r\nContent-Location: msg.wml\r\n\r\n"
        "<wml><card id=\"r\"><p>root part</p></card></wml>\r\n"
        "--b1\r\nContent-Type: image/gif\r\nContent-ID: <img1>\r\n\r\nGIF89a\r\n--b1--\r\n";
    const struct {
        std::string block;
        const char* shown;
        const char* card;
    } rows[] = {
        {related, "thismessage:msg.wml", "r root part"},
        {"--b1\r\nContent-Type: text/plain\r\n\r\nno end", "mms:9", "-"}, // no closing line
        {"not a multipart at all", "mms:9", "-"},
        {"--" + std::string(80, 'x') + "\r\n\r\nbody\r\n", "mms:9", "-"}, // boundary too long
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.block.substr(0, 20));
        NqMID* block = suite_bytes(r.block);
        NqEvent request(kCustom_NqEvent, 0);
        request.addInt("NqTovaroAction", 3);
        request.addString("NqTovaroUrl", "mms:9");
        request.addMid("NqTovarMultipart", block);
        TVViewMessage* m = TVViewMessage::Create(&request);
        ASSERT_NE(m, nullptr);
        m->Run();
        drain();
        EXPECT_STREQ(TVMessageContextUrl(), r.shown);
        NqMID* child = NavContextGetChild(8);
        ASSERT_NE(child, nullptr);
        std::string text = card(child);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
            text.pop_back();
        EXPECT_EQ(text, r.card);
        EXPECT_EQ(
            std::string(static_cast<const char*>(NqMidGetPtr(block)), size_t(NqMidGetSize(block))),
            r.block)
            << "the application's block changed";
        delete m;
        NqMidUnref(block);
        NavContextRemoveAllChildren();
        drain();
    }
}

// A message shown over a page of the engine's own ends and leaves the page shown; a message
// replaced by the next leaves the display as it is.
TEST_F(Popups, AMessageOverThePageEndsWithoutSuspendingTheDisplay) {
    for (int32_t i = 0; i < 2; i++) {
        ASSERT_EQ(show_message(), 1);
        drain();
    }
    NavContextSetChild(8, nullptr, 1); // the message ends
    drain();
    ASSERT_NE(ShowGetState(), nullptr);
    EXPECT_EQ(ShowGetState()->enabled, 1);
}

// The message's links: "thismessage:/", engine and content-id URLs load in the message, a
// message form is dropped, any other URL closes the message and goes to the page under it.
TEST_F(Popups, TheMessageContextFiltersItsLinks) {
    NqMID* url = NqMidNew(8);
    memcpy(NqMidGetPtr(url), "mms:1", 6);
    NqMID* body = suite_bytes("<wml><card id=\"m\"><p>x</p></card></wml>");
    ASSERT_EQ(TVShowMessage(url, body, nullptr, 0), 1);
    drain();
    NqMID* child = NavContextGetChild(8);
    ASSERT_NE(child, nullptr);
    NavContext* c = NavContextLock(child);
    auto filter = word_fn<int32_t(uint32_t, NqMID*)>(c->statusCallback);
    uint32_t user = c->userData;
    NavContextUnlock(child);
    ASSERT_NE(c->statusCallback, 0u);
    const struct {
        const char* link;
        int32_t answer;
    } links[] = {{"thismessage:/part2", 0}, {"THISMESSAGE:/x", 0}, {"internal:loop", 0},
                 {"cid:img1", 0},          {"mmsform:send", 1},  {"http://h.example/", 2},
                 {"mms:2", 0}, {"file:///m.wml", 2}};
    for (const auto& l : links) {
        NqMID* u = text_mid(l.link);
        EXPECT_EQ(filter(user, u), l.answer) << l.link;
        GlueMemRelease(u);
    }
    NqMidUnref(body);
    NqMidUnref(url);
}

// The repost setting page: its On and Off keys go to cards whose onenterforward stores the
// setting before stepping back, so the page's own store children run from its bindings.
TEST_F(Popups, TheRepostPageStoresTheSettingFromItsKeys) {
    NqConfigAdminStart();
    const struct {
        int32_t binding; // the soft key: 1 On, 2 Off
        const char* value;
    } keys[] = {{kNavEvAccept, "ON"}, {2, "OFF"}};
    for (const auto& k : keys) {
        int32_t size = 0;
        const uint8_t* bytes = BrowserFindResource(26625, &size);
        ASSERT_NE(bytes, nullptr);
        NavShowDeck(current(), GlueMemNewFromBytes(bytes, size), "internal:set-repost", "repost");
        drain();
        ASSERT_EQ(card(current()).substr(0, 6), "repost");
        EXPECT_EQ(NavDoEventAction(current(), k.binding), 1);
        drain();
        char value[8] = "";
        int32_t n = int32_t(sizeof value);
        EXPECT_TRUE(NqConfigGetStringBuf("ui:RepostPrompt", value, &n)) << k.value;
        EXPECT_STREQ(value, k.value);
    }
    NqConfigDelete("ui:RepostPrompt");
    NqConfigAdminStop();
}

// Without a page of the engine's own the browser was started for the message alone: the
// message's end suspends the display (and asks the browser to quit when it runs as the
// application); a second message replacing the first ends nothing.
class LoneMessage : public RunningEngine {};

TEST_F(LoneMessage, TheMessagesEndSuspendsTheDisplay) {
    ASSERT_NE(ShowGetState(), nullptr);
    for (int32_t i = 0; i < 2; i++) {
        ASSERT_EQ(show_message(), 1);
        drain();
        EXPECT_EQ(ShowGetState()->enabled, 1) << i;
    }
    BrowserPostEvent(kEvKey, 209); // back at the message's only card: the message ends
    drain();
    EXPECT_EQ(NavContextGetChild(8), nullptr);
    EXPECT_EQ(ShowGetState()->enabled, 0);
    ShowResume();
    NavContextRemoveAllChildren();
    drain();
}

} // namespace
