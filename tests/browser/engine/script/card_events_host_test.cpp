// The card's event table over decks of the engine's markup compiler: template shadowing, the
// 22 soft-key positions with optional candidates, the event attributes beside the timer, noop
// bindings, the refresh meta, a table past its room, and the deck access check.
#include <string>

#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

class CardEvents : public EngineSuite {
  protected:
    void TearDown() override {
        if (compiled_) NqMidUnref(compiled_);
        EngineSuite::TearDown();
    }
    void open(const std::string& wml) {
        if (compiled_) NqMidUnref(compiled_);
        std::string text = "<?xml version=\"1.0\"?>\n<wml>" + wml + "</wml>";
        compiled_ = NqMidNew(int32_t(text.size()));
        memcpy(NqMidGetPtr(compiled_), text.data(), text.size());
        ASSERT_EQ(CompileMarkup(0, compiled_), 0) << wml;
        ASSERT_TRUE(WmlDocOpen(&doc_, static_cast<const uint8_t*>(NqMidGetPtr(compiled_)),
                               NqMidGetSize(compiled_)));
    }
    WBXMLDesc find(const char* name, int n = 0) {
        WBXMLDesc root = WBXMLGetRoot(&doc_);
        uint32_t last = 0;
        for (WBXMLDesc d = root; d && WBXMLDescOffset(d) < doc_.length;
             d = WBXMLNextNode(&doc_, d)) {
            if (d != root && WBXMLDescOffset(d) <= last) break;
            last = WBXMLDescOffset(d);
            if (WBXMLDescKind(d) != kWBXMLElement || !WBXMLDescIsNode(d)) continue;
            const char* t = WBXMLTagName(&doc_, d);
            if (t && !strncmp(t, "p:", 2)) t += 2;
            if (t && !strcmp(t, name) && n-- == 0) return d;
        }
        return 0;
    }
    // The events of the first card with the deck's template.
    WBXMLDesc build() {
        return NavBuildCardEvents(&doc_, find("card"), WmlDeckGetTemplate(&doc_), &events_);
    }
    // The "name" of each soft-key position ("-" for an empty one), joined by blanks.
    std::string soft_keys() {
        std::string s;
        for (int32_t i = 1; i <= events_.softKeys; i++) {
            char name[32] = "-";
            if (events_.values[i])
                WBXMLGetAttributeByName(&doc_, events_.values[i], "name", name, 32);
            s += std::string(s.empty() ? "" : " ") + name;
        }
        return s;
    }
    static std::string dos(int from, int to, const char* type, int optionalAt = -1) {
        std::string s;
        for (int i = from; i <= to; i++)
            s += "<do type=\"" + std::string(type) + "\" name=\"k" + std::to_string(i) + "\"" +
                 (i == optionalAt ? " optional=\"true\"" : "") + "><go href=\"#c" +
                 std::to_string(i) + "\"/></do>";
        return s;
    }
    NqMID* compiled_ = nullptr;
    WBXMLDoc doc_{};
    NavCardEvents events_{};
};

TEST_F(CardEvents, ATemplateBindingOfACardBindingsNameIsNotOffered) {
    open("<template><do type=\"accept\" name=\"a\" label=\"T\"><go href=\"#t\"/></do>"
         "<do type=\"help\" name=\"h\"><go href=\"#h\"/></do></template>"
         "<card id=\"c\"><do type=\"accept\" name=\"a\" label=\"C\"><go href=\"#c\"/></do>"
         "<p>text</p></card>");
    build();
    ASSERT_EQ(soft_keys(), "a h");
    char label[8] = "";
    WBXMLGetAttributeByName(&doc_, events_.values[1], "label", label, 8);
    EXPECT_STREQ(label, "C") << "the card's own binding wins";
}

TEST_F(CardEvents, TwentyTwoPositionsAndOptionalCandidatesGiveWay) {
    struct Case {
        const char* what;
        std::string card;
        const char* last; // the name at position 22
        const char* missing;
        int dropped;
    } cases[] = {
        {"23 candidates: the 23rd dropped", dos(1, 23, "options"), "k22", "k23", 1},
        {"an optional one gives way to a later one", dos(1, 23, "options", 5), "k23", "k5", 0},
        {"an optional 23rd is dropped", dos(1, 22, "options") + dos(23, 23, "options", 23), "k22",
         "k23", 1},
    };
    for (const Case& c : cases) {
        open("<card id=\"c\">" + c.card + "<p>x</p></card>");
        build();
        std::string keys = " " + soft_keys() + " ";
        EXPECT_EQ(events_.softKeys, kNavSoftKeyRoom) << c.what;
        char name[8] = "";
        WBXMLGetAttributeByName(&doc_, events_.values[22], "name", name, 8);
        EXPECT_STREQ(name, c.last) << c.what;
        EXPECT_EQ(keys.find(std::string(" ") + c.missing + " "), std::string::npos)
            << c.what << keys;
        EXPECT_EQ(events_.dropped, c.dropped) << c.what;
    }
}

TEST_F(CardEvents, AcceptCandidatesComeFirstAndOthersBehindAnEmptyFirstPosition) {
    open("<template><do type=\"accept\" name=\"ta\"><go href=\"#x\"/></do></template>"
         "<card id=\"c\"><do type=\"delete\" name=\"d\"><go href=\"#d\"/></do>"
         "<do type=\"accept\" name=\"ca\"><go href=\"#a\"/></do><p>x</p></card>");
    build();
    EXPECT_EQ(soft_keys(), "ca ta d");
    open("<card id=\"c\"><do type=\"delete\" name=\"d\"><go href=\"#d\"/></do><p>x</p></card>");
    build();
    EXPECT_EQ(soft_keys(), "- d") << "the first position stays for an accept key";
}

TEST_F(CardEvents, EventAttributesKeepTheirSlotsBesideTheTimer) {
    // The markup compiler keeps no onshow or onhide on a card: the deck is written as WBXML,
    // those two as literal attribute names.
    static const char kStrings[] = "onshow\0onhide";
    std::string b("\x03\x04\x6a", 3);
    b += char(sizeof kStrings);
    b.append(kStrings, sizeof kStrings);
    auto inline_string = [&](const char* text) {
        b += '\x03';
        b.append(text, strlen(text) + 1);
    };
    b += "\x7f\xe7"; // wml with content, card with attributes and content
    b += "\x55";     // id
    inline_string("c");
    b += '\x04'; // literal "onshow"
    b += '\0';
    inline_string("#s");
    b += "\x04\x07"; // literal "onhide"
    inline_string("#h");
    b += "\x26"; // onenterforward
    inline_string("#f");
    b += "\x25"; // onenterbackward
    inline_string("#b");
    b += "\x27"; // ontimer
    inline_string("#t");
    b += "\x01\xbc\x4d"; // attributes end; timer with attributes: value
    inline_string("15");
    b += "\x01\x01\x01";
    if (compiled_) NqMidUnref(compiled_);
    compiled_ = NqMidNew(int32_t(b.size()));
    memcpy(NqMidGetPtr(compiled_), b.data(), b.size());
    ASSERT_TRUE(WmlDocOpen(&doc_, static_cast<const uint8_t*>(NqMidGetPtr(compiled_)),
                           NqMidGetSize(compiled_)));
    WBXMLDesc timer = build();
    EXPECT_EQ(timer, find("timer"));
    static const struct {
        int32_t type;
        const char* url;
    } kSlots[] = {{kNavEvEnterForward, "#f"},
                  {kNavEvEnterBackward, "#b"},
                  {kNavEvTimer, "#t"},
                  {kNavEvShow, "#s"},
                  {kNavEvHide, "#h"}};
    for (const auto& s : kSlots) {
        ASSERT_NE(events_.slots[s.type], 0u) << NavEventTypeName(s.type);
        EXPECT_EQ(WBXMLDescKind(events_.slots[s.type]), kWBXMLAttribute);
        NqMID* value = WBXMLAttributeValueMID(&doc_, events_.slots[s.type]);
        EXPECT_EQ(mid_text(value), s.url) << NavEventTypeName(s.type);
        if (value) NqMidUnref(value);
    }
    // The navigation table numbers a binding by the event it answers: the engine's keys 177,
    // 178 and 179 run bindings 28 (onenterbackward), 29 (onenterforward) and 30 (ontimer).
    uint32_t table[kNavBindingWords];
    NavBuildBindings(nullptr, &doc_, find("card"), 0, table);
    static const struct {
        uint32_t key;
        int32_t type;
        const char* url;
    } kKeys[] = {{177, kNavEvEnterBackward, "#b"},
                 {178, kNavEvEnterForward, "#f"},
                 {179, kNavEvTimer, "#t"}};
    for (const auto& k : kKeys) {
        int32_t number = int32_t(k.key - 177 + 28);
        EXPECT_EQ(NavBindingEventType(number), k.type) << k.key;
        ASSERT_NE(table[number], 0u) << k.key;
        NqMID* value = WBXMLAttributeValueMID(&doc_, table[number]);
        EXPECT_EQ(mid_text(value), k.url) << k.key;
        if (value) NqMidUnref(value);
    }
    ASSERT_NE(table[kNavEvShow], 0u) << "onshow is binding 34, the display's event action";
    EXPECT_EQ(table[kNavEvShow], events_.slots[kNavEvShow]);
}

TEST_F(CardEvents, OneventsTakeSlotsNoopsAreDroppedAndTheRefreshMetaStandsForTheTimer) {
    open("<head><meta http-equiv=\"Refresh\" content=\"5\"/></head>"
         "<template><do type=\"options\" name=\"n\"><noop/></do>"
         "<onevent type=\"onenterbackward\"><noop/></onevent></template>"
         "<card id=\"c\"><onevent type=\"ONTIMER\"><go href=\"#t\"/></onevent>"
         "<do type=\"prev\" name=\"p\"><prev/></do><p>x</p></card>");
    WBXMLDesc timer = build();
    EXPECT_EQ(timer, find("meta"));
    EXPECT_EQ(events_.slots[kNavEvTimer], find("onevent", 1));
    EXPECT_EQ(events_.values[kNavEvTimer + 22], find("onevent", 1));
    EXPECT_EQ(events_.slots[kNavEvPrev], find("do", 1));
    EXPECT_EQ(events_.slots[kNavEvEnterBackward], 0u) << "a noop binding runs nothing";
    EXPECT_EQ(soft_keys(), "") << "neither the noop do nor the prev slot is a candidate";
}

TEST_F(CardEvents, ACardWithMoreBindingsThanTheTableHoldsKeepsTheFirst) {
    open("<card id=\"c\">" + dos(1, 60, "options") + "<p>x</p></card>");
    new_asserts();
    build();
    EXPECT_EQ(events_.softKeys, kNavSoftKeyRoom);
    EXPECT_EQ(soft_keys().substr(0, 6), "k1 k2 ");
    EXPECT_EQ(events_.dropped, 60 - kNavSoftKeyRoom);
    EXPECT_GT(new_asserts(), 0u) << "the overflow is reported";
}

TEST_F(CardEvents, AccessDomainsMatchOnLabelsAndPathsOnSegments) {
    static const struct {
        const char *domain, *host;
        bool match;
    } kDomains[] = {
        {"example.com", "example.com", true},      {"example.com", "www.example.com", true},
        {"Example.COM", "WWW.example.com", true},  {"example.com", "badexample.com", false},
        {"www.example.com", "example.com", false}, {"ample.com", "example.com", false}};
    for (const auto& d : kDomains)
        EXPECT_EQ(NavAccessDomainMatches(d.domain, int32_t(strlen(d.domain)), d.host,
                                         int32_t(strlen(d.host))),
                  d.match)
            << d.domain << " / " << d.host;
    static const struct {
        const char *path, *referrer;
        bool match;
    } kPaths[] = {{"/", "/anything", true},      {"/shop", "/shop", true},
                  {"/shop", "/shop/cart", true}, {"/shop/", "/shop/cart", true},
                  {"/shop", "/shopping", false}, {"/shop/cart", "/shop", false}};
    for (const auto& p : kPaths)
        EXPECT_EQ(NavAccessPathMatches(p.path, int32_t(strlen(p.path)), p.referrer,
                                       int32_t(strlen(p.referrer))),
                  p.match)
            << p.path << " / " << p.referrer;
}

TEST_F(CardEvents, TheDecksAccessElementChecksTheReferrer) {
    open("<head><access domain=\"example.com\" path=\"/shop\"/></head><card "
         "id=\"c\"><p>x</p></card>");
    const char* deck = "http://deck.example.com/shop/d.wml";
    EXPECT_TRUE(NavAccessAllowedUrl(&doc_, deck, "http://www.example.com/shop/x.wml"));
    EXPECT_FALSE(NavAccessAllowedUrl(&doc_, deck, "http://www.badexample.com/shop/x.wml"));
    EXPECT_FALSE(NavAccessAllowedUrl(&doc_, deck, "http://www.example.com/shopping/x.wml"));
    EXPECT_TRUE(NavAccessAllowedUrl(&doc_, deck, "internal:home"));
    open("<head><access/></head><card id=\"c\"><p>x</p></card>");
    EXPECT_TRUE(NavAccessAllowedUrl(&doc_, deck, "http://deck.example.com/a"));
    EXPECT_FALSE(NavAccessAllowedUrl(&doc_, deck, "http://other.example.com/a"))
        << "the default domain is the deck's host";
    open("<card id=\"c\"><p>x</p></card>");
    EXPECT_TRUE(NavAccessAllowedUrl(&doc_, deck, "http://anywhere.test/")) << "no access control";
}

} // namespace

namespace {

TEST_F(CardEvents, BookmarkPageInfoFollowsTheMarkableAndBookmarkMetas) {
    NqMID* base = text_mid("http://site.test/dir/page.wml");
    static const struct {
        const char* head;
        const char* card;
        int32_t markable;
        const char* bookmark; // null: none
    } kCases[] = {
        {"", "c", 1, nullptr},
        {"<meta name=\"vnd.vd.markable\" content=\"false\"/>", "c", 0, nullptr},
        {"<meta name=\"vnd.vd.markable\" content=\"c!false\"/>", "c", 0, nullptr},
        {"<meta name=\"vnd.vd.markable\" content=\"other!false\"/>", "c", 1, nullptr},
        {"<meta name=\"vnd.vd.bookmark\" content=\"start.wml\"/>", "c", 1,
         "http://site.test/dir/start.wml"},
        {"<meta name=\"vnd.vd.markable\" content=\"false\"/><meta name=\"vnd.vd.bookmark\" "
         "content=\"x\"/>",
         "c", 0, nullptr},
    };
    for (const auto& k : kCases) {
        open(std::string("<head>") + k.head + "</head><card id=\"c\"><p>x</p></card>");
        NqMID* url = nullptr;
        EXPECT_EQ(NavMarkableDoc(&doc_, k.card, base, &url), k.markable) << k.head;
        EXPECT_EQ(url ? mid_text(url) : std::string("<none>"), k.bookmark ? k.bookmark : "<none>")
            << k.head;
        if (url) GlueMemRelease(url);
    }
    GlueMemRelease(base);
}

} // namespace
