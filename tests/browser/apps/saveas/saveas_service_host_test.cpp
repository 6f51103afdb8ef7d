// The save-as service without the folder picker: the copy reaches a unique path in the type's
// category folder with the type's extension; a taken name never overwrites; names that could
// leave the folder and a full storage are refused before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/saveas/NaSaveAsService.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/transfer/nq_transfer.h"
#include "tests/browser/event_fixture.h"

namespace {

class Download : public NaSaveAsObject {
  public:
    Download(const char* name, const char* type, std::string bytes)
        : fName(name), fType(type), fBytes(std::move(bytes)) {}
    void getSuggestedName(NqString* out) override { out->set(fName); }
    void getMimeType(NqString* out) override { out->set(fType); }
    int32_t getSize() override { return int32_t(fBytes.size()); }
    NqContentSource* openSource() override {
        return NqContentSource::CreateFromBytes(fBytes.data(), int32_t(fBytes.size()), fType, 0);
    }
    const char* fName;
    const char* fType;
    std::string fBytes;
};

class Results : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        got.push_back(NqServiceEvent::GetResult(e));
        return true;
    }
    std::vector<int32_t> got;
};

class SaveAs : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqConfigAdminStart();
        NqSysEvents_Start();
        NqService_Start();
        NqTransfer_Start();
        ASSERT_TRUE(NqConfigSetBool("app:save-as.dont-show-folder-picker", true));
        write("/Photos/keep.png", "old");
        NqFsHostSetFreeSpace(1 << 20);
    }
    void TearDown() override {
        drain();
        NqTransfer_Stop();
        NqService_Stop();
        NqEventHandler_Stop();
        NqSysEvents_Stop();
        for (const std::string& p : files("/Photos")) NqFsDelete(p.c_str());
        NqFsHostSetFreeSpace(1 << 20);
        NqConfigAdminStop();
        EventSuite::TearDown();
    }
    static void write(const char* path, const std::string& bytes) {
        int32_t fd = NqFsOpen(path, 770);
        ASSERT_GE(fd, 0);
        NqFsWrite(fd, bytes.data(), int32_t(bytes.size()));
        NqFsClose(fd);
    }
    static std::string read(const std::string& path) {
        int32_t fd = NqFsOpen(path.c_str(), kNqFsReadOnly);
        if (fd < 0) return "<none>";
        std::string out;
        char buf[64];
        for (int32_t n; (n = NqFsRead(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
        NqFsClose(fd);
        return out;
    }
    static std::vector<std::string> files(const char* folder) {
        std::vector<std::string> out;
        NqFsListing* l = NqFsListFolder(folder);
        char path[kNqFsMaxPath];
        bool dir = false;
        while (l && NqFsListNext(l, path, &dir)) out.push_back(path);
        if (l) NqFsListClose(l);
        return out;
    }
    // Saves the object under the typed name; the result and the path the service chose.
    int32_t save(Download* object, const char* typed, std::string* path) {
        Results* results = new Results;
        NaSaveAsService* s =
            NaSaveAsService::Start(object, new NqEvent(kNotify_NqEvent, results->getSinkID()));
        drain();
        if (results->got.empty()) {
            // The name prompt's answer, as its OK key sends it.
            NqEvent* ok = NaSaveAsService::NewEvent(NaSaveAsService::kNameEntered, s->getSinkID());
            ok->addInt(NqCommonDialog::kResponseParam, 0);
            ok->addString(NqCommonDialog::kNewNameEntry, typed);
            if (path) *path = "";
            NqEvent::Post(ok);
            // The path is known once the name was taken.
            NqEvent_DispatchOne();
            if (path && results->got.empty()) *path = s->getPath().text();
            drain();
        }
        int32_t r = results->got.empty() ? -1 : results->got.back();
        EXPECT_EQ(results->got.size(), 1u) << "one answer";
        results->Release();
        return r;
    }
};

TEST_F(SaveAs, SavesUnderAUniqueNameWithTheTypesExtension) {
    Download* pic = new Download("holiday.png", "image/png", "PNGDATA-1234");
    std::string path;
    EXPECT_EQ(save(pic, "holiday", &path), 1);
    EXPECT_EQ(path, "/Photos/holiday.png");
    EXPECT_EQ(read("/Photos/holiday.png"), "PNGDATA-1234");
    // The same name again, and a name taken by another file: new paths, nothing overwritten.
    EXPECT_EQ(save(pic, "holiday", &path), 1);
    EXPECT_NE(path, "/Photos/holiday.png");
    EXPECT_EQ(read(path), "PNGDATA-1234");
    EXPECT_EQ(save(pic, "keep", &path), 1);
    EXPECT_NE(path, "/Photos/keep.png");
    EXPECT_EQ(read("/Photos/keep.png"), "old");
    pic->Release();
}

TEST_F(SaveAs, RefusesBadNamesAndAFullStorageBeforeWriting) {
    Download* pic = new Download("x.png", "image/png", "0123456789");
    std::vector<std::string> before = files("/Photos");
    for (const char* name : {"../x", "a/b", "a\\b", "..", ".", "\xff\xfe", "a\x01", "", "x..",
                             "..y"}) {
        EXPECT_EQ(save(pic, name, nullptr), 0) << name;
    }
    EXPECT_EQ(files("/Photos"), before) << "nothing written";
    NqFsHostSetFreeSpace(9);
    EXPECT_EQ(save(pic, "big", nullptr), 0);
    EXPECT_EQ(files("/Photos"), before) << "no partial file";
    NqFsHostSetFreeSpace(10);
    EXPECT_EQ(save(pic, "fits", nullptr), 1);
    EXPECT_EQ(read("/Photos/fits.png"), "0123456789");
    pic->Release();
}

TEST_F(SaveAs, NameRules) {
    struct Case {
        const char* name;
        bool allowed;
    } cases[] = {{"photo", true},  {"my.photo", true}, {"caf\xc3\xa9", true}, {"a..b", true},
                 {"..", false},    {"../x", false},    {"x/..", false},        {"a/b", false},
                 {"a\\b", false},  {".", false},       {"\xc3", false},        {"tab\t", false},
                 {"x..", false},   {"..x", false},     {"a...b", false}};
    for (const Case& c : cases)
        EXPECT_EQ(NaSaveAsService::NameAllowed(c.name, int32_t(strlen(c.name))), c.allowed)
            << c.name;
    const char nul[] = {'a', '\0', 'b'};
    EXPECT_FALSE(NaSaveAsService::NameAllowed(nul, 3));
}

TEST_F(SaveAs, NamedHandlerSavesTheChosenObjectOfTheList) {
    ASSERT_TRUE(NaSaveAsService::Register());
    EXPECT_FALSE(NaSaveAsService::Register()) << "one registration";
    auto* list = new NaSaveAsObjectList;
    Download* first = new Download("a.png", "image/png", "FIRST");
    Download* second = new Download("b.png", "image/png", "SECOND");
    list->append(first);
    list->append(second);
    first->Release();
    second->Release();
    struct Case {
        int32_t index;
        int32_t result;
        std::string bytes; // of the file saved as "pick"
    } cases[] = {{1, 1, "SECOND"}, {7, 0, "<none>"}, {-1, 0, "<none>"}};
    for (const Case& k : cases) {
        Results* results = new Results;
        NqEvent* request = new NqEvent(kNotify_NqEvent, 0);
        request->addRefCnt(NaSaveAsService::kObjectListParam, list);
        request->addInt(NaSaveAsService::kObjectIndexParam, k.index);
        request->addEvent(NaSaveAsService::kResponseParam,
                          new NqEvent(kNotify_NqEvent, results->getSinkID()));
        ASSERT_TRUE(NqEventHandler::Dispatch(NaSaveAsService::kHandlerName, request,
                                             NqEventHandler::kGlobal_Search));
        drain();
        NaSaveAsService* s = NaSaveAsService::LastRequested();
        if (k.result == 1) {
            // The name prompt is up; its OK answer saves the chosen object.
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(results->got.empty());
            NqEvent* ok = NaSaveAsService::NewEvent(NaSaveAsService::kNameEntered, s->getSinkID());
            ok->addInt(NqCommonDialog::kResponseParam, 0);
            ok->addString(NqCommonDialog::kNewNameEntry, "pick");
            NqEvent::Post(ok);
            drain();
        } else {
            EXPECT_EQ(s, nullptr) << "no service for index " << k.index;
        }
        EXPECT_EQ(results->got, std::vector<int32_t>{k.result}) << k.index;
        EXPECT_EQ(read("/Photos/pick.png"), k.bytes) << k.index;
        if (k.result == 1) NqFsDelete("/Photos/pick.png");
        results->Release();
    }
    list->Release();
    NaSaveAsService::Unregister();
    EXPECT_FALSE(NqEventHandler::IsRegistered(NaSaveAsService::kHandlerName,
                                              NqEventHandler::kGlobal_Search));
}

// The save-items view keeps the list it offers: choosing a row saves that object through the
// handler (the name prompt's OK writes its bytes), a row past the end or of an older list
// chooses nothing, an empty list is not offered and leaves the offered one.
TEST_F(SaveAs, TheSaveItemsViewSavesTheChosenRowOfTheListItOffers) {
    ASSERT_TRUE(NaSaveAsService::Register());
    auto* list = new NaSaveAsObjectList;
    for (auto* d : {new Download("a", "image/png", "FIRST"), new Download("b", "image/png", "SECOND")}) {
        list->append(d);
        d->Release();
    }
    NaSaveAsService::ShowItems(list); // no application here: no popup, the list is offered
    EXPECT_EQ(NaSaveAsService::OfferedItems(), list);
    auto* empty = new NaSaveAsObjectList;
    EXPECT_FALSE(NaSaveAsService::ShowItems(empty));
    EXPECT_EQ(NaSaveAsService::OfferedItems(), list);
    empty->Release();
    list->Release(); // the view keeps its own reference
    EXPECT_FALSE(NaSaveAsService::PickItem(2));
    EXPECT_FALSE(NaSaveAsService::PickItem(-1));
    ASSERT_TRUE(NaSaveAsService::PickItem(1));
    drain();
    NaSaveAsService* s = NaSaveAsService::LastRequested();
    ASSERT_NE(s, nullptr);
    NqEvent* ok = NaSaveAsService::NewEvent(NaSaveAsService::kNameEntered, s->getSinkID());
    ok->addInt(NqCommonDialog::kResponseParam, 0);
    ok->addString(NqCommonDialog::kNewNameEntry, "pick");
    NqEvent::Post(ok);
    drain();
    EXPECT_EQ(read("/Photos/pick.png"), "SECOND");
    NqFsDelete("/Photos/pick.png");
    NaSaveAsService::Unregister();
}

} // namespace
