// The category content's file operations over the host file layer: rename (the extension kept
// only when there was one, names that could leave the folder refused), delete one and several
// (a read-only file is refused without a question), delete all, and the folder stack.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/ams/NqCategoryContent.h"
#include "browser/apps/ams/NqCategoryDatasourceManager.h"
#include "browser/apps/ams/NqCategoryEntry.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "tests/browser/event_fixture.h"

namespace {

// The folder events the content sends.
class FolderLog : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (NqFolderEvent::IsFolderEvent(e)) codes.push_back(e->getFast16());
        return true;
    }
    std::vector<int> codes;
};

class CategoryFiles : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqConfigAdminStart();
        NqSysEvents_Start();
        NqService_Start();
        NqFileDataCache_Start();
    }
    void TearDown() override {
        if (c_) c_->Release();
        drain();
        NqFileDataCache_Stop();
        NqService_Stop();
        NqEventHandler_Stop();
        NqSysEvents_Stop();
        for (const char* folder : {"/Photos/rn", "/Photos/rn/sub", "/Photos", "/Photos/pk/only"}) {
            NqFsListing* l = NqFsListFolder(folder);
            char path[kNqFsMaxPath];
            bool dir = false;
            std::vector<std::string> all;
            while (l && NqFsListNext(l, path, &dir))
                if (!dir) all.push_back(path);
            if (l) NqFsListClose(l);
            for (const std::string& p : all) NqFsDelete(p.c_str());
        }
        NqConfigAdminStop();
        EventSuite::TearDown();
    }
    // A file; writable unless asked otherwise (read, rename, delete bits).
    void make(const char* path, bool writable = true) {
        int32_t fd = NqFsOpen(path, 770);
        ASSERT_GE(fd, 0) << path;
        NqFsWrite(fd, "x", 1);
        NqFsClose(fd);
        ASSERT_TRUE(NqFsHostSetAttributes(path, writable ? 0xD00 : 0x400));
    }
    static bool exists(const char* path) {
        NqFsStatus st{};
        return NqFsStat(path, &st) == kNqFsErrOk;
    }
    NqCategoryContent* open(const char* path, int32_t mode = 0) {
        c_ = new NqCategoryContent(path, nullptr, mode, "Here");
        drain();
        return c_;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        NqDataSource* rows = c_->getEntries();
        for (int32_t r = 0; rows && r < rows->getRowCount(); r++) {
            NqString n;
            rows->getString(&n, 0, r);
            out.push_back(n.text());
        }
        return out;
    }
    int32_t row(const char* name) {
        std::vector<std::string> n = names();
        for (size_t i = 0; i < n.size(); i++)
            if (n[i] == name) return int32_t(i);
        return -1;
    }
    // The user's answer to the content's question: Yes/OK (0) or No/Cancel (1).
    void answer(uint16_t kind, int32_t atRow, int32_t response, const char* typed = nullptr) {
        NqEvent* e = new NqCategoryEvent(kind, c_->getSinkID(), atRow);
        e->addInt(NqCommonDialog::kResponseParam, response);
        if (typed) e->addString(NqCommonDialog::kNewNameEntry, typed);
        NqEvent::Post(e);
        drain();
    }
    static bool printed(const char* text) { return std::strstr(DevPrintCaptured(), text); }
    NqCategoryContent* c_ = nullptr;
};

TEST_F(CategoryFiles, RenameKeepsOnlyAnExtensionThatWasThere) {
    make("/Photos/rn/shot.png");
    make("/Photos/rn/README");
    make("/Photos/rn/locked.png", false);
    open("/Photos/rn");
    struct Case {
        const char* from;   // row name
        const char* typed;  // nil: cancelled
        const char* before; // the file renamed
        const char* after;  // where it is then (nil: unchanged)
        const char* notice;
    } cases[] = {
        {"shot", "holiday", "/Photos/rn/shot.png", "/Photos/rn/holiday.png", "File has been renamed"},
        {"README", "notes", "/Photos/rn/README", "/Photos/rn/notes", "File has been renamed"},
        {"holiday", "../x", "/Photos/rn/holiday.png", nullptr, "File could not be renamed"},
        {"holiday", "a/b", "/Photos/rn/holiday.png", nullptr, "File could not be renamed"},
        {"holiday", "a\\b", "/Photos/rn/holiday.png", nullptr, "File could not be renamed"},
        {"holiday", "\xff", "/Photos/rn/holiday.png", nullptr, "File could not be renamed"},
        {"holiday", "", "/Photos/rn/holiday.png", nullptr, "File could not be renamed"},
        {"holiday", nullptr, "/Photos/rn/holiday.png", nullptr, ""},
    };
    for (const Case& k : cases) {
        DevPrintClear();
        int32_t r = row(k.from);
        ASSERT_GE(r, 0) << k.from;
        c_->Rename(r);
        EXPECT_EQ(c_->getState(), NqCategoryContent::kRename);
        answer(NqCategoryEvent::kRenameFileAnswer, r, k.typed ? 0 : 1, k.typed);
        EXPECT_EQ(c_->getState(), NqCategoryContent::kIdle);
        EXPECT_TRUE(printed(k.notice)) << k.typed << ": " << DevPrintCaptured();
        if (k.after) {
            EXPECT_FALSE(exists(k.before)) << k.typed;
            EXPECT_TRUE(exists(k.after)) << k.typed;
        } else {
            EXPECT_TRUE(exists(k.before)) << (k.typed ? k.typed : "cancel");
        }
    }
    EXPECT_FALSE(exists("/Photos/x")) << "nothing left the folder";
    EXPECT_FALSE(exists("/Photos/rn/notes.")) << "no trailing dot";
    EXPECT_GE(row("notes"), 0) << "the row shows the new name";
    // A read-only file is not asked for a name.
    DevPrintClear();
    c_->Rename(row("locked"));
    EXPECT_EQ(c_->getState(), NqCategoryContent::kIdle);
    EXPECT_TRUE(printed("File could not be renamed because it is read-only."));
}

TEST_F(CategoryFiles, DeleteOneSeveralAndAll) {
    make("/Photos/rn/a.png");
    make("/Photos/rn/b.png");
    make("/Photos/rn/c.png");
    make("/Photos/rn/ro.png", false);
    open("/Photos/rn");
    c_->SortBy(NqCategoryContent::kCmdByName);
    // One read-only file: the notice, no question.
    DevPrintClear();
    int32_t ro = row("ro");
    c_->DeleteSelection(&ro, 1);
    EXPECT_EQ(c_->getState(), NqCategoryContent::kIdle);
    EXPECT_TRUE(printed("File could not be deleted because it is read-only."));
    EXPECT_TRUE(exists("/Photos/rn/ro.png"));
    // One writable file: asked; No keeps it, Yes deletes it and the rows follow.
    int32_t a = row("a");
    c_->DeleteSelection(&a, 1);
    EXPECT_EQ(c_->getState(), NqCategoryContent::kDeleteSelection);
    answer(NqCategoryEvent::kDeleteAnswer, -1, 1);
    EXPECT_TRUE(exists("/Photos/rn/a.png"));
    c_->DeleteSelection(&a, 1);
    DevPrintClear();
    answer(NqCategoryEvent::kDeleteAnswer, -1, 0);
    EXPECT_FALSE(exists("/Photos/rn/a.png"));
    EXPECT_TRUE(printed("File has been deleted"));
    c_->SortBy(NqCategoryContent::kCmdByName);
    c_->SortBy(NqCategoryContent::kCmdByName);
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "ro"}));
    // Several, one of them read-only: the others go.
    int32_t several[] = {row("b"), row("ro")};
    c_->DeleteSelection(several, 2);
    DevPrintClear();
    answer(NqCategoryEvent::kDeleteAnswer, -1, 0);
    EXPECT_FALSE(exists("/Photos/rn/b.png"));
    EXPECT_TRUE(exists("/Photos/rn/ro.png"));
    EXPECT_TRUE(printed("Some files could not be deleted."));
    // Delete All: every writable file.
    c_->DeleteAll();
    DevPrintClear();
    answer(NqCategoryEvent::kDeleteAllAnswer, -1, 0);
    EXPECT_FALSE(exists("/Photos/rn/c.png"));
    EXPECT_TRUE(exists("/Photos/rn/ro.png"));
    EXPECT_TRUE(printed("Some files could not be deleted."));
    EXPECT_EQ(names(), (std::vector<std::string>{"ro"}));
    EXPECT_EQ(c_->getState(), NqCategoryContent::kIdle);
}

TEST_F(CategoryFiles, FoldersAreEnteredAndLeft) {
    make("/Photos/rn/top.png");
    make("/Photos/rn/sub/in.png");
    open("/Photos/rn");
    FolderLog* log = new FolderLog;
    NqEventSink::AddListener(c_, log);
    EXPECT_FALSE(c_->GoUp()) << "the category's own folder";
    c_->EnterFolder("/Photos/rn/sub", NqCategoryContent::kEntered);
    drain();
    EXPECT_STREQ(c_->getCurrentFolder().text(), "/Photos/rn/sub");
    EXPECT_EQ(names(), (std::vector<std::string>{"in"}));
    EXPECT_TRUE(c_->GoUp());
    drain();
    EXPECT_STREQ(c_->getCurrentFolder().text(), "/Photos/rn");
    EXPECT_EQ(log->codes, (std::vector<int>{NqCategoryContent::kEntered, NqCategoryContent::kLeft}));
    NqEventSink::RemoveListener(c_, log);
    log->Release();
    c_->Release();
    c_ = nullptr;
    // Picking in a folder of one sub-folder goes on in that sub-folder.
    make("/Photos/pk/only/deep.png");
    open("/Photos/pk", NqCategoryDatasourceManager::kPickFile);
    EXPECT_STREQ(c_->getCurrentFolder().text(), "/Photos/pk/only");
    EXPECT_EQ(names(), (std::vector<std::string>{"deep"}));
}

} // namespace
