// The deck readers over decks of the engine's markup compiler: setvar names and values, meta
// forms, space attributes, post data, and the gate of the store actions.
#include <string>
#include <vector>

#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

class Deck : public EngineSuite {
  protected:
    void SetUp() override {
        EngineSuite::SetUp();
        NqConfigAdminStart();
    }
    void TearDown() override {
        if (compiled_) NqMidUnref(compiled_);
        NqConfigAdminStop();
        EngineSuite::TearDown();
    }
    // The deck compiled and opened.
    void open(const std::string& wml) {
        if (compiled_) NqMidUnref(compiled_);
        std::string text = "<?xml version=\"1.0\"?>\n<wml>" + wml + "</wml>";
        compiled_ = NqMidNew(int32_t(text.size()));
        memcpy(NqMidGetPtr(compiled_), text.data(), text.size());
        ASSERT_EQ(CompileMarkup(0, compiled_), 0) << wml;
        ASSERT_TRUE(WmlDocOpen(&doc_, static_cast<const uint8_t*>(NqMidGetPtr(compiled_)),
                               NqMidGetSize(compiled_)));
    }
    void open_bytes(const std::string& bytes) {
        if (compiled_) NqMidUnref(compiled_);
        compiled_ = NqMidNew(int32_t(bytes.size()));
        memcpy(NqMidGetPtr(compiled_), bytes.data(), bytes.size());
        ASSERT_TRUE(WmlDocOpen(&doc_, static_cast<const uint8_t*>(NqMidGetPtr(compiled_)),
                               NqMidGetSize(compiled_)));
    }
    // The nth element of that name in document order.
    WBXMLDesc find(const char* name, int n = 0) {
        WBXMLDesc root = WBXMLGetRoot(&doc_);
        uint32_t last = 0;
        for (WBXMLDesc d = root; d && WBXMLDescOffset(d) < doc_.length; d = WBXMLNextNode(&doc_, d)) {
            if (d != root && WBXMLDescOffset(d) <= last) break;
            last = WBXMLDescOffset(d);
            if (WBXMLDescKind(d) != kWBXMLElement || !WBXMLDescIsNode(d)) continue;
            const char* t = WBXMLTagName(&doc_, d);
            if (t && !strncmp(t, "p:", 2)) t += 2;
            if (t && !strcmp(t, name) && n-- == 0) return d;
        }
        return 0;
    }
    static std::string vars_text(NqMID* vars) {
        std::string s;
        for (const char* e = VarsFirst(vars); e; e = VarsNext(vars, e))
            s += std::string(s.empty() ? "" : " ") + e + "=" + VarsValueOf(e);
        return s;
    }
    static std::string body_text(NqMID* body) {
        if (!body) return "";
        const char* p = static_cast<const char*>(NqMidLock(body));
        std::string s(p, size_t(NqMidGetSize(body)));
        NqMidUnlock(body);
        return s;
    }
    static std::string setting(const char* key) {
        char buf[64];
        int32_t n = sizeof buf;
        if (!NqConfigGetStringBuf(key, buf, &n)) return "<unset>";
        return buf;
    }
    NqMID* compiled_ = nullptr;
    WBXMLDoc doc_{};
};

TEST_F(Deck, SetvarNamesLettersDigitsUnderscoreNotLeadingDigit) {
    open("<card id=\"a\"><p><anchor>x<go href=\"b\">"
         "<setvar name=\"ok\" value=\"1\"/><setvar name=\"_a1\" value=\"2\"/>"
         "<setvar name=\"1a\" value=\"3\"/><setvar name=\"a-b\" value=\"4\"/>"
         "<setvar name=\"A_9\" value=\"\"/></go></anchor></p></card>");
    int32_t refused = -1;
    NqMID* vars = BrowserGetSetVars(&doc_, find("go"), &refused);
    EXPECT_EQ(vars_text(vars), "ok=1 _a1=2 A_9=");
    EXPECT_EQ(refused, 0);
    if (vars) GlueMemRelease(vars);
    EXPECT_TRUE(BrowserVarNameValid("_", 1));
    EXPECT_FALSE(BrowserVarNameValid("", 0));
    EXPECT_FALSE(BrowserVarNameValid("a b", 3));
}

// Compiled decks from elsewhere may hold any byte in a string (the engine's compiler folds
// control characters to blanks): a deck written token by token.
std::string str_i(const std::string& text) {
    return std::string("\x03", 1) + text + std::string("\0", 1);
}

std::string attr(char token, const std::string& value) {
    return std::string(1, token) + str_i(value);
}

std::string empty_element(char tag, const std::string& attrs) {
    return std::string(1, char(tag | 0x80)) + attrs + "\x01";
}

std::string go(const std::string& children) {
    return std::string("\xEB", 1) + attr('\x4A', "b") + "\x01" + children + "\x01";
}

TEST_F(Deck, ControlBytesInSetvarOrPostfieldAreRefused) {
    const char kSetvar = 0x3E, kPostfield = 0x21, kName = 0x21, kValue = 0x4D;
    std::string deck = std::string("\x03\x0A\x6A\x00\x7F\x67\x60", 7) +
        go(empty_element(kSetvar, attr(kName, "good") + attr(kValue, "a\tb")) +
           empty_element(kSetvar, attr(kName, "bad") + attr(kValue, std::string("a\x01" "b"))) +
           empty_element(kSetvar, attr(kName, std::string("n\x1b")) + attr(kValue, "1"))) +
        go(empty_element(kPostfield, attr(kName, "f") + attr(kValue, std::string("x\x1b" "y")))) +
        go(empty_element(kPostfield, attr(kName, "f") + attr(kValue, "1\r\n2")) +
           empty_element(kPostfield, attr(kName, "g") + attr(kValue, "a b&c=d"))) +
        std::string("\x01\x01\x01", 3);
    open_bytes(deck);
    int32_t refused = 0;
    NqMID* vars = BrowserGetSetVars(&doc_, find("go"), &refused);
    EXPECT_EQ(vars_text(vars), "good=a\tb");
    EXPECT_EQ(refused, 1);
    if (vars) GlueMemRelease(vars);
    PostData post;
    EXPECT_EQ(BrowserBuildPostData(&doc_, find("go", 1), nullptr, 0, kPostProxyHttp, &post), kNavBodyTooLarge);
    EXPECT_EQ(post.body, nullptr);
    EXPECT_EQ(BrowserBuildPostData(&doc_, find("go", 1), nullptr, 1, kPostProxyHttp, &post), kNavBodyTooLarge);
    ASSERT_EQ(BrowserBuildPostData(&doc_, find("go", 2), nullptr, 0, kPostProxyHttp, &post), 0);
    EXPECT_EQ(body_text(post.body), "f=1%0D%0A2&g=a+b%26c%3Dd");
    EXPECT_STREQ(post.type, "application/x-www-form-urlencoded");
    GlueMemRelease(post.body);
    // A form variable with a control byte fails the post as well.
    NqMID* form = VarsSetValueStr(nullptr, "v", "a\x07");
    EXPECT_EQ(BrowserBuildPostData(&doc_, find("go", 2), form, 0, kPostProxyHttp, &post), kNavBodyTooLarge);
    GlueMemRelease(form);
}

TEST_F(Deck, MultipartTypeByProxyAndAtMost128Fields) {
    std::string fields;
    for (int i = 0; i < kPostFieldMax; i++)
        fields += "<postfield name=\"f" + std::to_string(i) + "\" value=\"v\"/>";
    open("<card id=\"a\"><p><anchor>x<go href=\"b\" method=\"post\">"
         "<postfield name=\"n\" value=\"1 2\"/></go></anchor>"
         "<anchor>y<go href=\"c\" method=\"post\">" + fields + "</go></anchor></p></card>");
    PostData post;
    ASSERT_EQ(BrowserBuildPostData(&doc_, find("go"), nullptr, 1, kPostProxyWsp, &post), 0);
    EXPECT_STREQ(post.type, "application/vnd.wap.multipart.form-data");
    EXPECT_EQ(body_text(post.body), "----VU.Vovazav.Boundary\r\nContent-Disposition: form-data; "
                                    "name=\"n\"\r\nContent-Type: text/plain\r\n\r\n1 2\r\n"
                                    "----VU.Vovazav.Boundary--\r\n");
    GlueMemRelease(post.body);
    ASSERT_EQ(BrowserBuildPostData(&doc_, find("go"), nullptr, 1, kPostProxyHttp, &post), 0);
    EXPECT_STREQ(post.type, "multipart/form-data");
    GlueMemRelease(post.body);
    // 128 fields fit; one more from the form does not.
    ASSERT_EQ(BrowserBuildPostData(&doc_, find("go", 1), nullptr, 1, kPostProxyHttp, &post), 0);
    GlueMemRelease(post.body);
    NqMID* form = VarsSetValueStr(nullptr, "extra", "1");
    EXPECT_EQ(BrowserBuildPostData(&doc_, find("go", 1), form, 1, kPostProxyHttp, &post), kNavBodyTooLarge);
    // URL-encoded has no such bound.
    ASSERT_EQ(BrowserBuildPostData(&doc_, find("go", 1), form, 0, kPostProxyHttp, &post), 0);
    EXPECT_NE(body_text(post.body).find("&f127=v&extra=1"), std::string::npos);
    GlueMemRelease(post.body);
    GlueMemRelease(form);
}

TEST_F(Deck, MetaBangForms) {
    open("<head><meta name=\"m\" content=\"plain\"/><meta name=\"m\" content=\"X!forx\"/>"
         "<meta name=\"m\" content=\"!bare\"/><meta name=\"n\" content=\"one\"/>"
         "<meta name=\"n\" content=\"two\"/><meta name=\"b\" content=\"true\"/></head>"
         "<card id=\"a\"><p>x</p></card>");
    const struct {
        const char* name;
        const char* match;
        int32_t bare;
        const char* value;
    } rows[] = {
        {"m", nullptr, 0, "plain"}, {"m", "X", 0, "forx"}, {"m", "Y", 0, "plain"},
        {"m", nullptr, 1, "bare"},  {"m", "X", 1, "forx"}, {"n", nullptr, 0, "two"},
        {"none", nullptr, 1, nullptr},
    };
    for (const auto& r : rows) {
        NqMID* v = BrowserGetMeta(&doc_, r.name, r.match, r.bare);
        EXPECT_EQ(v ? mid_text(v) : std::string("<none>"), r.value ? r.value : "<none>")
            << r.name << " " << (r.match ? r.match : "-") << " " << r.bare;
        if (v) GlueMemRelease(v);
    }
    EXPECT_EQ(BrowserGetMetaBool(&doc_, "b", nullptr, 0, 0), 1);
    EXPECT_EQ(BrowserGetMetaBool(&doc_, "m", nullptr, 0, 7), 7);
}

TEST(DeckSpace, PercentOfWidthAtMostHundredAndBoundedByWidth) {
    const struct {
        const char* h;
        const char* v;
        int32_t width, height, hspace, vspace;
    } rows[] = {
        {"50%", "10%", 120, 200, 60, 20}, {"150%", "100%", 120, 100, 0, 100},
        {"7", "8", 120, 100, 7, 8},       {"121", "200", 120, 300, 0, 0},
        {"-3", "x", 120, 100, 0, 0},      {nullptr, "5", 120, 100, 0, 5},
        {"99999999999999", "1", 10, 10, 0, 1},
    };
    for (const auto& r : rows) {
        int32_t h = -1, v = -1;
        BrowserSpaceValues(r.h, r.v, r.width, r.height, &h, &v);
        EXPECT_EQ(h, r.hspace) << (r.h ? r.h : "-");
        EXPECT_EQ(v, r.vspace) << r.v;
    }
}

TEST_F(Deck, StoreActionsOnlyFromBuiltInPagesAndOnlyTmpOrUiKeys) {
    open("<card id=\"a\"><onevent type=\"onenterforward\">"
         "<wax:store name=\"ui:RepostPrompt\" value=\"OFF\"/><store name=\"tmp:x\" value=\"1\"/>"
         "</onevent><onevent type=\"ontimer\"><store name=\"tmp:y\" value=\"2\"/>"
         "<wax:store name=\"auth:h\" value=\"stolen\"/></onevent>"
         "<onevent type=\"onenterbackward\"><clear name=\"tmp:x\"/></onevent><p>x</p></card>");
    ASSERT_TRUE(NqConfigSetString("auth:h", "kept"));
    // A fetched page runs none of them.
    for (const char* url : {"http://h/deck.wml", "https://h/deck.wml", "snap:1?x"})
        EXPECT_EQ(BrowserRunStoreActions(url, &doc_, find("onevent")), -1) << url;
    EXPECT_EQ(setting("ui:RepostPrompt"), "<unset>");
    EXPECT_EQ(setting("tmp:x"), "<unset>");
    // A built-in page sets its own namespaces.
    EXPECT_EQ(BrowserRunStoreActions("internal:set-repost", &doc_, find("onevent")), 1);
    EXPECT_EQ(setting("ui:RepostPrompt"), "OFF");
    EXPECT_EQ(setting("tmp:x"), "1");
    // One refused key writes nothing of the element.
    EXPECT_EQ(BrowserRunStoreActions("internal:set-repost", &doc_, find("onevent", 1)), -1);
    EXPECT_EQ(setting("tmp:y"), "<unset>");
    EXPECT_EQ(setting("auth:h"), "kept");
    EXPECT_EQ(BrowserRunStoreActions("file:/deck.wml", &doc_, find("onevent", 2)), 1);
    EXPECT_EQ(setting("tmp:x"), "<unset>");
    const struct {
        const char* key;
        bool allowed;
    } keys[] = {{"tmp:a", true}, {"ui:b", true}, {"tmp:", false}, {"auth:x", false},
                {"cookie:x", false}, {"browser:http.referer", false}, {"prov:proxy", false},
                {"TMP:a", false}, {"uix:a", false}};
    for (const auto& k : keys)
        EXPECT_EQ(BrowserStoreKeyAllowed(k.key), k.allowed) << k.key;
}

// The built-in decks compiled at build time: every one opens as a deck with its first card, the
// engine pages find theirs, the repost page's store actions run only as the built-in page.
// The language's table: the first locale name equal to the language up to its end, a blank or
// ';' (the name may go on with '-' there), else the first table; the texts of the chosen table
// answer before the decks, and a deck number still finds its deck behind them.
TEST_F(Deck, TheResourceTableFollowsTheLanguageAndChainsToTheDecks) {
    const char* const names[] = {"de-de", "en",    "en-gb", "es-es", "fr-fr",
                                 "it-it", "zh-cn", "zh-hk", "zh-tw"};
    const struct {
        const char* language;
        int32_t table;
    } cases[] = {{"en", 1},         {"EN-GB", 2},      {"en-gb; q=0.8", 2}, {"en;q=1", 1},
                 {"zh-TW", 8},      {"zh", 6},         {"fr", 4},           {"en-US", 0},
                 {"xx", 0},         {"", 0},           {"e", 0},            {"de-de-x", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(BrowserChooseResourceTable(c.language, names, 9), c.table) << c.language;
    EXPECT_EQ(BrowserResourceLocaleMatches("en-gb", "en"), 1);
    EXPECT_EQ(BrowserResourceLocaleMatches("en", "en-gb"), 0);
    EXPECT_EQ(BrowserResourceLocaleMatches("eng", "en"), 0);

    NavResetResourceSet();
    EXPECT_STREQ(BrowserResourceTableName(), "");
    int32_t size = 0;
    const uint8_t* text = BrowserFindResource(26624, &size); // a text, beside the repost deck
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), size_t(size)),
              std::string("Page expired. Resend data?", 27));
    EXPECT_STREQ(BrowserResourceTableName(), "en"); // the only table this build carries
    const uint8_t* deck = BrowserFindResource(26625, &size);
    ASSERT_NE(deck, nullptr);
    EXPECT_GT(size, 0);
    EXPECT_EQ(BrowserFindResource(500, &size), nullptr) << "an icon is no language text";
    EXPECT_EQ(size, 0);
    BrowserResetResources();
    EXPECT_STREQ(BrowserResourceTableName(), "");
    NavSelectResources(); // the language changed: chosen again at once
    EXPECT_STREQ(BrowserResourceTableName(), "en");
}

TEST_F(Deck, BuiltInDecksOpenAndTheRepostPageStoresOnlyAsItself) {
    const struct {
        int32_t id;
        const char* card;
    } decks[] = {{20482, "apperr"}, {20483, "std"},       {20499, "alert"},  {20500, "prompt"},
                 {20501, "confirm"}, {20519, "loop"},     {20541, "expired"}, {20575, "object"},
                 {20591, "nodisplay"}, {20626, "image"}, {23174, "std"}, {26625, "repost"}};
    for (const auto& d : decks) {
        int32_t size = 0;
        const uint8_t* data = BrowserFindResource(d.id, &size);
        ASSERT_NE(data, nullptr) << d.id;
        open_bytes(std::string(reinterpret_cast<const char*>(data), size_t(size)));
        NqMID* id = WBXMLGetAttributeValueMID(&doc_, find("card"), "id");
        EXPECT_EQ(id ? mid_text(id) : "<none>", d.card) << d.id;
        if (id) GlueMemRelease(id);
    }
    for (int32_t missing : {0, 20484, 26623, 30000, -1}) {
        int32_t size = 7;
        EXPECT_EQ(BrowserFindResource(missing, &size), nullptr) << missing;
        EXPECT_EQ(size, 0);
    }
    const struct {
        const char* url;
        int32_t id;
    } pages[] = {{"internal:error-noresp#std", 20483}, {"internal:syserr-text", 20483},
                 {"internal:loop", 20519}, {"internal:loopy", 0}, {"internal:set-repost", 26625},
                 {"INTERNAL:LOOP", 0}, {"http://h/internal:loop", 0}};
    for (const auto& p : pages)
        EXPECT_EQ(BrowserInternalDeckId(p.url), p.id) << p.url;
    int32_t size = 0;
    const uint8_t* data = BrowserFindResource(20591, &size);
    open_bytes(std::string(reinterpret_cast<const char*>(data), size_t(size)));
    EXPECT_EQ(BrowserGetMetaBool(&doc_, "vnd.vd.nodisplay", nullptr, 0, 0), 1);
    data = BrowserFindResource(26625, &size);
    open_bytes(std::string(reinterpret_cast<const char*>(data), size_t(size)));
    WBXMLDesc off = find("onevent", 2); // the "off" card's entry
    EXPECT_EQ(BrowserRunStoreActions("http://h/repost.wml", &doc_, off), -1);
    EXPECT_EQ(setting("ui:RepostPrompt"), "<unset>");
    EXPECT_EQ(BrowserRunStoreActions("internal:set-repost", &doc_, off), 1);
    EXPECT_EQ(setting("ui:RepostPrompt"), "OFF");
}

// What the navigation layer reads of a page's head: a property per card ("CARD!VALUE" for that
// card, "!VALUE" for the first card only, a bare value for all), the application entry, and the
// card's title cut by characters, never inside one.
TEST_F(Deck, PagePropertiesPerCardEntryAndTitle) {
    open("<head><meta name=\"vnd.vd.nodisplay\" content=\"two!true\"/>"
         "<meta name=\"vnd.vd.hdml\" content=\"!true\"/>"
         "<meta name=\"vnd.vd.markable\" content=\"false\"/>"
         "<meta name=\"app-entry-x\" content=\"http://h/app\"/></head>"
         "<card id=\"one\" title=\"A\xc3\xa9line\nbreak and more\"><p>x</p></card>"
         "<card id=\"two\" title=\"\"><p>y</p></card>");
    const struct {
        const char* property;
        const char* card;
        int32_t first;
        int32_t fallback;
        int32_t answer;
    } rows[] = {
        {"vnd.vd.nodisplay", "two", 0, 7, 1},   {"vnd.vd.nodisplay", "one", 1, 7, 7},
        {"vnd.vd.nodisplay", nullptr, 0, 7, 7}, {"vnd.vd.hdml", "one", 1, 7, 1},
        {"vnd.vd.hdml", "two", 0, 7, 7},        {"vnd.vd.markable", "two", 0, 7, 0},
        {"vnd.vd.none", "one", 1, 7, 7},
    };
    for (const auto& r : rows) {
        NqMID* fragment = r.card ? text_mid(r.card) : nullptr;
        EXPECT_EQ(NavPageProperty(&doc_, r.property, fragment, r.first, r.fallback), r.answer)
            << r.property << " " << (r.card ? r.card : "-");
        if (fragment) GlueMemRelease(fragment);
    }
    NqMID* entry = NavAppEntry(&doc_);
    EXPECT_EQ(mid_text(entry), "http://h/app");
    if (entry) GlueMemRelease(entry);
    const struct {
        int32_t room;
        const char* title;
    } titles[] = {{30, "A\xc3\xa9line break and more"}, {2, "A\xc3\xa9"}, {1, "A"}};
    for (const auto& t : titles) {
        NqMID* title = NavCardTitle(&doc_, find("card"), t.room);
        EXPECT_EQ(mid_text(title), t.title) << t.room;
        if (title) GlueMemRelease(title);
    }
    EXPECT_EQ(NavCardTitle(&doc_, find("card", 1), 30), nullptr);
}

} // namespace

namespace {

std::string handle_text(NqMID* m) {
    if (!m) return "<none>";
    std::string s(static_cast<const char*>(NqMidGetPtr(m)));
    GlueMemRelease(m);
    return s;
}

// Source URLs of pictures and objects: relative values against the base (an object's codebase
// first), absolute ones kept; a localsrc naming a built-in icon gives none, another leaves src.
TEST_F(Deck, SourceUrlsResolvedAgainstTheBase) {
    const std::string longCodebase(1100, 'c');
    const struct {
        const char* element;
        const char* url;
    } rows[] = {
        {"<img src=\"a.png\" alt=\"x\"/>", "http://h/d/a.png"},
        {"<img src=\"../up.png\" alt=\"x\"/>", "http://h/up.png"},
        {"<img src=\"/b.png\" alt=\"x\"/>", "http://h/b.png"},
        {"<img src=\"http://o.example/c.png\" alt=\"x\"/>", "http://o.example/c.png"},
        {"<img src=\"\" alt=\"x\"/>", nullptr},
        {"<img localsrc=\"check\" src=\"a.png\" alt=\"x\"/>", nullptr},
        {"<img localsrc=\"pict:///core/arrow/down\" src=\"a.png\" alt=\"x\"/>", nullptr},
        {"<img localsrc=\"nosuchicon\" src=\"a.png\" alt=\"x\"/>", "http://h/d/a.png"},
        {"<img localsrc=\"nosuchicon\" alt=\"x\"/>", nullptr},
        {"<object data=\"o.bin\"/>", "http://h/d/o.bin"},
        {"<object codebase=\"objs/\" data=\"o.bin\"/>", "http://h/d/objs/o.bin"},
        {"<object codebase=\"http://c.example/k/\" data=\"o.bin\"/>", "http://c.example/k/o.bin"},
        {"<object src=\"s.png\" data=\"o.bin\"/>", "http://h/d/s.png"},
        {"<object/>", nullptr},
    };
    for (const auto& r : rows) {
        open(std::string("<card id=\"a\"><p>") + r.element + "</p></card>");
        const char* tag = r.element[1] == 'i' ? "img" : "object";
        WBXMLDesc e = find(tag);
        ASSERT_NE(e, 0) << r.element;
        EXPECT_EQ(handle_text(BrowserGetSourceUrl(&doc_, "http://h/d/page.wml", e)),
                  r.url ? r.url : "<none>")
            << r.element;
    }
    // A codebase of 1023 characters or more is not read: the page base stays.
    open("<card id=\"a\"><p><object codebase=\"" + longCodebase +
         "/\" data=\"o.bin\"/></p></card>");
    EXPECT_EQ(handle_text(BrowserGetSourceUrl(&doc_, "http://h/d/page.wml", find("object"))),
              "http://h/d/o.bin");
    // Without a base a relative value is kept as it stands; src only for BrowserGetSrcUrl.
    open("<card id=\"a\"><p><img src=\"a.png\" alt=\"x\"/><object data=\"o.bin\"/></p></card>");
    EXPECT_EQ(handle_text(BrowserGetSourceUrl(&doc_, nullptr, find("img"))), "a.png");
    EXPECT_EQ(handle_text(BrowserGetSrcUrl(&doc_, "http://h/d/", find("object"))), "<none>");
    EXPECT_EQ(handle_text(BrowserGetSrcUrl(&doc_, "http://h/d/", find("img"))), "http://h/d/a.png");
}

// The alternative text: a non-empty alt, else the element's first text that is not blank; an
// object's label is that text alone.
TEST_F(Deck, AltTextFallsBackToTheContentAndObjectLabels) {
    const struct {
        const char* element;
        const char* alt;
        const char* label;
    } rows[] = {
        {"<img src=\"a.png\" alt=\"Logo\"/>", "Logo", "<none>"},
        {"<img src=\"a.png\" alt=\"\"/>", "<none>", "<none>"},
        {"<object data=\"o.bin\">  Clip  </object>", "Clip", "Clip"},
        {"<object data=\"o.bin\" alt=\"Movie\">Clip</object>", "Movie", "Clip"},
        {"<object data=\"o.bin\" alt=\"\">   </object>", "<none>", "<none>"},
        {"<object data=\"o.bin\" alt=\"Movie\"/>", "Movie", "<none>"},
    };
    for (const auto& r : rows) {
        open(std::string("<card id=\"a\"><p>") + r.element + "</p></card>");
        WBXMLDesc e = find(r.element[1] == 'i' ? "img" : "object");
        ASSERT_NE(e, 0) << r.element;
        EXPECT_EQ(handle_text(BrowserGetAltText(&doc_, e)), r.alt) << r.element;
        EXPECT_EQ(handle_text(BrowserGetObjectLabel(&doc_, e)), r.label) << r.element;
    }
    EXPECT_EQ(BrowserGetAltText(nullptr, 0), nullptr);
}

// Titles: the element's title, else the head's title, else the first text outside paragraphs
// (entering elements, skipping select, input and br); the handle of a length the title bar takes.
TEST_F(Deck, TitlesFromTheAttributeTheHeadOrTheText) {
    open("<card id=\"a\" title=\"Hello\"><p>x</p></card><card id=\"b\"><p>in a paragraph</p></card>"
         "<card id=\"c\"><p>x</p><do type=\"accept\"><go href=\"#a\"/></do></card>");
    char buf[64];
    EXPECT_EQ(BrowserGetTitle(&doc_, find("card"), buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "Hello");
    EXPECT_EQ(BrowserGetTitle(&doc_, find("card"), nullptr, 0), 6); // measured only
    EXPECT_EQ(BrowserGetTitle(&doc_, find("card"), buf, 3), 6);     // cut to the buffer
    EXPECT_STREQ(buf, "He");
    EXPECT_EQ(BrowserGetTitle(&doc_, find("card", 1), buf, sizeof buf), 0); // text only in a p
    // An anchor's text, entering its children but not a br or an input.
    open("<card id=\"a\"><p><anchor><br/><b>Next page</b> now<go href=\"#a\"/></anchor>"
         "<a href=\"#a\"><img src=\"i.png\" alt=\"i\"/>\n Two\nlines</a></p></card>");
    EXPECT_EQ(BrowserGetTitle(&doc_, find("anchor"), buf, sizeof buf), 10);
    EXPECT_STREQ(buf, "Next page");
    NqMID* t = BrowserTitleHandle(&doc_, find("a"), 6);
    ASSERT_NE(t, nullptr);
    // The compiler keeps one blank for each run of white space; six characters are kept.
    EXPECT_EQ(std::string(static_cast<const char*>(NqMidGetPtr(t))), " Two l");
    EXPECT_EQ(GlueGetMIDSize(t), 7); // shrunk to the cleaned title
    GlueMemRelease(t);
    // A title of 256 bytes with its NUL is taken, one more byte is not; an empty one gives none.
    for (size_t n : {255u, 256u}) {
        open("<card id=\"a\" title=\"" + std::string(n, 'x') + "\"><p>x</p></card>");
        NqMID* h = BrowserTitleHandle(&doc_, find("card"), 1000);
        EXPECT_EQ(h != nullptr, n == 255u) << n;
        if (h) GlueMemRelease(h);
    }
    open("<card id=\"a\" title=\"\"><p>x</p></card>");
    EXPECT_EQ(BrowserTitleHandle(&doc_, find("card"), 10), nullptr);
}

// The head's title of a page comes before the element's text.
TEST_F(Deck, PageTitleFromTheHead) {
    const std::string page =
        "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
        "<head><title>Page title</title></head><body><div>Body text</div></body></html>";
    NqMID* m = NqMidNew(int32_t(page.size()));
    memcpy(NqMidGetPtr(m), page.data(), page.size());
    ASSERT_EQ(CompileMarkup(0, m), 0);
    open_bytes(std::string(static_cast<const char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m))));
    NqMidUnref(m);
    char buf[64];
    EXPECT_EQ(BrowserGetTitle(&doc_, find("div"), buf, sizeof buf), 11);
    EXPECT_STREQ(buf, "Page title");
}

// Cleaning: line breaks become blanks; the length of the first characters, UTF-8 aware.
TEST(DeckTitle, CleanTextCountsCharactersNotBytes) {
    const struct {
        const char* in;
        int32_t maxChars;
        const char* out;
        int32_t length;
    } rows[] = {
        {"a\nb\rc", 10, "a b c", 5},
        {"h\xC3\xA9llo", 2, "h\xC3\xA9llo", 3},
        {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC\xE2\x82\xAC", 3},
        {"ab\xC3", 5, "ab\xC3", 2}, // a cut sequence ends the text
        {"", 3, "", 0},
    };
    for (const auto& r : rows) {
        std::string text = r.in;
        EXPECT_EQ(BrowserCleanText(text.data(), r.maxChars), r.length) << r.in;
        EXPECT_EQ(text, r.out) << r.in;
    }
}

} // namespace
