// The folder service on uidemo's host loop: a mark-up folder's rows through the service's
// content and view, "No Items" for an empty folder, opening a row (its URL to the host, the
// row remembered and selected again when the folder is shown again), Back, and contents that
// are no folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/common/NqTabManager.h"
#include "browser/finder/NqFolderService.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "tests/browser/view/view_fixture.h"

namespace {

const char kHome[] =
    "<folder><title>Home</title><item src=\"resource:games\">Games</item>"
    "<item label=\"Apps\" src=\"app:\"/><item src=\"resource:stuff\">My Stuff</item></folder>";

NqContent* folder_content(const char* text) {
    NqMID* doc = NqMidFromBytes(text, int32_t(strlen(text)), 3);
    NqContent* c = NqContent::CreateFromMID(doc, "text/xml", nullptr, 0, nullptr);
    NqMidUnref(doc);
    return c;
}

// What the view tells its host.
class Host : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqPluginEvent* p = NqPluginEvent::FromEvent(e);
        if (!p) return false;
        if (p->getMessage() == NqPluginEvent::kURL_Message)
            told.push_back(std::string("url ") + p->getURL());
        if (p->getMessage() == NqPluginEvent::kBack_Message) told.push_back("back");
        if (p->getMessage() == NqPluginEvent::kTitle_Message)
            told.push_back(std::string("title ") + p->getTitle());
        return true;
    }
    std::vector<std::string> told;
};

class FolderService : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        host_ = new Host;
    }
    void TearDown() override {
        host_->Release();
        ViewSuite::TearDown();
    }
    NqFolderServiceView* view(const char* text) {
        NqContent* c = folder_content(text);
        NqFolderServiceView* v = new NqFolderServiceView(c, 0);
        c->Release();
        NqEventSink::AddListener(v, host_);
        app_->addChild(v, -1);
        v->setSizePixels(176, 150);
        uidemo::harness_run(50);
        return v;
    }
    static std::vector<std::string> rows(NqFolderServiceView* v) {
        std::vector<std::string> r;
        NqDataSource* s = v->getMenu()->getDataSource();
        for (int32_t i = 0; s && i < s->getRowCount(); i++) {
            NqString t;
            s->getString(&t, 0, i);
            r.push_back(t.text());
        }
        return r;
    }
    void command(NqView* v, uint32_t cmd) {
        NqCmdEvent e(cmd, 0, v->getSinkID());
        v->HandleEvent(&e);
    }
    Host* host_ = nullptr;
};

// The answer to a request: the content it carries.
class Answer : public NqEventSink {
  public:
    ~Answer() override {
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

TEST_F(FolderService, TheServiceShowsAMarkupFolder) {
    NqFolderService_Register();
    EXPECT_TRUE(NqService::IsRegistered("kelvane/folder"));
    Answer* answer = new Answer;
    NqContent* c = folder_content(kHome);
    NqEvent* response = new NqEvent(kCustom_NqEvent, answer->getSinkID());
    ASSERT_TRUE(NqService::RequestWithContent("kelvane/folder", c, response));
    c->Release();
    uidemo::harness_run(10);
    ASSERT_NE(answer->content, nullptr);
    EXPECT_TRUE(answer->content->getCapabilities() & NqContent::kCanView);
    auto* v =
        static_cast<NqFolderServiceView*>(static_cast<NqView*>(answer->content->createView(0, 0)));
    ASSERT_NE(v, nullptr);
    app_->addChild(v, -1);
    EXPECT_EQ(rows(v), (std::vector<std::string>{"Games", "Apps", "My Stuff"}));
    v->removeFromParent();
    v->Release();
    answer->Release();
    new_asserts();
}

TEST_F(FolderService, RowsOpenBackAndSelectionRestored) {
    NqFolderServiceView* v = view(kHome);
    // Without a layout of its own the folder is shown with the default layout document: its
    // tab manager holds the content menu that lists the rows.
    EXPECT_TRUE(v->fromLayout());
    EXPECT_EQ(v->getTabManager()->getContent(), static_cast<NqView*>(v->getMenu()));
    EXPECT_EQ(rows(v), (std::vector<std::string>{"Games", "Apps", "My Stuff"}));
    EXPECT_STREQ(v->getFolder()->getTitle().text(), "Home");
    EXPECT_EQ(v->getMenu()->getSelection(), 0);
    NqPluginEvent shown(NqPluginEvent::kParams_Message, 0u, nullptr, v->getSinkID());
    v->HandleEvent(&shown);
    EXPECT_EQ(host_->told, std::vector<std::string>{"title Home"});
    host_->told.clear();
    v->getMenu()->setSelection(2);
    command(v, NqFolderServiceView::kOpen_Cmd);
    EXPECT_EQ(host_->told, std::vector<std::string>{"url resource:stuff"});
    EXPECT_EQ(v->countSavedSelections(), 1);
    // The host comes back to the folder: the opened row is selected again.
    v->getMenu()->setSelection(0);
    NqPluginEvent again(NqPluginEvent::kParams_Message, 5u, nullptr, v->getSinkID());
    v->HandleEvent(&again);
    EXPECT_EQ(v->getMenu()->getSelection(), 2);
    EXPECT_EQ(v->countSavedSelections(), 0);
    host_->told.clear();
    command(v, NqFolderServiceView::kBack_Cmd);
    EXPECT_EQ(host_->told, std::vector<std::string>{"back"});
    v->removeFromParent();
    v->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(FolderService, EmptyFoldersAndContentsThatAreNoFolder) {
    NqFolderServiceView* v = view("<folder><title>Empty</title></folder>");
    EXPECT_TRUE(rows(v).empty());
    EXPECT_EQ(v->getMenu()->getSelection(), -1);
    command(v, NqFolderServiceView::kOpen_Cmd);
    EXPECT_TRUE(host_->told.empty()) << "nothing to open";
    v->removeFromParent();
    v->Release();
    // A document that does not parse gives a folder without rows, not a failure.
    v = view("<folder><item src=");
    EXPECT_TRUE(rows(v).empty());
    v->removeFromParent();
    v->Release();
    new_asserts();
}

} // namespace
