// Folder entries and their answers, folder documents read into rows (with the rows' events) and
// bad documents, folder events, plug-in events and views, and the content service's "resource:"
// and "app:" answers and markup content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/framework/content/nq_folder.h"
#include "browser/framework/content/nq_plugin_event.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/toolkit/NqBrowserInvocationService.h"
#include "tests/browser/content/content_fixture.h"

namespace {

using Strings = std::vector<std::string>;
using Folders = ContentSuite;

std::string text_of(NqMID* mid) {
    std::string s(static_cast<const char*>(NqMidLock(mid)), size_t(NqMidGetSize(mid)));
    NqMidUnlock(mid);
    return s;
}

std::string str(NqFolderEntry& e, int32_t n, bool* answer = nullptr) {
    NqString out;
    bool a = e.getString(&out, n);
    if (answer) *answer = a;
    return out.text();
}

TEST_F(Folders, EntryStringsFollowTheFlagAndTheAlias) {
    const struct {
        uint8_t flags;
        int32_t alias;
        const char* alt;
        const char* want1; // string 1
        bool answer1;
    } cases[] = {
        {0, 0, "other", "Camera", true},           // the alias of string 0: the name
        {NqFolderEntry::kFlag0, 0, "other", "other", true}, // the flag chooses the other name
        {NqFolderEntry::kFlag0, 0, "", "", false},  // empty: false
        {0, -1, "other", "", false},                // no alias
        {0, 4, "", "app:camera", true},             // the alias of the URL
        {0, 1, "", "", false},                      // its own number: no endless alias
    };
    for (const auto& c : cases) {
        NqFolderEntry e;
        e.setString(0, "Camera");
        e.setString(4, "app:camera");
        e.fAltName.set(c.alt);
        e.fFlags = c.flags;
        e.fStringAlias = c.alias;
        bool answer = !c.answer1;
        EXPECT_EQ(str(e, 1, &answer), c.want1) << int(c.flags) << " " << c.alias;
        EXPECT_EQ(answer, c.answer1);
        EXPECT_EQ(str(e, 0), "Camera");
        EXPECT_EQ(str(e, 4), "app:camera");
        NqString two;
        EXPECT_FALSE(e.getString(&two, 2)) << "string 2 is not kept";
    }
    NqFolderEntry e;
    NqString out;
    EXPECT_FALSE(e.getString(&out, 3));
    EXPECT_FALSE(e.getString(&out, 0)) << "an empty name";
}

TEST_F(Folders, EntryIntegersAndFlags) {
    NqFolderEntry e;
    e.setInteger(0, 5);
    EXPECT_EQ(e.getInteger(0), 1) << "setInteger(0, 5) sets the flag";
    e.setInteger(2, -77);
    e.setInteger(7, 1);
    e.fByte = 200;
    e.setFlags(NqFolderEntry::kFlag1 | NqFolderEntry::kFlag6, true);
    const int32_t want[] = {1, 1, -77, 0, 0, 0, 1, 1, 200, 0, 0};
    for (int32_t n = 0; n < 11; n++)
        EXPECT_EQ(e.getInteger(n), want[n]) << n;
    e.setInteger(0, 0);
    e.setFlags(NqFolderEntry::kFlag6, false);
    EXPECT_EQ(e.getInteger(0), 0);
    EXPECT_EQ(e.getInteger(6), 0);
    EXPECT_EQ(e.getInteger(1), 1);
    uint32_t before = new_asserts();
    e.setInteger(3, 1);
    e.setString(2, "x");
    e.setImage(2, nullptr);
    e.setImage(4, nullptr);
    EXPECT_EQ(new_asserts() - before, 4u) << "numbers the entry does not keep are reported";
}

TEST_F(Folders, FolderDocumentsBecomeRowsWithTheirEvents) {
    make("/Other/f.xml",
         "<?xml version=\"1.0\" ?><folder><title>Games</title><item src=\"app:a\">Alpha</item>"
         "<item src=\"\">skipped</item><item src=\"app:b\">Beta &amp; co</item></folder>");
    struct Content : NqFolderContent {
        NqFolderEntryList list;
        std::string url;
        const char* getDocumentURL(NqRODom*, int32_t) override { return url.c_str(); }
        NqDataSource* getEntries() override { return &list; }
    };
    Content* folder = new Content;
    folder->url = "file:/Other/f.xml";
    LogSink* watcher = new LogSink;
    NqEventSink::AddListener(&folder->list, watcher);
    NqRODom dom;
    ASSERT_TRUE(folder->loadDocument(&dom, 0));
    ASSERT_TRUE(folder->list.load(&dom));
    EXPECT_EQ(folder->list.getTitle().text(), std::string("Games"));
    ASSERT_EQ(folder->list.getRowCount(), 2);
    NqString s;
    EXPECT_TRUE(folder->getEntryURL(&s, 1));
    EXPECT_STREQ(s.text(), "app:b");
    EXPECT_TRUE(folder->list.getString(&s, 0, 1));
    EXPECT_STREQ(s.text(), "Beta & co");
    EXPECT_FALSE(folder->entryFlag1(0));
    EXPECT_FALSE(folder->getEntryURL(&s, 2)) << "no row 2";
    // Two inserts, rows 0 and 1 (data-source events of type 7, code 1).
    ASSERT_EQ(deliveries().size(), 2u);
    for (uint32_t i = 0; i < 2; i++) {
        EXPECT_EQ(deliveries()[i].type, 7);
        EXPECT_EQ(deliveries()[i].fast16, 1);
        EXPECT_EQ(deliveries()[i].fast32, i);
    }
    const int32_t fields[] = {18, 4, 5, 9, 0};
    for (int32_t k = 0; k < 5; k++)
        EXPECT_EQ(folder->list.getFieldCount(k), fields[k]);
    NqEventSink::RemoveListener(&folder->list, watcher);
    watcher->Release();
    folder->Release();
}

TEST_F(Folders, BadFolderDocumentsGiveAnEmptyFolderAndTheReason) {
    std::string big = "<folder>" + std::string(NqFolderContent::kMaxDocument, ' ') + "</folder>";
    make("/Other/big.xml", big);
    make("/Other/bad.xml", "<folder><item src=\"app:a\">A</folder>");
    make("/Other/other.xml", "<list><item src=\"app:a\">A</item></list>");
    make("/Other/empty.xml", "");
    struct Content : NqFolderContent {
        NqFolderEntryList list;
        std::string url;
        const char* getDocumentURL(NqRODom*, int32_t) override { return url.c_str(); }
        NqDataSource* getEntries() override { return &list; }
    };
    const struct {
        const char* url;
        bool loaded;
        int32_t error;
    } cases[] = {
        {"file:/Other/none.xml", false, NqFolderContent::kNoDocument},
        {"file:/Other", false, NqFolderContent::kNoDocument},
        {"file:/Other/big.xml", false, NqFolderContent::kTooLarge},
        {"file:/Other/bad.xml", false, NqFolderContent::kBadDocument},
        {"file:/Other/empty.xml", false, NqFolderContent::kBadDocument},
        {"file:/Other/other.xml", true, NqFolderContent::kLoadOk}, // parses, but no folder
        {"http://x/f.xml", false, NqFolderContent::kNoDocument},
        {"res:", false, NqFolderContent::kNoDocument},
        {"res:12x", false, NqFolderContent::kNoDocument},
    };
    for (const auto& c : cases) {
        Content* folder = new Content;
        folder->url = c.url;
        NqRODom dom;
        EXPECT_EQ(folder->loadDocument(&dom, 0), c.loaded) << c.url;
        EXPECT_EQ(folder->getLoadError(), c.error) << c.url;
        EXPECT_FALSE(folder->list.load(&dom)) << c.url << ": no folder rows";
        EXPECT_EQ(folder->list.getRowCount(), 0);
        folder->Release();
    }
}

TEST_F(Folders, FolderEventsHaveTheirOwnType) {
    NqFolderEvent e(3, 0);
    EXPECT_NE(e.getType(), 6);
    EXPECT_TRUE(NqFolderEvent::IsFolderEvent(&e));
    EXPECT_EQ(NqFolderEvent::FromEvent(&e)->getCode(), 3);
    NqFolderEvent again(4, 0);
    EXPECT_EQ(again.getType(), e.getType()) << "registered once";
    NqEvent plain(6, 0);
    EXPECT_FALSE(NqFolderEvent::IsFolderEvent(&plain));
    EXPECT_EQ(NqFolderEvent::FromEvent(&plain), nullptr);
}

// --- plug-in events and views ---

TEST_F(Folders, PickEventsFromABagOrFromOneText) {
    NqSharedStringBag* bag = new NqSharedStringBag;
    for (const char* u : {"file:/a.jpg", "file:/b.jpg", "file:/c.jpg"})
        bag->fBag.addCString(u, true);
    NqPluginEvent fromBag(NqPluginEvent::kPickURL_Message, bag, 9u);
    EXPECT_STREQ(fromBag.getURL(), "file:/a.jpg");
    NqSharedStringBag* got = fromBag.getURLs();
    EXPECT_EQ(got, bag) << "the same bag";
    got->Release();
    NqPluginEvent copy(fromBag);
    EXPECT_EQ(bag->RefCount(), 3) << "ours, and one per event";
    bag->Release();

    NqPluginEvent fromText(NqPluginEvent::kPickURL_Message, "file:/only.png", 9u);
    NqSharedStringBag* made = fromText.getURLs();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->fBag.count(), 1);
    NqString s;
    EXPECT_TRUE(made->get(0, &s));
    EXPECT_STREQ(s.text(), "file:/only.png");
    made->Release();

    NqPluginEvent none(NqPluginEvent::kPickURL_Message, static_cast<NqSharedStringBag*>(nullptr), 9u);
    EXPECT_STREQ(none.getURL(), "");
    EXPECT_EQ(none.getURLs(), nullptr);

    NqPluginEvent multi(NqPluginEvent::kMultiSelect_Message, true, 9u);
    EXPECT_TRUE(multi.getAllowMultiSelect());
    NqPluginEvent bare(uint16_t(NqPluginEvent::kMultiSelect_Message), 0u, nullptr, 9u);
    EXPECT_FALSE(bare.getAllowMultiSelect()) << "absent: false";
    NqPluginEvent title(NqPluginEvent::kTitle_Message, "Pictures", 9u);
    EXPECT_STREQ(title.getTitle(), "Pictures");
    NqPluginEvent mode(NqPluginEvent::kMode_Message, int32_t(3), 9u);
    EXPECT_EQ(mode.getMode(), 3);
    EXPECT_EQ(mode.getSinkID(), 9u);
}

class TestPluginView : public NqPluginView {
  public:
    TestPluginView() : NqPluginView(NqView::kVisible_Flag) {}
    void setParams(NqMetaData* params) override {
        paramsCalls++;
        lastParams = params;
    }
    bool handleSoftKey(NqEvent* event, int32_t argument) override {
        keys.push_back((event ? 100 : 0) + argument);
        return true;
    }
    int paramsCalls = 0;
    NqMetaData* lastParams = nullptr;
    std::vector<int32_t> keys;
};

class Host : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqPluginEvent* p = NqPluginEvent::FromEvent(e);
        if (!p) return false;
        std::string line = std::to_string(p->getMessage());
        if (p->getMessage() == NqPluginEvent::kURL_Message ||
            p->getMessage() == NqPluginEvent::kPickURL_Message)
            line += std::string(" ") + p->getURL();
        if (p->getMessage() == NqPluginEvent::kTitle_Message) line += std::string(" ") + p->getTitle();
        if (p->getMessage() == NqPluginEvent::kRegisterSoftKeyDelegate_Message)
            delegateAnswer = p->getSoftKeyDelegate()(p->getSoftKeyContext(), &probe, 5);
        seen.push_back(line);
        return true;
    }
    Strings seen;
    bool delegateAnswer = false;
    NqEvent probe{kCustom_NqEvent, 0};
};

TEST_F(Folders, APluginViewTakesItsModeAndParamsAndTalksToItsHost) {
    TestPluginView* view = new TestPluginView;
    EXPECT_EQ(view->getMode(), 1);
    NqPluginEvent mode(NqPluginEvent::kMode_Message, int32_t(3), view->getSinkID());
    EXPECT_TRUE(view->HandleEvent(&mode));
    EXPECT_EQ(view->getMode(), 3);

    NqPluginEvent ignored(uint16_t(NqPluginEvent::kParams_Message), 1u, new NqMetaData, view->getSinkID());
    EXPECT_TRUE(view->HandleEvent(&ignored)) << "handled";
    EXPECT_EQ(view->paramsCalls, 0) << "but a nonzero value sets nothing";
    NqMetaData* list = new NqMetaData;
    NqPluginEvent params(uint16_t(NqPluginEvent::kParams_Message), 0u, list, view->getSinkID());
    EXPECT_TRUE(view->HandleEvent(&params));
    EXPECT_EQ(view->paramsCalls, 1);
    EXPECT_EQ(view->lastParams, list);
    NqPluginEvent noList(uint16_t(NqPluginEvent::kParams_Message), 0u, nullptr, view->getSinkID());
    EXPECT_TRUE(view->HandleEvent(&noList));
    EXPECT_EQ(view->lastParams, nullptr);

    Host* host = new Host;
    NqEventSink::AddListener(view, host);
    view->sendURL("http://x/");
    view->sendTitle("T");
    view->sendPickedURL("file:/p");
    view->sendBack();
    view->registerSoftKeyDelegate();
    EXPECT_EQ(host->seen, (Strings{"4 http://x/", "6 T", "5 file:/p", "7", "8"}));
    EXPECT_TRUE(host->delegateAnswer);
    EXPECT_EQ(view->keys, (std::vector<int32_t>{105})) << "the event and the argument";
    NqEventSink::RemoveListener(view, host);
    host->Release();
    view->Release();
}

// --- the content service ---

TEST_F(Folders, ResourceNamesOfTheBuiltInFolders) {
    const struct {
        const char* path;
        uint32_t id;
    } cases[] = {{"java", 25105}, {"stuff", 25104}, {"home", 25100}, {"settings", 25106},
                 {"Java", 0},     {"", 0},          {"java/", 0},    {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NqContentServiceResourceID(c.path), c.id) << (c.path ? c.path : "nil");
}

// The built-in folder documents live in the system resources: each name's id loads as a
// "res:" folder document with its title and rows, and a "resource:" request hands a content
// of the resource's document to the service of the resource's type.
std::string g_requested_type, g_requested_title;
bool typed_proc(uint16_t, const char*, NqEvent*, int32_t*, NqEvent* request) {
    NqContent* c = static_cast<NqServiceEvent*>(request)->GetContent();
    if (!c) return false;
    g_requested_type = "taken";
    if (NqRODom* dom = c->getDOM()) {
        NqFolderEntryList list;
        if (list.load(dom)) g_requested_title = list.getTitle().text();
        delete dom;
    }
    return true;
}

TEST_F(Folders, BuiltInFolderDocumentsComeFromTheSystemResources) {
    const struct {
        const char* path;
        const char* title;
        int32_t rows;
        const char* firstURL;
    } cases[] = {{"home", "Home", 4, "resource:games"},
                 {"games", "Games", 1, "resource:java"},
                 {"apps", "Applications", 2, "app:"},
                 {"stuff", "My Stuff", 4, "cat:/Photos"},
                 {"java", "Java", 1, "app:java"},
                 {"settings", "Settings", 2, "app:settings"}};
    struct Content : NqFolderContent {
        NqFolderEntryList list;
        std::string url;
        const char* getDocumentURL(NqRODom*, int32_t) override { return url.c_str(); }
        NqDataSource* getEntries() override { return &list; }
    };
    for (const auto& c : cases) {
        uint32_t id = NqContentServiceResourceID(c.path);
        ASSERT_NE(id, 0u) << c.path;
        Content* folder = new Content;
        folder->url = "res:" + std::to_string(id);
        NqRODom dom;
        EXPECT_TRUE(folder->loadDocument(&dom, 0)) << c.path;
        EXPECT_TRUE(folder->list.load(&dom)) << c.path;
        EXPECT_EQ(std::string(folder->list.getTitle().text()), c.title);
        EXPECT_EQ(folder->list.getRowCount(), c.rows) << c.path;
        NqString s;
        EXPECT_TRUE(folder->getEntryURL(&s, 0)) << c.path;
        EXPECT_STREQ(s.text(), c.firstURL);
        folder->Release();
    }
    EXPECT_EQ(new_asserts(), 0u);

    // A request of "resource:java" goes to the folder service.
    NqResources* system = NqResourceFactory::OpenSystem();
    ASSERT_NE(system, nullptr);
    NqString type;
    NqResHandle h = system->getHandle(25105);
    ASSERT_NE(h.fEntry, 0u);
    system->getResourceType(h, &type);
    system->Release();
    NqContentService_Register();
    // A folder document kept as XML goes to the folder service.
    EXPECT_TRUE(type.equalsCString("text/xml") ||
                type.equalsCString("application/x-compiled-xml"))
        << type.text();
    ASSERT_TRUE(NqService::RegisterProc("kelvane/folder", &typed_proc));
    g_requested_title.clear();
    EXPECT_TRUE(NqService::RequestURL("resource:java"));
    drain();
    EXPECT_EQ(g_requested_type, "taken") << "by the folder service";
    EXPECT_EQ(g_requested_title, "Java");
    NqService_Stop();
    NqEventHandler_Stop();
}

TEST_F(Folders, TheApplicationFolderDocumentByteForByte) {
    const char* const ab[] = {"a", "b"};
    NqMID* doc = NqContentServiceAppFolder(ab, 2);
    EXPECT_EQ(text_of(doc), "<?xml version=\"1.0\" ?><folder><title>Applications</title>"
                            "<item src=\"app:a\">a</item><item src=\"app:b\">b</item></folder>");
    NqMidUnref(doc);
    doc = NqContentServiceAppFolder(nullptr, 0);
    EXPECT_EQ(text_of(doc), "<?xml version=\"1.0\" ?><folder><title>Applications</title></folder>");
    NqMidUnref(doc);

    // A name cannot change the document: it reads back as the same one row.
    const char* const odd[] = {"x\"><item src=\"evil\">&<y"};
    doc = NqContentServiceAppFolder(odd, 1);
    std::string text = text_of(doc);
    NqMidUnref(doc);
    NqRODom dom;
    ASSERT_TRUE(dom.parseText(text.data(), int32_t(text.size()), nullptr, true));
    NqFolderEntryList* list = new NqFolderEntryList;
    ASSERT_TRUE(list->load(&dom));
    ASSERT_EQ(list->getRowCount(), 1);
    NqString s;
    list->getString(&s, 0, 0);
    EXPECT_STREQ(s.text(), odd[0]);
    list->getString(&s, 4, 0);
    EXPECT_EQ(std::string(s.text()), std::string("app:") + odd[0]);
    list->Release();
}

// What the browser was asked to show.
std::string g_shown_type, g_shown_bytes, g_shown_url, g_posted_vars, g_posted_data;
int32_t g_action;
bool g_spawn;
bool browser_proc(uint16_t, const char*, NqEvent*, int32_t*, NqEvent* request) {
    g_action = -1;
    request->findInt("NqTovaroAction", &g_action);
    g_spawn = false;
    request->findBool("NqTovaroSpawn", &g_spawn);
    NqMID* vars = nullptr;
    NqMID* post = nullptr;
    NqBrowserInvocationService::GetVars(request, &vars, &post);
    g_posted_vars = vars ? text_of(vars) : "<none>";
    g_posted_data = post ? text_of(post) : "<none>";
    if (const char* t = request->findString("NqTovaroContentType")) g_shown_type = t;
    if (const char* u = request->findString("NqTovaroUrl")) g_shown_url = u;
    if (NqMID* m = request->findMid("NqTovaroXHTMLDoc")) g_shown_bytes = text_of(m);
    return false;
}

TEST_F(Folders, MarkupContentOpensInTheBrowserAsHtml) {
    ASSERT_TRUE(NqService::RegisterProc("NqBrowserInvocationService", &browser_proc));
    NqMID* data = NqMidFromCString("<wml><card/></wml>", 3);
    NqMID* url = NqMidFromCString("http://site/deck.wml", 3);
    NqContent* inner = NqContent::CreateFromMID(data, "text/vnd.wap.wml", nullptr, 0, url);
    NqContent* noURL = NqContent::CreateFromMID(data, "text/vnd.wap.wml", nullptr, 0, nullptr);
    NqMidUnref(data);
    NqMidUnref(url);
    NqContent* markup = NqContentServiceMarkup(inner);
    NqContent* bare = NqContentServiceMarkup(noURL);
    EXPECT_NE(markup->getCapabilities() & NqContent::kCanOpen, 0u);
    EXPECT_EQ(bare->getCapabilities() & NqContent::kCanOpen, 0u) << "no URL, no open";
    g_shown_type.clear();
    EXPECT_TRUE(markup->open());
    drain();
    EXPECT_EQ(g_shown_type, "text/html");
    EXPECT_EQ(g_shown_url, "http://site/deck.wml");
    EXPECT_EQ(g_shown_bytes.substr(0, 18), "<wml><card/></wml>");
    markup->Release();
    bare->Release();
    inner->Release();
    noURL->Release();
    drain();
    NqService_Stop();
    NqEventHandler_Stop();
}

// The response of a request, kept (the last content with a reference of its own).
class Responses : public NqEventSink {
  public:
    ~Responses() override {
        if (last) last->Release();
    }
    bool HandleEvent(NqEvent* e) override {
        results.push_back(NqServiceEvent::GetResult(e));
        NqContent* c = static_cast<NqContent*>(e->findRefCnt(kServiceContent));
        capabilities.push_back(c ? int32_t(c->getCapabilities()) : -1);
        if (c) {
            c->AddRef();
            if (last) last->Release();
            last = c;
        }
        return true;
    }
    std::vector<int32_t> results, capabilities;
    NqContent* last = nullptr;
};

TEST_F(Folders, URLRequestsPostToTheBrowserOrAnswerWithURLContent) {
    NqService::RegisterProc("NqBrowserInvocationService", &browser_proc); // once per process
    NqContentService_Register();
    g_shown_url.clear();
    EXPECT_TRUE(NqService::RequestURL("http://host/page")) << "taken by the scheme service";
    drain();
    EXPECT_EQ(g_shown_url, "http://host/page") << "posted to the browser";

    Responses* r = new Responses;
    g_shown_url.clear();
    NqService::RequestURL("tel:12345", new NqEvent(kCustom_NqEvent, r->getSinkID()));
    drain();
    EXPECT_EQ(r->results, (std::vector<int32_t>{1}));
    EXPECT_EQ(r->capabilities, (std::vector<int32_t>{65})) << "source and open";
    EXPECT_EQ(g_shown_url, "") << "nothing opened yet";

    // Opening the URL content posts its URL to the browser in a new window with the request's
    // variables and post data.
    NqServiceEvent* form = new NqServiceEvent(NqServiceEvent::kRequest,
                                              new NqEvent(kCustom_NqEvent, r->getSinkID()), 0, 0);
    NqMID* vars = NqMidFromCString("$name=value", 3);
    NqMID* post = NqMidFromCString("a=1&b=2", 3);
    NqBrowserInvocationService::SetVars(form, vars, post);
    NqMidUnref(vars);
    NqMidUnref(post);
    ASSERT_TRUE(NqService::DispatchURL("http://host/form", form));
    drain();
    ASSERT_NE(r->last, nullptr);
    EXPECT_EQ(r->capabilities.back(), 65);
    NqMID* kept = r->last->getURL();
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(text_of(kept).c_str(), "http://host/form");
    EXPECT_TRUE(r->last->open());
    drain();
    EXPECT_EQ(g_action, int32_t(NqBrowserInvocationService::kPostURL));
    EXPECT_EQ(g_shown_url, "http://host/form");
    EXPECT_TRUE(g_spawn);
    EXPECT_EQ(g_posted_vars.substr(0, 11), "$name=value");
    EXPECT_EQ(g_posted_data.substr(0, 7), "a=1&b=2");

    // "app:" with a path hands a copy to that service; an unknown one answers 0.
    NqService::RequestURL("app:nobody-here", new NqEvent(kCustom_NqEvent, r->getSinkID()));
    drain();
    EXPECT_EQ(r->results.back(), 0);
    // "resource:" of a path not in the table is not handled.
    NqService::RequestURL("resource:nothing", new NqEvent(kCustom_NqEvent, r->getSinkID()));
    drain();
    EXPECT_EQ(r->results.back(), 0);
    r->Release();
    NqService_Stop();
    NqEventHandler_Stop();
}

} // namespace
