// The folder service's view over a folder object: picker mode with and without multi-select,
// mark mode and the marked rows picked and read back by the host, the soft-key query's
// selection, the initial selection, container rows and the folder events (codes 0-10).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/common/NqFolderDataSource.h"
#include "browser/finder/NqFolderService.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/content/nq_folder.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/apps/common/NqTabManager.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqImageView.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/widget/NqFixedViewLink.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// A 1 x 1 24-bit BMP of one grey.
NqImage* grey_picture(uint8_t level) {
    uint8_t f[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0,
                     0,   0,   1,  0, 0, 0, 1, 0, 24, 0};
    f[54] = f[55] = f[56] = level;
    return NqImage::CreateFromBytes(f, int32_t(sizeof f));
}

// Rows a, b, c, d (d holds other rows); marking allowed; opening and going back are the
// folder's when told so.
class TestFolder : public NqFolderDataSource {
  public:
    TestFolder() {
        setTitle("Files");
        for (const char* name : {"a", "b", "c", "d"}) {
            auto* e = new NqFolderEntry;
            e->setString(NqFolderEntry::kNameString, name);
            e->setString(NqFolderEntry::kURLString, (std::string("file:/pics/") + name).c_str());
            appendRow(e);
        }
    }
    bool canMark() override { return true; }
    // The preview column: a picture for rows a and c.
    NqImage* getImage(int32_t number, int32_t row) override {
        if (number == 1 && (row == 0 || row == 2)) return grey_picture(uint8_t(100 + row));
        return NqFolderDataSource::getImage(number, row);
    }
    bool isContainer(int32_t row, bool) override { return row == 3; }
    bool openRow(int32_t row, int32_t) override {
        opened.push_back(row);
        return opensItself;
    }
    bool goBack() override { return goesBack; }
    bool takeFolderEvent(NqEvent*) override { return accepts; }
    std::vector<int32_t> opened;
    bool opensItself = false, goesBack = false, accepts = true;
};

class FolderObject : public NqContent {
  public:
    explicit FolderObject(TestFolder* f) : fFolder(f) {}
    ~FolderObject() override { fFolder->Release(); }
    uint32_t getCapabilities() override { return kCanDataSource; }
    bool getInfo(uint32_t*) override { return false; }
    NqDataSource* getDataSource() override { return fFolder; }
    TestFolder* fFolder;
};

class Host : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqPluginEvent* p = NqPluginEvent::FromEvent(e);
        if (!p) return false;
        switch (p->getMessage()) {
        case NqPluginEvent::kURL_Message:
            told.push_back(std::string("url ") + p->getURL());
            break;
        case NqPluginEvent::kBack_Message:
            told.push_back("back");
            break;
        case NqPluginEvent::kPickURL_Message: {
            std::string line = "pick";
            if (NqSharedStringBag* bag = p->getURLs()) {
                NqString s;
                for (int32_t i = 0; bag->get(i, &s); i++)
                    line += std::string(" ") + s.text();
                bag->Release();
            }
            told.push_back(line);
            break;
        }
        default:
            break;
        }
        return true;
    }
    std::vector<std::string> told;
};

class FolderMarking : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        host_ = new Host;
        folder_ = new TestFolder;
        FolderObject* content = new FolderObject(folder_);
        folder_->AddRef(); // the content's
        view_ = new NqFolderServiceView(content, 0);
        content->Release();
        NqEventSink::AddListener(view_, host_);
        app_->addChild(view_, -1);
        view_->setSizePixels(176, 150);
        uidemo::harness_run(20);
    }
    void TearDown() override {
        view_->removeFromParent();
        view_->Release();
        folder_->Release();
        host_->Release();
        ViewSuite::TearDown();
    }
    void command(uint32_t cmd) {
        NqCmdEvent e(cmd, 0, view_->getSinkID());
        view_->HandleEvent(&e);
    }
    void plugin(NqPluginEvent* e) { view_->HandleEvent(e); }
    void pickerMode(bool multi) {
        NqPluginEvent mode(NqPluginEvent::kMode_Message, int32_t(0), view_->getSinkID());
        plugin(&mode);
        NqPluginEvent ms(NqPluginEvent::kMultiSelect_Message, multi, view_->getSinkID());
        plugin(&ms);
    }
    // Toggles the mark of a row through the menu's own marking command.
    void mark(int32_t row) {
        view_->getMenu()->setSelection(row);
        NqCmdEvent e(1, 0, view_->getMenu()->getSinkID());
        view_->getMenu()->HandleEvent(&e);
    }
    bool offered(uint32_t cmd) {
        NqSoftKeys* keys = view_->getShownSoftKeys();
        return keys && keys->isCommandVisible(cmd, 0, view_->getSinkID()) &&
               keys->isCommandEnabled(cmd, 0, view_->getSinkID());
    }
    // The soft-key query's answer: "rowindex", then the count and the indices.
    std::vector<int32_t> query() {
        NqEvent e(kCmd_NqEvent, 0);
        EXPECT_TRUE(view_->handleSoftKey(&e, 0));
        std::vector<int32_t> out;
        int32_t row = -2, count = -1;
        NqDataSourceEvent::GetRowIndex(&e, &row);
        out.push_back(row);
        e.findInt("selectioncount", &count);
        out.push_back(count);
        NqMID* mid = e.findMid("selectionindices");
        for (int32_t i = 0; mid && i < count; i++) {
            int32_t v = -1;
            NqMidRead(mid, i * 4, 4, &v);
            out.push_back(v);
        }
        return out;
    }
    Host* host_ = nullptr;
    TestFolder* folder_ = nullptr;
    NqFolderServiceView* view_ = nullptr;
};

TEST_F(FolderMarking, PickerWithoutMultiSelectPicksTheCurrentRowOnly) {
    pickerMode(false);
    EXPECT_FALSE(offered(NqFolderServiceView::kMark_Cmd)) << "no marking without multi-select";
    EXPECT_TRUE(offered(NqFolderServiceView::kSelect_Cmd));
    EXPECT_FALSE(offered(NqFolderServiceView::kOpen_Cmd));
    EXPECT_EQ(view_->getAction(), NqFolderServiceView::kPick_Action);
    view_->getMenu()->setSelection(1);
    command(NqFolderServiceView::kSelect_Cmd);
    EXPECT_EQ(host_->told, std::vector<std::string>{"pick file:/pics/b"});
    // A row that holds others is opened, not picked.
    view_->getMenu()->setSelection(3);
    view_->updateSoftKeys();
    EXPECT_FALSE(offered(NqFolderServiceView::kSelect_Cmd));
    EXPECT_TRUE(offered(NqFolderServiceView::kOpen_Cmd));
    EXPECT_EQ(view_->getAction(), NqFolderServiceView::kOpen_Action);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(FolderMarking, MarkedRowsArePickedTogetherAndReadBack) {
    pickerMode(true);
    EXPECT_TRUE(offered(NqFolderServiceView::kMark_Cmd));
    EXPECT_FALSE(offered(NqFolderServiceView::kStopMarking_Cmd));
    // Outside mark mode the query reports the current row alone.
    view_->getMenu()->setSelection(2);
    EXPECT_EQ(query(), (std::vector<int32_t>{2, 1, 2}));
    command(NqFolderServiceView::kMark_Cmd);
    ASSERT_TRUE(view_->inMarkMode());
    EXPECT_FALSE(offered(NqFolderServiceView::kMark_Cmd));
    EXPECT_TRUE(offered(NqFolderServiceView::kStopMarking_Cmd));
    EXPECT_EQ(view_->getMenu()->getDataSource()->getRowCount(), 4) << "the rows stay";
    // In mark mode with nothing marked: count 0, and nothing to select.
    EXPECT_EQ(query(), (std::vector<int32_t>{2, 0}));
    EXPECT_FALSE(offered(NqFolderServiceView::kSelect_Cmd));
    mark(0);
    mark(2);
    view_->updateSoftKeys();
    EXPECT_EQ(query(), (std::vector<int32_t>{2, 2, 0, 2}));
    EXPECT_TRUE(offered(NqFolderServiceView::kSelect_Cmd));
    command(NqFolderServiceView::kSelect_Cmd);
    EXPECT_EQ(host_->told, std::vector<std::string>{"pick file:/pics/a file:/pics/c"});
    // Unmarking one leaves the other; stopping drops the marks.
    mark(0);
    EXPECT_EQ(query(), (std::vector<int32_t>{0, 1, 2}));
    command(NqFolderServiceView::kStopMarking_Cmd);
    EXPECT_FALSE(view_->inMarkMode());
    EXPECT_EQ(query(), (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(FolderMarking, QueriesTheViewSendsItselfAreLeftAlone) {
    NqEvent own(kCmd_NqEvent, view_->getSinkID());
    EXPECT_TRUE(view_->handleSoftKey(&own, 0));
    int32_t count = -1;
    EXPECT_FALSE(own.findInt("selectioncount", &count));
}

TEST_F(FolderMarking, InitialSelectionAndOpening) {
    NqPluginEvent initial(NqPluginEvent::kInitialSelection_Message, "file:/pics/c",
                          view_->getSinkID());
    plugin(&initial);
    EXPECT_EQ(view_->getMenu()->getSelection(), 2);
    NqPluginEvent unknown(NqPluginEvent::kInitialSelection_Message, "file:/pics/zz",
                          view_->getSinkID());
    plugin(&unknown);
    EXPECT_EQ(view_->getMenu()->getSelection(), 2) << "a URL no row has selects nothing new";
    // Browsing mode: Open; the folder declines, so the URL goes to the host.
    EXPECT_TRUE(offered(NqFolderServiceView::kOpen_Cmd));
    EXPECT_FALSE(offered(NqFolderServiceView::kSelect_Cmd));
    command(NqFolderServiceView::kOpen_Cmd);
    EXPECT_EQ(host_->told, std::vector<std::string>{"url file:/pics/c"});
    // A folder that opens the row itself: no URL, the row remembered.
    host_->told.clear();
    folder_->opensItself = true;
    view_->getMenu()->setSelection(3);
    command(NqFolderServiceView::kOpen_Cmd);
    EXPECT_TRUE(host_->told.empty());
    EXPECT_EQ(folder_->opened, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(view_->countSavedSelections(), 2);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(FolderMarking, FolderEventCodes) {
    struct Case {
        uint16_t code;
        const char* param;    // "name=value" (an integer) or "name:text"; nil for none
        bool accepts;         // the folder's answer to code 0
        int32_t selectBefore; // the row selected before the event
        std::vector<std::string> told;
        int32_t selectionAfter; // -2: not checked
        bool markModeAfter;
        int32_t savedAfter; // saved selections (two pushed first: rows 1 and 3)
    } cases[] = {
        {0, nullptr, true, 1, {}, -2, false, 0},
        {0, nullptr, false, 1, {"back"}, -2, false, 2},
        {1, nullptr, true, 2, {}, 0, false, 2},
        {2, nullptr, true, 0, {}, 3, false, 1},
        {3, nullptr, true, 2, {}, 0, false, 2},
        {4, nullptr, true, 1, {}, 1, false, 2}, // browsing mode: nothing to pick (reported)
        {5, "categoryURL:cat:nq_images", true, 0, {"url cat:nq_images"}, 0, false, 2},
        {5, "categoryTabIndex=0", true, 2, {}, 2, false, 3},
        {7, nullptr, true, 1, {}, 1, true, 2},
        {8, nullptr, true, 1, {}, 1, false, 2},
        {9, nullptr, true, 1, {}, 1, false, 2},
        {10, "rowId=3", true, 0, {}, 3, false, 2},
        {10, "rowId=9", true, 0, {}, 0, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " " << (c.param ? c.param : ""));
        if (view_->inMarkMode()) command(NqFolderServiceView::kStopMarking_Cmd);
        while (view_->countSavedSelections())
            view_->restoreSelection();
        folder_->opensItself = true;
        view_->getMenu()->setSelection(1);
        command(NqFolderServiceView::kOpen_Cmd);
        view_->getMenu()->setSelection(3);
        command(NqFolderServiceView::kOpen_Cmd);
        host_->told.clear();
        folder_->accepts = c.accepts;
        view_->getMenu()->setSelection(c.selectBefore);
        NqFolderEvent e(c.code, view_->getSinkID());
        if (c.param) {
            std::string p = c.param;
            size_t eq = p.find('='), colon = p.find(':');
            if (eq != std::string::npos && (colon == std::string::npos || eq < colon))
                e.addInt(p.substr(0, eq).c_str(), std::stoi(p.substr(eq + 1)));
            else
                e.addString(p.substr(0, colon).c_str(), p.substr(colon + 1).c_str());
        }
        NqMenuView* menuBefore = view_->getMenu();
        view_->HandleEvent(&e);
        if (c.code == 9) {
            EXPECT_NE(view_->getMenu(), menuBefore) << "another view: the views made again";
            EXPECT_EQ(view_->getMenu()->getDataSource()->getRowCount(), 4);
        }
        EXPECT_EQ(host_->told, c.told);
        if (c.selectionAfter != -2) {
            EXPECT_EQ(view_->getMenu()->getSelection(), c.selectionAfter);
        }
        EXPECT_EQ(view_->inMarkMode(), c.markModeAfter);
        EXPECT_EQ(view_->countSavedSelections(), c.savedAfter);
        new_asserts();
    }
    // Codes outside 0-10 are reported.
    NqFolderEvent odd(11, view_->getSinkID());
    view_->HandleEvent(&odd);
    EXPECT_EQ(new_asserts(), 1u);
}

// The default layout's preview image shows the selected row's picture, and its soft keys (with
// the applications' texts) are addressed to the view.
TEST_F(FolderMarking, PreviewAndSoftKeysComeFromTheLayout) {
    ASSERT_TRUE(view_->fromLayout());
    auto* preview = static_cast<NqImageView*>(view_->findByName("static-image-1", nullptr));
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(view_->getLink(), nullptr);
    EXPECT_EQ(view_->getLink()->imageView(1), preview);
    // 48 pixels square in the bottom right corner of the 176 x 150 view, over the rows.
    EXPECT_EQ(std::vector<int32_t>({preview->getX() >> 16, preview->getY() >> 16,
                                    preview->getWidth() >> 16, preview->getHeight() >> 16}),
              std::vector<int32_t>({124, 98, 48, 48}));
    struct Step {
        int32_t row;
        bool picture;
    } steps[] = {{0, true}, {1, false}, {2, true}, {3, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.row);
        view_->getMenu()->setSelection(s.row);
        uidemo::harness_run(5);
        EXPECT_EQ(view_->getLink()->getRow(), s.row);
        EXPECT_EQ(preview->getImage() != nullptr, s.picture);
    }
    view_->updateSoftKeys();
    NqSoftKeys* keys = view_->getShownSoftKeys();
    ASSERT_NE(keys, nullptr);
    struct Key {
        uint32_t command;
        const char* label;
    } labels[] = {{NqFolderServiceView::kBack_Cmd, "Back"},
                  {NqFolderServiceView::kMark_Cmd, "Mark Items"},
                  {NqFolderServiceView::kStopMarking_Cmd, "Stop Marking"}};
    for (const Key& k : labels) {
        NqSKItem* item = keys->findCommand(k.command, 0, view_->getSinkID());
        ASSERT_NE(item, nullptr) << k.command;
        EXPECT_STREQ(item->getLabel(), k.label);
    }
    EXPECT_FALSE(offered(NqFolderServiceView::kStopMarking_Cmd));
    EXPECT_EQ(new_asserts(), 0u);
}

// A folder whose layout document is a file of the suite's ("file:" skin) is made from that
// document; one outside the suite's files, one that is no document and one past the size a
// layout may have are not read, and the default layout is used.
TEST_F(FolderMarking, ALayoutDocumentInAFileMakesTheView) {
    const std::string layout =
        "<view><justify-layout/><tabmanager id='tabmanager'><menu id='content'>"
        "<box type='normal' height='30'><rect width='-1' style='solid' color='#ffffffff'/>"
        "<text color='#ff000000'/></box></menu></tabmanager>"
        "<softkeys><cmd command='17015' label='Away' intent='1'/></softkeys></view>";
    auto put = [](const char* path, const std::string& text) {
        int32_t fd = NqFsOpen(path, kNqFsWriteOnly | kNqFsCreate, 0);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(NqFsWrite(fd, text.data(), int32_t(text.size())), int32_t(text.size()));
        NqFsClose(fd);
    };
    put("/skins/own.xml", layout);
    put("/skins/junk.xml", "not a document <<<");
    put("/skins/big.xml", layout + std::string(40000, ' '));
    struct Case {
        const char* skin;
        const char* back; // the Back key's label: "Away" from the file, "Back" by default
    } cases[] = {
        {"file:/skins/own.xml", "Away"},  {"file:/skins/../skins/own.xml", "Back"},
        {"file:/skins/junk.xml", "Back"}, {"file:/skins/big.xml", "Back"},
        {"file:/skins/none.xml", "Back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        auto* folder = new TestFolder;
        folder->setSkin(c.skin);
        FolderObject* content = new FolderObject(folder);
        auto* view = new NqFolderServiceView(content, 0);
        content->Release();
        EXPECT_TRUE(view->fromLayout());
        view->updateSoftKeys();
        NqSKItem* back = view->getShownSoftKeys()
                             ? view->getShownSoftKeys()->findCommand(NqFolderServiceView::kBack_Cmd,
                                                                     0, view->getSinkID())
                             : nullptr;
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back->getLabel(), c.back);
        EXPECT_EQ(view->getMenu()->getDataSource()->getRowCount(), 4);
        view->Release();
    }
    for (const char* f : {"/skins/own.xml", "/skins/junk.xml", "/skins/big.xml"})
        NqFsDelete(f);
    new_asserts();
}

// Entering a level (1), leaving it (2) and reloading (3) each bring a new content menu into the
// tab manager; the preview and the soft keys follow the new menu, and leaving restores the row.
TEST_F(FolderMarking, EachLevelGetsANewContentMenu) {
    folder_->opensItself = true;
    view_->getMenu()->setSelection(2);
    command(NqFolderServiceView::kOpen_Cmd);
    for (uint16_t code : {uint16_t(1), uint16_t(3), uint16_t(2)}) {
        SCOPED_TRACE(code);
        NqMenuView* before = view_->getMenu();
        before->AddRef();
        NqFolderEvent e(code, view_->getSinkID());
        view_->HandleEvent(&e);
        uidemo::harness_run(40);
        EXPECT_NE(view_->getMenu(), before);
        EXPECT_EQ(view_->getTabManager()->getContent(), static_cast<NqView*>(view_->getMenu()));
        EXPECT_EQ(view_->getMenu()->getDataSource()->getRowCount(), 4);
        EXPECT_EQ(view_->getMenu()->getSelection(), code == 2 ? 2 : 0);
        EXPECT_EQ(view_->getLink()->getRow(), view_->getMenu()->getSelection());
        // The old menu no longer drives the preview.
        before->setSelection(1);
        EXPECT_EQ(view_->getLink()->getRow(), view_->getMenu()->getSelection());
        before->Release();
        view_->getMenu()->setSelection(1);
        uidemo::harness_run(5);
        EXPECT_EQ(view_->getLink()->getRow(), 1);
        view_->getMenu()->setSelection(code == 2 ? 2 : 0);
        uidemo::harness_run(5);
    }
    EXPECT_EQ(view_->countSavedSelections(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(FolderMarking, BackGoesUpInTheFolderOrToTheHost) {
    command(NqFolderServiceView::kBack_Cmd);
    EXPECT_EQ(host_->told, std::vector<std::string>{"back"});
    host_->told.clear();
    folder_->goesBack = true;
    folder_->opensItself = true;
    command(NqFolderServiceView::kOpen_Cmd);
    command(NqFolderServiceView::kBack_Cmd);
    EXPECT_TRUE(host_->told.empty()) << "the folder went up itself";
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
