// The "cat" service: a request reaches the folder service with a folder content whose rows are
// the category folder's; a preview answers 1 at once without content; bad paths are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/apps/ams/NaFileService.h"
#include "browser/finder/NqFolderService.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/event_fixture.h"

namespace {

// What the folder service received: the content's type and its rows' names.
std::vector<std::string>& folder_seen() {
    static std::vector<std::string> s;
    return s;
}
NqContent* folder_service(uint16_t message, NqContent* content, NqEvent*) {
    if (message != NqServiceEvent::kRequest || !content) return nullptr;
    NqString type;
    content->getMimeType(&type);
    folder_seen().push_back(std::string("type ") + type.text());
    if (NqDataSource* rows = content->getDataSource()) {
        for (int32_t r = 0; r < rows->getRowCount(); r++) {
            NqString name;
            rows->getString(&name, 0, r);
            folder_seen().push_back(name.text());
        }
    }
    content->AddRef();
    return content;
}

// The results of the responses it gets.
class Answers : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        results.push_back(NqServiceEvent::GetResult(e));
        return true;
    }
    std::vector<int32_t> results;
};

class CategoryService : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqConfigAdminStart();
        NqSysEvents_Start();
        NqService_Start();
        NqFileDataCache_Start();
        folder_seen().clear();
    }
    void TearDown() override {
        drain();
        NqFileDataCache_Stop();
        NqService_Stop();
        NqEventHandler_Stop();
        NqSysEvents_Stop();
        for (const std::string& p : made_)
            NqFsDelete(p.c_str());
        NqConfigAdminStop();
        EventSuite::TearDown();
    }
    void make(const std::string& path) {
        int32_t fd = NqFsOpen(path.c_str(), 770);
        ASSERT_GE(fd, 0) << path;
        NqFsClose(fd);
        made_.push_back(path);
    }
    std::vector<std::string> made_;
};

TEST_F(CategoryService, RequestsGoToTheFolderServicePreviewsAnswerAtOnce) {
    ASSERT_TRUE(NaFileService::Register());
    EXPECT_FALSE(NaFileService::Register()) << "the name is taken";
    ASSERT_TRUE(NqService::RegisterContentHandler("kelvane/folder", true, 2, folder_service));
    make("/Photos/cs/one.png");
    Answers* answers = new Answers;
    ASSERT_TRUE(NqService::RequestURL("cat:/Photos/cs",
                                      new NqEvent(kNotify_NqEvent, answers->getSinkID())));
    drain();
    ASSERT_GE(folder_seen().size(), 2u);
    EXPECT_EQ(folder_seen()[0], "type kelvane/folder");
    EXPECT_EQ(folder_seen()[1], "one");

    // A preview of a category: result 1, no content, answered at once.
    NqEvent* response = new NqEvent(kNotify_NqEvent, answers->getSinkID());
    EXPECT_TRUE(NqService::RequestPreviewURL("cat:/Photos/cs", response, nullptr));
    drain();
    // Bad paths are refused: nothing reaches the folder service.
    folder_seen().clear();
    uint32_t before = DevAssertCount();
    NqService::RequestURL("cat://host/x", new NqEvent(kNotify_NqEvent, answers->getSinkID()));
    drain();
    EXPECT_TRUE(folder_seen().empty());
    EXPECT_GT(DevAssertCount(), before);
    new_asserts();
    ASSERT_GE(answers->results.size(), 3u);
    EXPECT_EQ(answers->results[0], 1);
    EXPECT_EQ(answers->results[1], 1) << "the preview's result";
    EXPECT_EQ(answers->results[2], 0) << "a refused path";
    answers->Release();
}

TEST_F(CategoryService, FileRequestsForFoldersAndUntypedFilesAnswerZero) {
    NqContentService_RegisterFiles();
    ASSERT_TRUE(NqService::RegisterContentHandler("image/png", true, 2, folder_service));
    make("/Photos/fs/pic.png");
    make("/Photos/fs/notes.qqq");
    Answers* answers = new Answers;
    for (const char* url :
         {"file:/Photos/fs", "file:/Photos/fs/notes.qqq", "file:/Photos/fs/pic.png"})
        NqService::RequestURL(url, new NqEvent(kNotify_NqEvent, answers->getSinkID()));
    drain();
    EXPECT_EQ(answers->results, (std::vector<int32_t>{0, 0, 1}));
    answers->Release();
}

// The content a request's answer carries.
class Carried : public NqEventSink {
  public:
    ~Carried() override {
        if (content) content->Release();
    }
    bool HandleEvent(NqEvent* e) override {
        if (NqRefCnt* c = e->findRefCnt(kServiceContent)) {
            c->AddRef();
            content = static_cast<NqContent*>(c);
        }
        return true;
    }
    NqContent* content = nullptr;
};

std::vector<std::string> names_of(NqDataSource* rows) {
    std::vector<std::string> out;
    for (int32_t r = 0; rows && r < rows->getRowCount(); r++) {
        NqString name;
        rows->getString(&name, 0, r);
        out.push_back(name.text());
    }
    return out;
}

// Through the real folder service: the category's rows in the view's menu, the category's
// title and its folder to the view (not the bare sorted rows), and back at the category's own
// folder left to the view's host.
class BackSeen : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqPluginEvent* p = NqPluginEvent::FromEvent(e);
        if (p && p->getMessage() == NqPluginEvent::kBack_Message) backs++;
        return true;
    }
    int backs = 0;
};

TEST_F(CategoryService, TheFolderServiceShowsACategory) {
    ASSERT_TRUE(NaFileService::Register());
    NqFolderService_Register();
    make("/Photos/cv/one.png");
    Carried* carried = new Carried;
    ASSERT_TRUE(NqService::RequestURL("cat:/Photos/cv",
                                      new NqEvent(kNotify_NqEvent, carried->getSinkID())));
    drain();
    ASSERT_NE(carried->content, nullptr);
    auto* view =
        static_cast<NqFolderServiceView*>(static_cast<NqView*>(carried->content->createView(0, 0)));
    ASSERT_NE(view, nullptr);
    std::vector<std::string> rows = names_of(view->getMenu()->getDataSource());
    EXPECT_EQ(rows, (std::vector<std::string>{"one"}));
    EXPECT_EQ(names_of(view->getFolder()), rows) << "the folder reads as the category's rows";
    NqString url;
    EXPECT_TRUE(view->getFolder()->getRowURL(0, &url));
    EXPECT_NE(std::string(url.text()).find("one.png"), std::string::npos) << url.text();
    EXPECT_TRUE(view->getFolder()->canMark());
    EXPECT_FALSE(view->getFolder()->isContainer(0, false)) << "a file row";
    BackSeen* seen = new BackSeen;
    NqEventSink::AddListener(view, seen);
    NqCmdEvent back(NqFolderServiceView::kBack_Cmd, 0, view->getSinkID());
    view->HandleEvent(&back);
    EXPECT_EQ(seen->backs, 1) << "the category's own folder: back goes to the host";
    NqEventSink::RemoveListener(view, seen);
    seen->Release();
    view->Release();
    carried->Release();
    new_asserts();
}

} // namespace
