// Named event handlers, services and their requests, URL splitting beside Python's
// urllib.parse, content-type detection, the device content list, the browser invocation
// requests and the global cache list.
#include <algorithm>
#include <cstring>
#include <map>

#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/common/nq_global_cache_list.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/toolkit/NqBrowserInvocationService.h"
#include "tests/browser/apps/apps_fixture.h"
#include "tests/browser/apps/url_cases.h"

namespace {

// Without the image service: its sniffers and types would be among those counted here.
class Services : public AppsSuite {
  protected:
    Services() { start_images_ = false; }
};

// --- named event handlers ------------------------------------------------------------------------

std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}

// Takes events whose fast32 is 1; logs "USER VERB [EVENT-OR-NIL]".
bool logging_proc(int32_t verb, const char* name, void* user, NqEvent* e) {
    calls().push_back(std::string(static_cast<const char*>(user)) + " " + name + " " +
                      std::to_string(verb) + (e ? "" : " nil"));
    if (verb != NqEventHandler::kHandle_Verb) return false;
    if (e->getFast32() != 1) return false;
    delete e;
    return true;
}

TEST_F(Services, HandlersRefuseDuplicatesAndBadNamesAndMatchCaseExactly) {
    using H = NqEventHandler;
    calls().clear();
    EXPECT_TRUE(H::Register("alpha", logging_proc, (void*)"first", H::kGlobal_Search));
    EXPECT_FALSE(H::Register("alpha", logging_proc, (void*)"second", H::kGlobal_Search));
    EXPECT_TRUE(H::Register("Alpha", logging_proc, (void*)"upper", H::kGlobal_Search));
    EXPECT_FALSE(H::Register("x", logging_proc, nullptr, 3)) << "one list at a time";
    EXPECT_FALSE(H::Register("x", logging_proc, nullptr, H::kApp_Search)) << "no application";
    new_asserts();
    for (int32_t type : {1, 2}) {
        EXPECT_FALSE(H::Register("", logging_proc, nullptr, type));
        EXPECT_FALSE(H::Register(nullptr, logging_proc, nullptr, type));
    }
    EXPECT_GT(new_asserts(), 0u);
    NqEvent* e = new NqEvent(kCustom_NqEvent, 0);
    e->setFast32(1);
    EXPECT_TRUE(H::Dispatch("alpha", e, 3));
    EXPECT_EQ(calls(), (std::vector<std::string>{"first alpha 0"})) << "the first stays";
    EXPECT_FALSE(H::IsRegistered("ALPHA", 3));
    EXPECT_TRUE(H::IsRegistered("Alpha", 1));
    calls().clear();
    EXPECT_TRUE(H::Unregister("alpha", 1));
    EXPECT_EQ(calls(), (std::vector<std::string>{"first alpha 1 nil"}));
    EXPECT_FALSE(H::Unregister("alpha", 1));
    EXPECT_TRUE(H::IsRegistered("Alpha", 1));
}

// Removing a name keeps the others findable: the list stays in name order, so every handler
// registered before and after one that goes is still found and dispatched to.
TEST_F(Services, UnregisteringANameKeepsTheOthersFound) {
    using H = NqEventHandler;
    std::vector<std::string> names;
    for (int32_t i = 0; i < 20; i++)
        names.push_back("u-" + std::to_string(100 + i));
    for (const std::string& n : names) {
        ASSERT_TRUE(H::Register(n.c_str(), logging_proc, (void*)n.c_str(), H::kGlobal_Search));
    }
    std::vector<std::string> gone = {"u-100", "u-105", "u-110"};
    for (const std::string& n : gone)
        ASSERT_TRUE(H::Unregister(n.c_str(), H::kGlobal_Search)) << n;
    for (const std::string& n : names) {
        bool removed = std::find(gone.begin(), gone.end(), n) != gone.end();
        EXPECT_EQ(H::IsRegistered(n.c_str(), H::kGlobal_Search), !removed) << n;
        if (removed) continue;
        NqEvent* e = new NqEvent(kCustom_NqEvent, 0);
        e->setFast32(1);
        EXPECT_TRUE(H::Dispatch(n.c_str(), e, H::kGlobal_Search)) << n;
    }
    for (const std::string& n : names)
        H::Unregister(n.c_str(), H::kGlobal_Search);
}

// The application's list is asked first; when it declines the global one is; a name nobody
// takes is the caller's, or destroyed by DispatchOrDelete.
TEST_F(Services, DispatchAsksTheApplicationsListFirstThenTheGlobalOne) {
    using H = NqEventHandler;
    calls().clear();
    uint32_t ac = create("owner");
    ASSERT_TRUE(H::Register("shared", logging_proc, (void*)"global", H::kGlobal_Search));
    NqSetCurrAppCtx(NqEventSink::IDToAppCtx(ac));
    ASSERT_TRUE(H::Register("shared", logging_proc, (void*)"app", H::kApp_Search));
    struct Case {
        int32_t bits;
        uint32_t takes;
        bool taken;
        std::vector<std::string> asked;
    } cases[] = {
        {3, 1, true, {"app shared 0"}},
        {3, 0, false, {"app shared 0", "global shared 0"}},
        {1, 1, true, {"global shared 0"}},
        {2, 0, false, {"app shared 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        calls().clear();
        NqEvent* e = new NqEvent(kCustom_NqEvent, 0);
        e->setFast32(c.takes);
        bool taken = H::Dispatch("shared", e, c.bits);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(calls(), c.asked);
        if (!taken) delete e;
    }
    // DispatchOrDelete of a name nobody registered: the event goes (ASan sees a leak otherwise).
    NqEvent* orphan = new NqEvent(kCustom_NqEvent, 0);
    orphan->addString("payload", "kept until deleted");
    H::DispatchOrDelete("nobody", orphan, 3);
    calls().clear();
    NqSetCurrAppCtx(0);
    NqEvent::PostTo(new NqEvent(kACClose_EventType, ac), ac);
    run();
    EXPECT_EQ(calls(), (std::vector<std::string>{"app shared 1 nil"}))
        << "the list goes with its app";
}

// --- URLs ----------------------------------------------------------------------------------------

// The table comes from urllib.parse (make_url_cases.py): scheme, query and parameters as
// urlsplit and parse_qsl(keep_blank_values) give them, names and values decoded as unquote
// does. The suite differs twice, by design, and the table has both applied: without a '?' the
// path stays as written (undecoded), and '+' stays '+' (parse_qsl makes it a blank).
TEST_F(Services, URLsSplitAsPythonsUrllibSplitsThem) {
    for (const UrlCase& c : kUrlCases) {
        SCOPED_TRACE(c.url);
        NqServiceEvent e(NqServiceEvent::kRequest, nullptr, 0, 0);
        EXPECT_TRUE(e.setURL(c.url));
        EXPECT_STREQ(e.getURL(), c.url);
        EXPECT_STREQ(e.getURLScheme(), c.scheme);
        EXPECT_STREQ(e.getURLPath(), c.path);
        EXPECT_STREQ(e.getURLQuery(), c.query);
        const NqMetaData* params = e.getURLQueryParams();
        EXPECT_EQ(params != nullptr, c.query != nullptr);
        if (!params) continue;
        EXPECT_EQ(params->count(), c.param_count);
        for (int i = 0; i < c.param_count; i++)
            EXPECT_STREQ(params->findString(c.params[i].name, nullptr), c.params[i].value)
                << c.params[i].name;
    }
}

TEST_F(Services, AURLWithoutAColonKeepsOnlyItselfAndAnOverlongQueryIsRefused) {
    NqServiceEvent plain(NqServiceEvent::kRequest, nullptr, 0, 0);
    EXPECT_TRUE(plain.setURL("no-scheme-here"));
    EXPECT_STREQ(plain.getURL(), "no-scheme-here");
    EXPECT_EQ(plain.getURLScheme(), nullptr);
    EXPECT_EQ(plain.getURLPath(), nullptr);
    EXPECT_EQ(plain.getParams()->count(), 1);
    for (int32_t n : {NqServiceEvent::kMaxQueryParams, NqServiceEvent::kMaxQueryParams + 1}) {
        SCOPED_TRACE(n);
        std::string url = "x:p?";
        for (int32_t i = 0; i < n; i++)
            url += "k" + std::to_string(i) + "=" + std::to_string(i) + "&";
        NqServiceEvent e(NqServiceEvent::kRequest, nullptr, 0, 0);
        bool ok = e.setURL(url.c_str());
        EXPECT_EQ(ok, n <= NqServiceEvent::kMaxQueryParams);
        const NqMetaData* params = e.getURLQueryParams();
        EXPECT_EQ(params ? params->count() : -1, ok ? n : -1);
        EXPECT_STREQ(e.getURLScheme(), "x");
    }
}

TEST_F(Services, AMessageOnlyEventRefusesTheDeprecatedReply) {
    NqServiceEvent quit(NqServiceEvent::kQuit, 5, 0);
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_EQ(quit.getMessage(), NqServiceEvent::kQuit);
    EXPECT_EQ(quit.getFast32(), 5u);
    NqServiceEvent reply(NqServiceEvent::kReply, 0, 0);
    EXPECT_GT(new_asserts(), 0u);
    EXPECT_NE(last_assert_.find("kReply is deprecated."), std::string::npos) << last_assert_;
}

// --- services ------------------------------------------------------------------------------------

std::vector<std::string>& proc_seen() {
    static std::vector<std::string> s;
    return s;
}

bool answer_at_once(uint16_t message, const char* path, NqEvent*, int32_t* result, NqEvent*) {
    proc_seen().push_back(std::to_string(message) + " " + (path ? path : "-"));
    *result = 7;
    return false;
}

NqEvent*& kept_response() {
    static NqEvent* e;
    return e;
}
bool answer_later(uint16_t, const char*, NqEvent* response, int32_t*, NqEvent*) {
    kept_response() = response;
    return true;
}

class Sink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        int32_t r = -1;
        e->findInt(kServiceResult, &r);
        results.push_back(r);
        return true;
    }
    std::vector<int32_t> results;
};

TEST_F(Services, ProcedureServicesAnswerNowOrLaterAndFamiliesCatchFullTypes) {
    proc_seen().clear();
    Sink* sink = new Sink;
    auto req = [&](uint16_t m) {
        return new NqServiceEvent(m, new NqEvent(kNotify_NqEvent, sink->getSinkID()), 0, 0);
    };
    ASSERT_TRUE(NqService::RegisterProc("tel", answer_at_once));
    ASSERT_TRUE(NqService::RegisterProc("image/", answer_at_once));
    ASSERT_TRUE(NqService::RegisterProc("later", answer_later));
    EXPECT_FALSE(NqService::RegisterProc("tel", answer_later)) << "the same name twice";
    NqService::SendURL("tel:+4930%20123?x=1", req(NqServiceEvent::kRequest));
    NqService::Send("image/x-something", req(NqServiceEvent::kRequestPreview));
    NqService::Send("later", req(NqServiceEvent::kRequest));
    NqService::Send("audio/x-nothing", req(NqServiceEvent::kRequest));
    run();
    EXPECT_EQ(proc_seen(), (std::vector<std::string>{"1 +4930 123", "2 -"}));
    EXPECT_EQ(sink->results, (std::vector<int32_t>{7, 7, 0}));
    ASSERT_NE(kept_response(), nullptr);
    NqServiceEvent::SetResult(kept_response(), 1);
    NqEvent::Post(kept_response());
    run();
    EXPECT_EQ(sink->results.back(), 1);
    sink->Release();
}

TEST_F(Services, ARequestBuiltHereStaysTheCallersWhenNobodyTakesIt) {
    NqEvent* response = new NqEvent(kNotify_NqEvent, 0);
    EXPECT_FALSE(NqService::RequestURL("nobody:x", response, nullptr));
    EXPECT_FALSE(NqService::RequestWithContent("nobody", nullptr, response));
    EXPECT_FALSE(NqService::RequestPreviewURL("rel/path", response, "nobody://h/base/doc"));
    delete response; // still the caller's: ASan sees a double free or a leak otherwise
}

class Flagged : public NqContent {
  public:
    explicit Flagged(uint32_t flags) : fFlags(flags) {}
    uint32_t getFlags() override { return fFlags; }
    void handleSelf() override { handled++; }
    // Content that opens itself: what the file finder does with it shows that it got it.
    uint32_t getCapabilities() override { return kCanOpen; }
    bool open() override {
        opened++;
        return true;
    }
    uint32_t fFlags;
    static int32_t handled, opened;
};
int32_t Flagged::handled, Flagged::opened;

NqContent* convert(uint16_t, NqContent* in, NqEvent*) {
    if (!in) return nullptr;
    in->AddRef();
    return in;
}

TEST_F(Services, ContentHandlersAnswerWithTheirContentOrLetItHandleItself) {
    ASSERT_TRUE(NqService::RegisterContentHandler("text/x-conv", true, 0, convert));
    Sink* sink = new Sink;
    Flagged* self = new Flagged(NqContent::kHandlesItself_Flag);
    Flagged* refuses =
        new Flagged(NqContent::kHandlesItself_Flag | NqContent::kNoSelfHandling_Flag);
    Flagged::handled = 0;
    Flagged::opened = 0;
    EXPECT_TRUE(NqService::RequestWithContent("text/x-conv", self,
                                              new NqEvent(kNotify_NqEvent, sink->getSinkID())));
    EXPECT_TRUE(NqService::RequestWithContent("text/x-conv", nullptr,
                                              new NqEvent(kNotify_NqEvent, sink->getSinkID())));
    EXPECT_TRUE(NqService::RequestWithContent("text/x-conv", self, nullptr));
    EXPECT_EQ(Flagged::handled, 1);
    // Content that may not handle itself goes to the file finder, which is launched for it.
    NqAppLauncher::Start();
    run();
    EXPECT_TRUE(NqService::RequestWithContent("text/x-conv", refuses, nullptr));
    run();
    EXPECT_EQ(Flagged::handled, 1);
    EXPECT_EQ(Flagged::opened, 1) << "the finder was launched for it and opened it";
    EXPECT_EQ(sink->results, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(self->RefCount(), 1) << "every reference the services took was given back";
    self->Release();
    refuses->Release();
    sink->Release();
}

// --- detectors and the device content list -------------------------------------------------------

const char* gif_detector(const void* data, int32_t length, int32_t* confidence) {
    if (length < 3) {
        *confidence = 1;
        return nullptr;
    }
    *confidence = memcmp(data, "GIF", 3) == 0 ? 0 : 2;
    return *confidence == 0 ? "image/gif" : nullptr;
}
const char* png_detector(const void* data, int32_t length, int32_t* confidence) {
    *confidence = length >= 4 && memcmp(data, "\211PNG", 4) == 0 ? 0 : 2;
    return *confidence == 0 ? "image/png" : nullptr;
}

TEST_F(Services, DetectorsAnswerTheFirstSureTypeElseHowUnsureTheyWere) {
    int32_t c = -1;
    EXPECT_EQ(NqService::DetectContentType("GIF89a", 6, &c), nullptr);
    EXPECT_EQ(c, 2) << "no detector: not recognised";
    NqService::RegisterDetector(gif_detector);
    NqService::RegisterDetector(png_detector);
    struct Case {
        const char* data;
        int32_t length;
        const char* type;
        int32_t confidence;
    } cases[] = {{"GI", 2, nullptr, 1},
                 {"GIF89a", 6, "image/gif", 0},
                 {"\211PNG\r\n", 6, "image/png", 0},
                 {"<html>", 6, nullptr, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.data);
        const char* type = NqService::DetectContentType(k.data, k.length, &c);
        EXPECT_STREQ(type, k.type);
        EXPECT_EQ(c, k.confidence);
    }
    EXPECT_STREQ(NqService::DetectContentType("GIF", 3, nullptr), "image/gif");
}

NqContent* nothing(uint16_t, NqContent*, NqEvent*) {
    return nullptr;
}

TEST_F(Services, OnlyTypesTheEngineDoesNotKnowEnterTheDeviceContentList) {
    struct Case {
        const char* type;
        bool listed;
    } cases[] = {{"text/plain", false}, {"Text/HTML", false}, {"plain", false},
                 {"image/", false},     {"video/3gpp", true}, {"audio/amr", true},
                 {"VIDEO/3GPP", false}};
    int32_t expected = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        int32_t before = NqService::GetDevContentCount();
        NqService::RegisterContentHandler(k.type, false, 0x30 + uint32_t(before), nothing);
        expected += k.listed ? 1 : 0;
        EXPECT_EQ(NqService::GetDevContentCount(), expected);
    }
    EXPECT_STREQ(NqService::GetDevContentName(0), "video/3gpp");
    EXPECT_EQ(NqService::GetDevContentFlags(1), 0x31u);
    int32_t index = -1;
    EXPECT_TRUE(NqService::FindDevContent("Audio/AMR", &index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(NqService::GetContentTypeFlags("audio/amr"), 0x31u) << "the engine sees it too";
    EXPECT_TRUE(NqService::UnregisterContentHandler("video/3gpp"));
    EXPECT_EQ(NqService::GetDevContentCount(), 1);
    EXPECT_STREQ(NqService::GetDevContentName(0), "audio/amr");
    EXPECT_FALSE(NqService::IsRegistered("video/3gpp"));
}

// --- browser invocation --------------------------------------------------------------------------

NqEvent*& invoked() {
    static NqEvent* e;
    return e;
}
bool take_invocation(uint16_t, const char*, NqEvent*, int32_t*, NqEvent* request) {
    invoked() = new NqEvent(*request);
    return false;
}

TEST_F(Services, BrowserRequestsCarryTheirNamedParameters) {
    using B = NqBrowserInvocationService;
    // The built-in registration launches the browser; this test takes the requests itself.
    ASSERT_TRUE(
        NqEventHandler::Unregister("NqBrowserInvocationService", NqEventHandler::kGlobal_Search));
    EXPECT_FALSE(B::OpenURL("http://a/", 0, nullptr)) << "no browser service registered";
    ASSERT_TRUE(NqService::RegisterProc("NqBrowserInvocationService", take_invocation));
    auto take = [] {
        NqEvent* e = invoked();
        invoked() = nullptr;
        return e;
    };
    NqMID* doc = NqMidNew(8);
    NqMID* vars = NqMidNew(4);
    ASSERT_TRUE(B::OpenURL("http://a/", 0x08000005, nullptr));
    NqEvent* e = take();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getType(), kService_NqEvent);
    EXPECT_EQ(e->getSinkID(), 0x08000005u);
    EXPECT_TRUE(e->hasInt("NqTovaroAction", 1));
    EXPECT_STREQ(e->findString("NqTovaroUrl"), "http://a/");
    EXPECT_EQ(e->findString("NqTovaroTitle"), nullptr) << "no title, no parameter";
    delete e;
    ASSERT_TRUE(B::OpenURLResetState("http://b/", 0, "Title"));
    e = take();
    EXPECT_TRUE(e->hasBool("NqTovaroResetState", true));
    EXPECT_STREQ(e->findString("NqTovaroTitle"), "Title");
    delete e;
    ASSERT_TRUE(B::ShowMultipart(doc, 0, nullptr, nullptr, nullptr, 7, nullptr));
    e = take();
    EXPECT_TRUE(e->hasInt("NqTovaroAction", 3));
    EXPECT_TRUE(e->hasInt("NqTovaroSoftkeyReceiver", 7));
    EXPECT_EQ(e->findMid("NqTovarMultipart"), doc);
    delete e;
    NqRefCnt* keys = new NqRefCnt;
    EXPECT_FALSE(B::ShowMultipart(doc, 0, nullptr, nullptr, keys, 0, nullptr));
    EXPECT_GT(new_asserts(), 0u);
    EXPECT_EQ(take(), nullptr) << "soft keys without a receiver are refused";
    ASSERT_TRUE(B::ShowContent(doc, "text/html", "http://c/", nullptr));
    e = take();
    EXPECT_TRUE(e->hasInt("NqTovaroAction", 4));
    EXPECT_EQ(e->getSinkID(), 0u);
    EXPECT_EQ(e->findMid("NqTovaroXHTMLDoc"), doc);
    EXPECT_STREQ(e->findString("NqTovaroContentType"), "text/html");
    delete e;
    EXPECT_FALSE(B::ShowContent(doc, nullptr, "http://c/", nullptr));
    new_asserts();
    ASSERT_TRUE(B::PostURL("http://d/", true, 0, nullptr, vars, nullptr, false));
    e = take();
    EXPECT_TRUE(e->hasInt("NqTovaroAction", 5));
    EXPECT_TRUE(e->hasBool("NqTovaroSpawn", true));
    EXPECT_TRUE(e->hasBool("NqTovaroPostMultipart", false));
    NqMID *v = nullptr, *p = doc;
    B::GetVars(e, &v, &p);
    EXPECT_EQ(v, vars);
    EXPECT_EQ(p, nullptr);
    delete e;
    ASSERT_TRUE(B::ShowURLWithSoftkeys("http://e/", 0, nullptr, keys, nullptr, vars));
    e = take();
    EXPECT_EQ(e->findRefCnt("NqTovaroShowSoftkeys"), keys);
    EXPECT_EQ(e->findMid("NqTovaroProviderIdMID"), vars);
    EXPECT_EQ(e->findMid("NqTovaroAppIdMID"), nullptr);
    delete e;
    EXPECT_EQ(keys->RefCount(), 1);
    keys->Release();
    EXPECT_EQ(NqMidGetRefs(doc), 1) << "the requests referenced the handles and gave them back";
    NqMidUnref(doc);
    NqMidUnref(vars);
    // Reading back browser events.
    NqEvent mms(kCustom_NqEvent, 0), other(kNotify_NqEvent, 0);
    mms.addBool("MmsPostEvent", true);
    other.addBool("MmsPostEvent", true);
    other.addString("NqTovaroUrlRef", "http://ref/");
    EXPECT_TRUE(B::IsMmsPost(&mms));
    EXPECT_FALSE(B::IsMmsPost(&other));
    NqString ref;
    EXPECT_TRUE(B::GetUrlRef(&other, &ref));
    EXPECT_STREQ(ref.text(), "http://ref/");
    EXPECT_FALSE(B::GetUrlPost(&other, &ref));
}

// --- the global cache list -----------------------------------------------------------------------

std::vector<char>& destroyed() {
    static std::vector<char> d;
    return d;
}

class Entry : public NqGlobalCacheEntry {
  public:
    Entry(char name, int32_t bytes) : fName(name), fBytes(bytes) {}
    ~Entry() override { destroyed().push_back(fName); }
    int32_t purge() override {
        asked++;
        return fBytes;
    }
    char fName;
    int32_t fBytes;
    int32_t asked = 0;
};

bool named(NqGlobalCacheEntry* e, void* name) {
    return static_cast<Entry*>(e)->fName == *static_cast<char*>(name);
}

NqGlobalCacheList gCaches(2);

TEST_F(Services, TheCacheListReclaimsOldestFirstAndKeepsWhatCannotGo) {
    destroyed().clear();
    gCaches.Init();
    Entry* a = new Entry('A', 100);
    Entry* pinned = new Entry('P', 0);
    gCaches.add(a);
    gCaches.add(pinned);
    gCaches.add(new Entry('B', 100));
    gCaches.add(new Entry('C', 100));
    EXPECT_EQ(gCaches.reclaim(1000, 1), 0) << "below the list's severity";
    EXPECT_TRUE(destroyed().empty());
    EXPECT_EQ(gCaches.reclaim(50, 2), 100);
    EXPECT_EQ(destroyed(), (std::vector<char>{'A'}));
    EXPECT_EQ(gCaches.reclaim(150, 3), 200);
    EXPECT_EQ(destroyed(), (std::vector<char>{'A', 'B', 'C'}));
    EXPECT_EQ(pinned->asked, 1);
    EXPECT_EQ(gCaches.reclaim(10, 2), 0);
    EXPECT_EQ(pinned->asked, 2) << "asked again at the next reclaim";
    char p = 'P', none = 'Z';
    EXPECT_EQ(gCaches.removeFirst(named, &none), nullptr);
    EXPECT_EQ(gCaches.removeFirst(nullptr, &p), nullptr);
    EXPECT_EQ(gCaches.removeFirst(named, &p), pinned);
    delete pinned;
    // The heap's own reclaim reaches the list through its reclaimer; the list's end destroys
    // what is left.
    gCaches.add(new Entry('D', 64));
    gCaches.add(new Entry('E', 64));
    EXPECT_TRUE(NqMemReclaim(32, 2));
    EXPECT_EQ(destroyed().back(), 'D');
    gCaches.Terminate();
    EXPECT_EQ(destroyed().back(), 'E');
}

} // namespace
