// Folder filters (kinds, prefixes, type masks, the exclusive size limit) and role filters, and
// the picker's requests as the picker service receives them.
#include "browser/apps/ams/NaFileService.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/finder/NqFolderService.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/finder/NqFolderFilter.h"
#include "browser/framework/content/nq_plugin.h"
#include "browser/framework/content/nq_plugin_event.h"
#include "browser/framework/view/transition/NqTransition.h"
#include "tests/browser/apps/apps_fixture.h"

namespace {

// An entry of a folder list with the properties the filters read.
class Entry : public NqPlugin {
  public:
    Entry(int32_t kind, const char* type, int32_t size, uint32_t bits = 0)
        : fKind(kind), fType(type), fSize(size), fBits(bits) {}
    bool getString(NqString* out, int32_t number) override {
        if (number != kNqEntryMimeType_String || !fType) return false;
        out->set(fType);
        return true;
    }
    NqImage* getImage(int32_t) override { return nullptr; }
    int32_t getInteger(int32_t number) override {
        switch (number) {
        case kNqEntryKind_Integer:
            return fKind;
        case kNqEntrySize_Integer:
            return fSize;
        case kNqEntryCategoryBits_Integer:
            return int32_t(fBits);
        default:
            return 0;
        }
    }
    int32_t fKind;
    const char* fType;
    int32_t fSize;
    uint32_t fBits;
};

class Picker : public AppsSuite {
  protected:
    void TearDown() override {
        NqFinderPicker_Stop();
        AppsSuite::TearDown();
    }
};

TEST_F(Picker, FolderFilterCases) {
    uint32_t png = NqService::GetContentTypeFlags("image/png");
    ASSERT_NE(png, 0u) << "the content types give image/png flags";
    struct Case {
        const char* what;
        uint32_t mask;
        int32_t limit;
        const char* prefix;
        Entry entry;
        int32_t result;
    } cases[] = {
        {"a folder passes everything", png, 10, "video/", {1, nullptr, 5000}, 1},
        {"an unknown kind", 0, 0, nullptr, {3, "image/png", 10}, 0},
        {"no conditions", 0, 0, nullptr, {2, "image/png", 10}, 1},
        {"prefix met", 0, 0, "image/", {2, "image/png", 10}, 1},
        {"prefix missed", 0, 0, "audio/", {2, "image/png", 10}, 0},
        {"prefix without type", 0, 0, "image/", {2, nullptr, 10}, 0},
        {"type mask met", png, 0, nullptr, {2, "image/png", 10}, 1},
        {"type mask missed", ~png, 0, nullptr, {2, "image/png", 10}, 0},
        {"below the limit", 0, 100, nullptr, {2, "image/png", 99}, 1},
        {"exactly the limit", 0, 100, nullptr, {2, "image/png", 100}, 2},
        {"above the limit", 0, 100, nullptr, {2, "image/png", 101}, 2},
        {"size not known", 0, 100, nullptr, {2, "image/png", -1}, 2},
        {"size not known without a limit", 0, 0, nullptr, {2, "image/png", -1}, 1},
    };
    for (Case& c : cases) {
        NqFolderFilter* f = new NqFolderFilter(c.mask, c.limit);
        if (c.prefix) f->addMimePrefix(c.prefix);
        NqString message;
        EXPECT_EQ(f->accept(&c.entry, &message), c.result) << c.what;
        EXPECT_STREQ(message.text(), c.result == 2 ? "File too big" : "") << c.what;
        f->Release();
    }
}

TEST_F(Picker, RoleFilterCases) {
    struct Case {
        const char* what;
        std::vector<uint32_t> masks;
        bool strict;
        Entry entry;
        int32_t result;
    } cases[] = {
        {"files pass", {0x4}, true, {2, "image/png", 1, 0}, 1},
        {"unknown kind", {0x4}, false, {3, nullptr, 0, 0x4}, 0},
        {"no category bits", {0x4}, false, {1, nullptr, 0, 0}, 0},
        {"not a category folder", {0x4}, false, {1, nullptr, 0, kNqNotCategoryFolder_Bit}, 1},
        {"not a category folder, strict",
         {0x4},
         true,
         {1, nullptr, 0, kNqNotCategoryFolder_Bit},
         0},
        {"every mask met", {0x4, 0x10}, true, {1, nullptr, 0, 0x14}, 1},
        {"one mask missed", {0x4, 0x10}, true, {1, nullptr, 0, 0x04}, 0},
    };
    for (Case& c : cases) {
        NqTArray<uint32_t> roles;
        for (uint32_t m : c.masks)
            roles.Append(m);
        NqFolderRoleFilter* f = new NqFolderRoleFilter(&roles);
        EXPECT_EQ(roles.count(), 0) << "the list's masks were taken over";
        EXPECT_EQ(f->countRoles(), int32_t(c.masks.size()));
        EXPECT_EQ(f->accept(&c.entry, nullptr, c.strict), c.result) << c.what;
        f->Release();
    }
}

// What the picker services received: one copy of each request's parameters.
struct Seen {
    std::string service, url, pick;
    NqRefCnt* filter = nullptr;
    int32_t type = -1;
    bool multi = true;
    NqString initial;
    bool hasInitial = false;
    NqRefCnt* verb = nullptr;
};
std::vector<Seen>& seen() {
    static std::vector<Seen> s;
    return s;
}

template <const char* Name>
bool picker_proc(uint16_t, const char*, NqEvent* response, int32_t* result, NqEvent* request) {
    Seen s;
    s.service = Name;
    NqServiceEvent* se = NqServiceEvent::FromEvent(request);
    s.url = se && se->getURL() ? se->getURL() : "";
    s.filter = NqFinderPicker::GetFilter(request);
    s.type = NqFinderPicker::GetPickType(request);
    s.multi = NqFinderPicker::GetAllowMultiSelect(request);
    s.hasInitial = NqFinderPicker::GetInitialSelection(request, &s.initial);
    s.verb = NqFinderPicker::GetSelectVerb(request);
    seen().push_back(s);
    *result = 1;
    if (response) NqFinderPicker::SetPick(response, "file:/picked");
    return false;
}
const char kFiles[] = "picker-files", kVCal[] = "picker-vcal", kVCard[] = "picker-vcard";

void release(Seen& s) {
    if (s.filter) s.filter->Release();
    if (s.verb) s.verb->Release();
}

TEST_F(Picker, RequestsCarryTheirParameters) {
    seen().clear();
    // The picker application's own registration gives way to the test's.
    NqEventHandler::Unregister(kFiles, NqEventHandler::kGlobal_Search);
    ASSERT_TRUE(NqService::RegisterProc(kFiles, picker_proc<kFiles>));
    ASSERT_TRUE(NqService::RegisterProc(kVCal, picker_proc<kVCal>));
    ASSERT_TRUE(NqService::RegisterProc(kVCard, picker_proc<kVCard>));

    EXPECT_EQ(NqFolderFilter::SharedBuilt(), 0);
    NqFinderPicker::PickImages(nullptr, nullptr, false, nullptr);
    NqFinderPicker::PickImages(nullptr, nullptr, true, "file:/x.png");
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_EQ(NqFolderFilter::SharedBuilt(), 1) << "the image filter is built once";
    for (Seen& s : seen()) {
        EXPECT_EQ(s.service, "picker-files");
        EXPECT_EQ(s.url, "cat:nq_images");
        EXPECT_EQ(s.type, NqFinderPicker::kCategoryPick);
        EXPECT_EQ(s.filter, NqFolderFilter::Images());
        EXPECT_EQ(static_cast<NqFolderFilter*>(s.filter)->getTypeMask(), 4u);
        EXPECT_EQ(s.verb, nullptr);
    }
    EXPECT_FALSE(seen()[0].multi);
    EXPECT_FALSE(seen()[0].hasInitial);
    EXPECT_TRUE(seen()[1].multi);
    EXPECT_STREQ(seen()[1].initial.text(), "file:/x.png");

    // A role picker: the mask cut to the pickable roles, pick type 1, no multi-select.
    NqRefCnt* verb = new NqRefCnt();
    NqFinderPicker::PickFilesByRole(nullptr, 0xFFFFFFFF, verb, nullptr);
    ASSERT_EQ(seen().size(), 3u);
    Seen& role = seen()[2];
    EXPECT_EQ(role.url, "cat:");
    EXPECT_EQ(role.type, NqFinderPicker::kRolePick);
    EXPECT_FALSE(role.multi);
    EXPECT_EQ(role.verb, verb);
    ASSERT_NE(role.filter, nullptr);
    NqFolderRoleFilter* rf = static_cast<NqFolderRoleFilter*>(role.filter);
    ASSERT_EQ(rf->countRoles(), 1);
    EXPECT_EQ(rf->roleAt(0), 0x39F809Cu);
    EXPECT_EQ(rf->RefCount(), 1) << "the builder released its own reference";

    NqFinderPicker::PickVCard(nullptr, nullptr, false, nullptr);
    NqFinderPicker::PickVCal(nullptr, nullptr, true, nullptr);
    ASSERT_EQ(seen().size(), 5u);
    EXPECT_EQ(seen()[3].service, "picker-vcard");
    EXPECT_EQ(seen()[3].url, "cat:vcard");
    EXPECT_EQ(seen()[3].filter, nullptr);
    EXPECT_EQ(seen()[3].type, 0) << "absent pick type reads as 0";
    EXPECT_EQ(seen()[4].service, "picker-vcal");
    EXPECT_EQ(seen()[4].url, "cat:vcal");
    for (Seen& s : seen())
        release(s);
    verb->Release();
}

TEST_F(Picker, AbsentParametersReadAsDefaults) {
    NqEvent e(kCustom_NqEvent, 0);
    EXPECT_EQ(NqFinderPicker::GetPickType(&e), 0);
    EXPECT_FALSE(NqFinderPicker::GetAllowMultiSelect(&e));
    EXPECT_EQ(NqFinderPicker::GetFilter(&e), nullptr);
    EXPECT_EQ(NqFinderPicker::GetSelectVerb(&e), nullptr);
    EXPECT_EQ(NqFinderPicker::GetPick(&e), nullptr);
    EXPECT_EQ(NqFinderPicker::GetPickList(&e), nullptr);
    NqString initial;
    EXPECT_FALSE(NqFinderPicker::GetInitialSelection(&e, &initial));
    // Writing twice keeps the last value only.
    NqFinderPicker::SetPickType(&e, 1);
    NqFinderPicker::SetPickType(&e, 2);
    EXPECT_EQ(NqFinderPicker::GetPickType(&e), 2);
    NqSharedStringBag* bag = new NqSharedStringBag();
    bag->fBag.addCString("file:/one", false);
    NqFinderPicker::SetPickList(&e, bag);
    NqSharedStringBag* back = NqFinderPicker::GetPickList(&e);
    EXPECT_EQ(back, bag);
    NqString first;
    EXPECT_TRUE(back && back->get(0, &first));
    EXPECT_STREQ(first.text(), "file:/one");
    if (back) back->Release();
    bag->Release();
    new_asserts();
    EXPECT_EQ(NqFinderPicker::GetURL(&e), nullptr) << "not a service event";
    EXPECT_EQ(new_asserts(), 1u);
}

} // namespace

namespace {

// The picker application as the launcher starts it for a request to "picker-files".
class PickerApp : public AppsSuite {
  protected:
    void SetUp() override {
        AppsSuite::SetUp();
        screen_ = NqTransition::GetDuration(NqTransition::kScreen);
        NqTransition::SetDuration(NqTransition::kScreen, 0);
        NqEventHandler::Unregister("cat", NqEventHandler::kGlobal_Search);
        ASSERT_TRUE(NqService::RegisterProc("cat", cat_proc));
        NqAppLauncher::Start();
        run();
        gSeenRequest = Seen();
        gRequests = 0;
    }
    void TearDown() override {
        release(gSeenRequest);
        gSeenRequest = Seen();
        NqTransition::SetDuration(NqTransition::kScreen, screen_);
        NqFinderPicker_Stop();
        AppsSuite::TearDown();
    }
    // What the category service saw of the picker's URL request; it keeps the request open.
    static bool cat_proc(uint16_t, const char* path, NqEvent* response, int32_t*,
                         NqEvent* request) {
        gRequests++;
        release(gSeenRequest);
        gSeenRequest = Seen();
        gSeenRequest.url = path ? path : "";
        gSeenRequest.filter = NqFinderPicker::GetFilter(request);
        gSeenRequest.type = NqFinderPicker::GetPickType(request);
        delete response;
        return true;
    }
    static NqFinderPicker* picker() {
        uint32_t ac = NqAppLauncher::GetFrontACID();
        if (strcmp(NqAppLauncher::GetAppName(ac), "NqFinderPicker") != 0) return nullptr;
        return static_cast<NqFinderPicker*>(
            NqEventSink::LookupAnyContext(NqAppContainerList::ACToAppID(ac)));
    }
    static Seen gSeenRequest;
    static int32_t gRequests;
    int32_t screen_ = 0;
};
Seen PickerApp::gSeenRequest;
int32_t PickerApp::gRequests;

// Keeps the replies it receives.
class Requester : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        const char* pick = NqFinderPicker::GetPick(e);
        picks.push_back(pick ? pick : "none");
        if (NqSharedStringBag* bag = NqFinderPicker::GetPickList(e)) {
            lists.push_back(bag->fBag.count());
            bag->Release();
        }
        return true;
    }
    std::vector<std::string> picks;
    std::vector<int32_t> lists;
};

TEST_F(PickerApp, ASinglePickAnswersAfterThePickerQuits) {
    Requester* r = new Requester();
    NqFinderPicker::PickImages(new NqEvent(kNotify_NqEvent, r->getSinkID()), nullptr, false,
                               nullptr);
    run();
    NqFinderPicker* p = picker();
    ASSERT_NE(p, nullptr) << "the picker was launched for the request";
    EXPECT_EQ(gRequests, 1);
    EXPECT_EQ(gSeenRequest.url, "nq_images");
    EXPECT_EQ(gSeenRequest.type, NqFinderPicker::kCategoryPick) << "passed on to the folder";
    EXPECT_EQ(gSeenRequest.filter, NqFolderFilter::Images());
    NqEvent::PostTo(
        new NqPluginEvent(NqPluginEvent::kPickURL_Message, "file:/user/red.png", p->getSinkID()),
        p->getSinkID());
    run();
    EXPECT_EQ(r->picks, std::vector<std::string>{"file:/user/red.png"});
    EXPECT_EQ(r->lists, std::vector<int32_t>{1}) << "the bag of the one URL";
    EXPECT_EQ(NqAppLauncher::CountInstances("NqFinderPicker"), 0) << "answered once it quit";
    r->Release();
}

TEST_F(PickerApp, ACancelledPickerAnswersOnceWithoutAPick) {
    Requester* r = new Requester();
    NqFinderPicker::PickSounds(new NqEvent(kNotify_NqEvent, r->getSinkID()), nullptr, true,
                               nullptr);
    run();
    NqFinderPicker* p = picker();
    ASSERT_NE(p, nullptr);
    NqApplication::requestQuit(p, true, false);
    run();
    NqAppLauncher::QuitAll();
    run();
    EXPECT_EQ(r->picks, std::vector<std::string>{"none"});
    EXPECT_TRUE(r->lists.empty());
    r->Release();
}

TEST_F(PickerApp, ARequesterThatWentAwayGetsNothing) {
    Requester* r = new Requester();
    NqFinderPicker::PickImages(new NqEvent(kNotify_NqEvent, r->getSinkID()), nullptr, false,
                               nullptr);
    run();
    NqFinderPicker* p = picker();
    ASSERT_NE(p, nullptr);
    r->Release(); // the requester is gone before the pick
    NqEvent::PostTo(
        new NqPluginEvent(NqPluginEvent::kPickURL_Message, "file:/user/a.png", p->getSinkID()),
        p->getSinkID());
    run();
    EXPECT_EQ(NqAppLauncher::CountInstances("NqFinderPicker"), 0);
}

} // namespace

namespace {

// The picker over the real category and folder services: the view it pushes is in picker mode
// with multi-select; the rows marked there come back to the requester as "finderPickList"
// once the picker has quit.
class PickerFolders : public AppsSuite {
  protected:
    void SetUp() override {
        AppsSuite::SetUp();
        screen_ = NqTransition::GetDuration(NqTransition::kScreen);
        NqTransition::SetDuration(NqTransition::kScreen, 0);
        NqFileDataCache_Start();
        NqEventHandler::Unregister("cat", NqEventHandler::kGlobal_Search);
        ASSERT_TRUE(NaFileService::Register());
        NqFolderService_Register();
        NqAppLauncher::Start();
        run();
        for (const char* p : {"/Photos/pk2/a.png", "/Photos/pk2/b.png", "/Photos/pk2/c.png"}) {
            int32_t fd = NqFsOpen(p, 770);
            ASSERT_GE(fd, 0) << p;
            NqFsWrite(fd, "x", 1);
            NqFsClose(fd);
            made_.push_back(p);
        }
    }
    void TearDown() override {
        NqTransition::SetDuration(NqTransition::kScreen, screen_);
        NqAppLauncher::QuitAll();
        run();
        NqFinderPicker_Stop();
        for (const std::string& p : made_)
            NqFsDelete(p.c_str());
        NqFileDataCache_Stop();
        AppsSuite::TearDown();
    }
    static NqFinderPicker* picker() {
        uint32_t ac = NqAppLauncher::GetFrontACID();
        if (strcmp(NqAppLauncher::GetAppName(ac), "NqFinderPicker") != 0) return nullptr;
        return static_cast<NqFinderPicker*>(
            NqEventSink::LookupAnyContext(NqAppContainerList::ACToAppID(ac)));
    }
    std::vector<std::string> made_;
    int32_t screen_ = 0;
};

// Keeps the URLs of the replies.
class ListRequester : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        replies++;
        if (NqSharedStringBag* bag = NqFinderPicker::GetPickList(e)) {
            NqString s;
            for (int32_t i = 0; bag->get(i, &s); i++)
                urls.push_back(s.text());
            bag->Release();
        }
        return true;
    }
    int replies = 0;
    std::vector<std::string> urls;
};

TEST_F(PickerFolders, MarkedRowsOfACategoryReachTheRequester) {
    ListRequester* r = new ListRequester;
    NqFinderPicker::PickFiles(new NqEvent(kNotify_NqEvent, r->getSinkID()), "cat:/Photos/pk2",
                              nullptr, NqFinderPicker::kCategoryPick, nullptr, true, nullptr);
    run();
    NqFinderPicker* p = picker();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->countLayers(), 1);
    auto* view = static_cast<NqFolderServiceView*>(p->getTopView());
    ASSERT_EQ(view->getMode(), 0) << "picker mode";
    EXPECT_TRUE(view->allowsMultiSelect());
    NqMenuView* menu = view->getMenu();
    ASSERT_EQ(menu->getDataSource()->getRowCount(), 3);
    NqCmdEvent markMode(NqFolderServiceView::kMark_Cmd, 0, view->getSinkID());
    view->HandleEvent(&markMode);
    ASSERT_TRUE(view->inMarkMode());
    std::vector<std::string> expected;
    for (int32_t row : {0, 2}) {
        menu->setSelection(row);
        NqCmdEvent mark(1, 0, menu->getSinkID());
        menu->HandleEvent(&mark);
        NqString url;
        view->getFolder()->getRowURL(row, &url);
        expected.push_back(url.text());
    }
    NqCmdEvent select(NqFolderServiceView::kSelect_Cmd, 0, view->getSinkID());
    view->HandleEvent(&select);
    run();
    EXPECT_EQ(r->replies, 1);
    EXPECT_EQ(r->urls, expected);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_NE(expected[0], expected[1]);
    EXPECT_EQ(NqAppLauncher::CountInstances("NqFinderPicker"), 0) << "answered once it quit";
    r->Release();
}

} // namespace
