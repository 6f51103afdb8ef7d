// The "cat" service: a request reaches the folder service with a folder content whose rows are
// the category folder's; a preview answers 1 at once without content; bad paths are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/apps/ams/NaFileService.h"
#include "browser/apps/ams/NqCategoryContent.h"
#include "browser/apps/ams/NqCategorySupport.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/finder/NqFolderService.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/skin/NqUISkin.h"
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
        // The views made here outside an application took the current skin, which lives on
        // this test's heap: it goes with it, as at shutdown.
        NqUISkin::Shutdown();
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

// The soft keys a view shows written out: "N" for a command of the view, "N@" for one of
// another sink (the category's), "-" before a disabled one, a submenu as "LABEL{...}".
class ShownKeys : public NqSoftKeys::Visitor {
  public:
    explicit ShownKeys(uint32_t view) : fView(view) {}
    bool visitCommand(uint32_t command, uint16_t, uint32_t target, Entry& entry) override {
        if (!(getFlags(entry) & NqSKItem::kVisible_Flag)) return true;
        space();
        if (!(getFlags(entry) & NqSKItem::kEnabled_Flag)) text += "-";
        text += std::to_string(command);
        if (target != fView) {
            text += "@";
            other = target;
        }
        return true;
    }
    bool beginSoftKeys(NqSoftKeys*, int32_t, Entry& entry) override {
        space();
        text += std::string(getLabel(entry) ? getLabel(entry) : "") + "{";
        open = true;
        return true;
    }
    bool endSoftKeys(NqSoftKeys*, int32_t, Entry&) override {
        text += "}";
        return true;
    }
    static ShownKeys of(NqFolderServiceView* view) {
        ShownKeys t(view->getSinkID());
        if (NqSoftKeys* keys = view->getShownSoftKeys())
            keys->accept(&t, NqSoftKeys::kALL_EntryTypes);
        return t;
    }
    std::string text;
    uint32_t other = 0; // the sink of the last command of another sink

  private:
    void space() {
        if (!text.empty() && !open) text += " ";
        open = false;
    }
    uint32_t fView;
    bool open = false;
};

// The folder view shows the category's soft keys for the selected row (a file's, without a
// selection, while marking), each command addressed to the category content; pressed, a
// command carries the view's selection, and the content acts on the rows it names.
TEST_F(CategoryService, TheFolderViewOffersTheCategorysKeysAndTheirCommandsActOnTheSelection) {
    ASSERT_TRUE(NaFileService::Register());
    NqFolderService_Register();
    make("/Photos/sk/a.png");
    make("/Photos/sk/b.png");
    make("/Photos/sk/sub/c.png");
    ASSERT_TRUE(NqFsHostSetAttributes("/Photos/sk/a.png", 0xD00)); // may be deleted
    Carried* carried = new Carried;
    ASSERT_TRUE(NqService::RequestURL("cat:/Photos/sk",
                                      new NqEvent(kNotify_NqEvent, carried->getSinkID())));
    drain();
    ASSERT_NE(carried->content, nullptr);
    auto* view =
        static_cast<NqFolderServiceView*>(static_cast<NqView*>(carried->content->createView(0, 0)));
    ASSERT_NE(view, nullptr);
    drain();
    NqDataSource* rows = view->getMenu()->getDataSource();
    std::vector<std::string> names = names_of(rows);
    auto row_of = [&](const char* name) {
        auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : int32_t(it - names.begin());
    };
    ASSERT_GE(row_of("a"), 0);
    ASSERT_GE(row_of("sub"), 0);
    const std::string tail = " 17015 17031"; // Back and Mark Items, the layout's
    struct Case {
        const char* row;
        const char* keys;
    } cases[] = {
        {"a", "17001 17007@ 17004@ 17021@ -17733@ "},
        {"sub", "17001 17735@ 17734@ -17733@ "},
    };
    for (const Case& k : cases) {
        view->getMenu()->setSelection(row_of(k.row));
        view->updateSoftKeys();
        ShownKeys shown = ShownKeys::of(view);
        std::string want = std::string(k.keys) + "Sort{17729@ 17730@ 17731@ 17732@}";
        if (std::string(k.row) == "a") want += " 17029@ 17008@";
        EXPECT_EQ(shown.text, want + tail) << k.row;
    }

    // Delete pressed on the file "a": the command reaches the content with the selection,
    // and the content asks whether to delete that one file.
    view->getMenu()->setSelection(row_of("a"));
    view->updateSoftKeys();
    uint32_t content = ShownKeys::of(view).other;
    ASSERT_NE(content, 0u);
    auto* category = static_cast<NqCategoryContent*>(NqEventSink::Lookup(content));
    ASSERT_NE(category, nullptr);
    NqCmdEvent* press = new NqCmdEvent(NqCategoryContent::kCmdDelete, 0, content);
    EXPECT_TRUE(view->handleSoftKey(press, 0));
    int32_t count = -1;
    EXPECT_TRUE(press->findInt("selectioncount", &count));
    EXPECT_EQ(count, 1);
    uint32_t before = DevAssertCount();
    NqEvent::Post(press);
    drain();
    EXPECT_EQ(DevAssertCount(), before) << DevAssertLast().expression;
    EXPECT_EQ(category->getState(), int32_t(NqCategoryContent::kDeleteSelection));
    NqEvent* yes = new NqCategoryEvent(NqCategoryEvent::kDeleteAnswer, content, -1);
    yes->addInt(NqCommonDialog::kResponseParam, 0);
    NqEvent::Post(yes);
    drain();
    NqFsStatus st;
    EXPECT_NE(NqFsStat("/Photos/sk/a.png", &st), 0) << "the selected file is deleted";
    EXPECT_EQ(NqFsStat("/Photos/sk/b.png", &st), 0) << "the other stays";
    names = names_of(view->getMenu()->getDataSource());
    EXPECT_EQ(row_of("a"), -1) << "and leaves the rows";

    // Marking: nothing marked offers none of the category's keys, a marked row its set for
    // several rows.
    NqCmdEvent mark(NqFolderServiceView::kMark_Cmd, 0, view->getSinkID());
    view->HandleEvent(&mark);
    ASSERT_TRUE(view->inMarkMode());
    EXPECT_EQ(ShownKeys::of(view).text, "17015 17032") << "nothing marked";
    view->getMenu()->setSelection(row_of("b"));
    NqCmdEvent toggle(1, 0, view->getMenu()->getSinkID());
    view->getMenu()->HandleEvent(&toggle);
    view->updateSoftKeys();
    EXPECT_EQ(ShownKeys::of(view).text,
              "17004@ Sort{17729@ 17730@ 17731@ 17732@} 17029@ 17008@ 17015 17032");
    view->Release();
    carried->Release();
    new_asserts();
}

// The category's views reach the folder view as a "Change view" submenu of the other views;
// picking one makes the view's menus again from that view's layout (one the resources do not
// hold falls back to the default), and the submenu then offers the first.
TEST_F(CategoryService, ChangeViewInTheFolderViewMakesItsViewsAgain) {
    ASSERT_TRUE(NaFileService::Register());
    NqFolderService_Register();
    make("/Photos/cw/a.png");
    ASSERT_TRUE(NqConfigSetString("app:files.categories..7.path", "/Photos/cw"));
    ASSERT_TRUE(NqConfigSetString("app:files.categories..7.skin..1.url", "res:25000"));
    ASSERT_TRUE(NqConfigSetString("app:files.categories..7.skin..1.name", "List"));
    ASSERT_TRUE(NqConfigSetString("app:files.categories..7.skin..2.url", "res:24999"));
    ASSERT_TRUE(NqConfigSetString("app:files.categories..7.skin..2.name", "Grid"));
    Carried* carried = new Carried;
    ASSERT_TRUE(NqService::RequestURL("cat:/Photos/cw",
                                      new NqEvent(kNotify_NqEvent, carried->getSinkID())));
    drain();
    ASSERT_NE(carried->content, nullptr);
    auto* view =
        static_cast<NqFolderServiceView*>(static_cast<NqView*>(carried->content->createView(0, 0)));
    ASSERT_NE(view, nullptr);
    drain();
    view->updateSoftKeys();
    ShownKeys shown = ShownKeys::of(view);
    const std::string rowKeys = "17001 17007@ 17004@ 17021@ -17733@ "
                                "Sort{17729@ 17730@ 17731@ 17732@} 17029@ 17008@ ";
    EXPECT_EQ(shown.text, rowKeys + "Change view{1@} 17015 17031");
    uint32_t views = shown.other; // the submenu's commands go to the category's view list
    NqMenuView* menu = view->getMenu();
    NqEvent::Post(new NqCmdEvent(1, 0, views));
    drain();
    EXPECT_NE(view->getMenu(), menu) << "the views are made again";
    EXPECT_TRUE(view->fromLayout());
    EXPECT_EQ(names_of(view->getMenu()->getDataSource()), std::vector<std::string>{"a"});
    EXPECT_EQ(ShownKeys::of(view).text, rowKeys + "Change view{0@} 17015 17031");
    view->Release();
    carried->Release();
    new_asserts();
}

// What the view tells its host it picked.
class PickSeen : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqPluginEvent* p = NqPluginEvent::FromEvent(e);
        if (p && p->getMessage() == NqPluginEvent::kPickURL_Message && p->getURL())
            picked.push_back(p->getURL());
        return true;
    }
    std::vector<std::string> picked;
};

// A folder pick: the row that picks the folder shown, labelled with the request's verb,
// answers that folder's URL when it is picked.
TEST_F(CategoryService, TheRowThatPicksTheFolderAnswersTheFolder) {
    ASSERT_TRUE(NaFileService::Register());
    NqFolderService_Register();
    make("/Photos/pk/a.png");
    Carried* carried = new Carried;
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest,
                                       new NqEvent(kNotify_NqEvent, carried->getSinkID()), 0, 0);
    NqFinderPicker::SetPickType(request, NqFinderPicker::kRolePick); // a folder
    auto* verb = new NqStringPairRef("Save", "Save here...");
    NqFinderPicker::SetSelectVerb(request, verb);
    verb->Release();
    ASSERT_TRUE(NqService::DispatchURL("cat:/Photos/pk", request));
    drain();
    ASSERT_NE(carried->content, nullptr);
    auto* view =
        static_cast<NqFolderServiceView*>(static_cast<NqView*>(carried->content->createView(0, 0)));
    ASSERT_NE(view, nullptr);
    drain();
    std::vector<std::string> names = names_of(view->getMenu()->getDataSource());
    auto here = std::find(names.begin(), names.end(), "Save here...");
    ASSERT_NE(here, names.end()) << ::testing::PrintToString(names);
    int32_t row = int32_t(here - names.begin());
    NqString url;
    EXPECT_TRUE(view->getFolder()->getRowURL(row, &url));
    EXPECT_STREQ(url.text(), "file:/Photos/pk");
    PickSeen* seen = new PickSeen;
    NqEventSink::AddListener(view, seen);
    NqPluginEvent mode(NqPluginEvent::kMode_Message, int32_t(0), view->getSinkID());
    view->HandleEvent(&mode);
    view->getMenu()->setSelection(row);
    view->updateSoftKeys();
    // The Select key is the verb's first text, the category's (the view adds none of its own).
    std::vector<std::string> labels;
    for (NqSKItem* i = view->getShownSoftKeys()->first(); i; i = i->fNext)
        labels.push_back(i->getLabel() ? i->getLabel() : "");
    EXPECT_EQ(labels.empty() ? "" : labels[0], "Save") << ::testing::PrintToString(labels);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Select"), 0);
    view->pick();
    EXPECT_EQ(seen->picked, std::vector<std::string>{"file:/Photos/pk"});
    NqEventSink::RemoveListener(view, seen);
    seen->Release();
    view->Release();
    carried->Release();
    new_asserts();
}

} // namespace
