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
#include "browser/apps/common/NqIconRegistry.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/storage/posix/nq_mime_map.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/view/NqProgressMgr.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tests/browser/event_fixture.h"

namespace {

// The folder events the content sends.
class FolderLog : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (NqFolderEvent::IsFolderEvent(e)) codes.push_back(e->getFast16());
        if (const char* url = e->findString("categoryURL")) urls.push_back(url);
        return true;
    }
    std::vector<int> codes;
    std::vector<std::string> urls;
};

// A soft-key set written out: commands by number ("-" before a disabled one), a submenu as
// "LABEL{...}", Select and a command of another sink as "LABEL=N".
class KeysText : public NqSoftKeys::Visitor {
  public:
    explicit KeysText(uint32_t sink) : fSink(sink) {}
    bool visitCommand(uint32_t command, uint16_t, uint32_t target, Entry& entry) override {
        space();
        if (!(getFlags(entry) & NqSKItem::kEnabled_Flag)) text += "-";
        if (target != fSink || command == NqCategoryContent::kCmdSelect)
            text += std::string(getLabel(entry) ? getLabel(entry) : "") + "=";
        text += std::to_string(command);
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
    static std::string of(NqSoftKeys* set, uint32_t sink) {
        if (!set) return "(none)";
        KeysText t(sink);
        set->accept(&t, NqSoftKeys::kALL_EntryTypes);
        set->Release();
        return t.text;
    }
    std::string text;

  private:
    void space() {
        if (!text.empty() && !open) text += " ";
        open = false;
    }
    uint32_t fSink;
    bool open = false;
};

// A progress handler that writes down the transactions and cancels at an update, when asked.
struct Progress : NqProgressHandler {
    static inline std::vector<std::string> log;
    static inline int32_t cancelAt = -1; // the update (counted from 0) that answers cancelled
    static inline int32_t updates = 0;
    void begin(int32_t t, const char* text, uint32_t flags) override {
        log.push_back("begin " + std::to_string(t) + " " + text +
                      (flags & NqProgressMgr::kCancellable_TransactionFlags ? " cancellable" : ""));
    }
    bool update(int32_t) override { return updates++ != cancelAt; }
    void end(int32_t t) override { log.push_back("end " + std::to_string(t)); }
    void poll() override {}
    static NqProgressHandler* make() { return new Progress; }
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
        NqFinderPicker_Stop(); // the shared filters of the picker's requests, as at shutdown
        NqFileDataCache_Stop();
        NqService_Stop();
        NqEventHandler_Stop();
        NqSysEvents_Stop();
        for (const char* folder : {"/Photos/rn", "/Photos/rn/sub", "/Photos/rn/dst", "/Photos",
                                   "/Photos/pk/only", "/Photos/rn/sub/deep", "/Photos/rn/other",
                                   "/Photos/rn/renamed", "/Photos/rn/renamed/deep"}) {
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
    static std::string read(const char* path) {
        int32_t fd = NqFsOpen(path, kNqFsReadOnly);
        if (fd < 0) return "(none)";
        char buf[64];
        int32_t n = NqFsRead(fd, buf, sizeof buf);
        NqFsClose(fd);
        return std::string(buf, n > 0 ? size_t(n) : 0);
    }
    static void write(const char* path, const char* text) {
        int32_t fd = NqFsOpen(path, 770);
        ASSERT_GE(fd, 0) << path;
        NqFsWrite(fd, text, int32_t(std::strlen(text)));
        NqFsClose(fd);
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
    // A soft key's command as the folder view hands it on: the marked rows in
    // "selectioncount" and "selectionindices" (nil rows: the view gave none).
    bool command(int32_t cmd, std::vector<int32_t> rows, bool withSelection = true) {
        NqCmdEvent e(uint32_t(cmd), 0, c_->getSinkID());
        if (withSelection) {
            e.addInt("selectioncount", int32_t(rows.size()));
            int32_t none = 0;
            NqMID* mid =
                NqMidFromBytes(rows.empty() ? static_cast<const void*>(&none) : rows.data(),
                               int32_t(rows.size() * sizeof(int32_t)), 0);
            if (mid) {
                e.addMid("selectionindices", mid);
                NqMidUnref(mid);
            }
        }
        bool handled = c_->HandleEvent(&e);
        drain();
        return handled;
    }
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

TEST_F(CategoryFiles, MoveAndCopyIntoAPickedFolderNeverOverwrite) {
    make("/Photos/rn/a.png");
    make("/Photos/rn/b.png");
    make("/Photos/rn/locked.png", false);
    write("/Photos/rn/dst/b.png", "kept");
    open("/Photos/rn");
    FolderLog* log = new FolderLog;
    NqEventSink::AddListener(c_, log);
    struct Case {
        bool move;
        std::vector<const char*> rows;
        const char* notice; // "" none
        std::vector<const char*> there, gone;
    } cases[] = {
        // b.png is in the destination already: it stays as it was, a.png goes.
        {true, {"a", "b"}, "Could not move files", {"/Photos/rn/dst/a.png", "/Photos/rn/b.png"},
         {"/Photos/rn/a.png"}},
        {true, {"locked"}, "File could not be moved because it is read-only.",
         {"/Photos/rn/locked.png"}, {"/Photos/rn/dst/locked.png"}},
        {false, {"locked"}, "", {"/Photos/rn/locked.png", "/Photos/rn/dst/locked.png"}, {}},
        {false, {"b"}, "Could not copy file", {"/Photos/rn/b.png"}, {}},
    };
    for (const Case& k : cases) {
        DevPrintClear();
        log->codes.clear();
        log->urls.clear();
        std::vector<int32_t> rows;
        for (const char* n : k.rows) rows.push_back(row(n));
        for (int32_t r : rows) ASSERT_GE(r, 0);
        c_->PickDestination(rows.data(), int32_t(rows.size()), k.move);
        drain();
        auto* picked = new NqCategoryEvent(NqCategoryEvent::kDestinationPicked, c_->getSinkID(), -1);
        NqFinderPicker::SetPick(picked, "cat:/Photos/rn/dst/");
        NqEvent::Post(picked);
        drain();
        EXPECT_EQ(c_->getState(), NqCategoryContent::kIdle);
        if (*k.notice) EXPECT_TRUE(printed(k.notice)) << k.notice << ": " << DevPrintCaptured();
        else EXPECT_EQ(std::strstr(DevPrintCaptured(), "Could not"), nullptr) << DevPrintCaptured();
        for (const char* p : k.there) EXPECT_TRUE(exists(p)) << p;
        for (const char* p : k.gone) EXPECT_FALSE(exists(p)) << p;
        EXPECT_EQ(read("/Photos/rn/dst/b.png"), "kept");
        EXPECT_EQ(log->urls, std::vector<std::string>{"cat:/Photos/rn/dst"});
        ASSERT_GE(log->codes.size(), 2u);
        EXPECT_EQ(log->codes[0], NqCategoryContent::kStopMarking);
        EXPECT_EQ(log->codes[1], NqCategoryContent::kSwitchTo);
    }
    EXPECT_EQ(read("/Photos/rn/dst/locked.png"), "x") << "a copy has the source's bytes";
    NqEventSink::RemoveListener(c_, log);
    log->Release();
}

TEST_F(CategoryFiles, NewFolderNamesChangeViewAndMarking) {
    make("/Photos/rn/a.png");
    open("/Photos/rn");
    FolderLog* log = new FolderLog;
    NqEventSink::AddListener(c_, log);
    for (const char* typed : {"../up", "a/b", "\xc3", ""}) {
        DevPrintClear();
        NqCmdEvent cmd(NqCategoryContent::kCmdNewFolder, 0, c_->getSinkID());
        EXPECT_TRUE(c_->HandleEvent(&cmd));
        answer(NqCategoryEvent::kNewFolderAnswer, -1, 0, typed);
        EXPECT_TRUE(printed("Folder could not be created")) << typed;
        EXPECT_FALSE(exists("/Photos/up")) << typed;
    }
    NqCmdEvent view(NqCategoryContent::kCmdChangeView, 0, c_->getSinkID());
    view.addString("url", "cat-view:grid");
    EXPECT_TRUE(c_->HandleEvent(&view));
    EXPECT_STREQ(c_->getViewURL().text(), "cat-view:grid");
    NqCmdEvent mark(NqCategoryContent::kCmdMark, 0, c_->getSinkID());
    NqCmdEvent stop(NqCategoryContent::kCmdStopMarking, 0, c_->getSinkID());
    EXPECT_TRUE(c_->HandleEvent(&mark));
    EXPECT_TRUE(c_->HandleEvent(&stop));
    drain();
    EXPECT_EQ(log->codes, (std::vector<int>{NqCategoryContent::kViewChanged,
                                            NqCategoryContent::kMarkItems,
                                            NqCategoryContent::kStopMarking}));
    NqEventSink::RemoveListener(c_, log);
    log->Release();
}

TEST_F(CategoryFiles, NewFoldersAreMadeEmptyListedRenamedAndDeleted) {
    make("/Photos/rn/a.png");
    open("/Photos/rn");
    auto is_folder = [](const char* path) {
        NqFsStatus st{};
        return NqFsStat(path, &st) == kNqFsErrOk && (st.attributes & kNqFsAttrDir);
    };
    struct Case {
        const char* typed;
        const char* notice;
    } cases[] = {
        {"Trip", "Folder created"},
        {"Trip", "Folder could not be created"},  // the name is taken
        {"a.png", "Folder could not be created"}, // a file has it
    };
    for (const Case& k : cases) {
        DevPrintClear();
        NqCmdEvent cmd(NqCategoryContent::kCmdNewFolder, 0, c_->getSinkID());
        EXPECT_TRUE(c_->HandleEvent(&cmd));
        answer(NqCategoryEvent::kNewFolderAnswer, -1, 0, k.typed);
        EXPECT_TRUE(printed(k.notice)) << k.typed << ": " << DevPrintCaptured();
    }
    EXPECT_TRUE(is_folder("/Photos/rn/Trip"));
    EXPECT_TRUE(exists("/Photos/rn/a.png") && !is_folder("/Photos/rn/a.png"));
    int32_t r = row("Trip");
    ASSERT_GE(r, 0) << "the empty folder is listed";
    EXPECT_EQ(c_->getEntries()->getInteger(8, r), 2) << "as a folder row";
    // The empty folder opens with no rows, and keeps a file put into it.
    NqFsListing* inside = NqFsListFolder("/Photos/rn/Trip");
    char path[kNqFsMaxPath];
    bool dir = false;
    ASSERT_NE(inside, nullptr);
    EXPECT_FALSE(NqFsListNext(inside, path, &dir));
    NqFsListClose(inside);
    // Renamed, it is the new name only; deleted, it is gone.
    DevPrintClear();
    EXPECT_TRUE(command(NqCategoryContent::kCmdRenameFolder, {r}));
    answer(NqCategoryEvent::kRenameFolderAnswer, r, 0, "Holiday");
    EXPECT_TRUE(printed("Folder has been renamed")) << DevPrintCaptured();
    EXPECT_TRUE(is_folder("/Photos/rn/Holiday"));
    EXPECT_FALSE(exists("/Photos/rn/Trip"));
    r = row("Holiday");
    ASSERT_GE(r, 0);
    EXPECT_TRUE(command(NqCategoryContent::kCmdDeleteFolder, {r}));
    answer(NqCategoryEvent::kDeleteFolderAnswer, r, 0);
    EXPECT_TRUE(printed("Folder has been deleted")) << DevPrintCaptured();
    EXPECT_FALSE(exists("/Photos/rn/Holiday"));
    EXPECT_LT(row("Holiday"), 0);
    // Straight into a category folder; never in the root, below a missing folder, as "..",
    // or in a reserved folder.
    EXPECT_EQ(NqCategory::CreateFolder("/Photos/pk"), 0);
    EXPECT_TRUE(is_folder("/Photos/pk"));
    EXPECT_EQ(NqCategory::CreateFolder("/Photos/pk"), kNqFsErrExists);
    EXPECT_LT(NqCategory::CreateFolder("/Loose"), 0);
    EXPECT_LT(NqCategory::CreateFolder("/Photos/none/deeper"), 0);
    EXPECT_LT(NqCategory::CreateFolder("/Photos/.."), 0);
    EXPECT_LT(NqCategory::CreateFolder("/sys/x"), 0);
    EXPECT_FALSE(exists("/Loose") || exists("/Photos/none") || exists("/sys/x"));
    EXPECT_EQ(NqFsRemoveFolder("/Photos/pk"), 0);
    EXPECT_FALSE(exists("/Photos/pk"));
}

TEST_F(CategoryFiles, TheUnnamedCategoryShowsTheCategoriesAsTabsOfPeers) {
    make("/Photos/rn/a.png");
    make("/Audio/song.wav");
    open("");
    NqDataSource* peers = c_->getPeers();
    ASSERT_NE(peers, nullptr);
    std::vector<std::string> paths;
    for (int32_t r = 0; r < peers->getRowCount(); r++) {
        NqString name, path;
        EXPECT_TRUE(peers->getString(&name, 0, r) && !name.isEmpty()) << r;
        peers->getString(&path, 1, r);
        paths.push_back(path.text());
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/Photos", "/Audio", "/Video", "/Games", "/Apps",
                                               "/Other"}));
    // The first tab is shown: its folder's rows.
    EXPECT_EQ(c_->getCurrentPeer(), 0);
    EXPECT_STREQ(c_->getCurrentFolder().text(), "/Photos");
    EXPECT_GE(row("rn"), 0);
    EXPECT_FALSE(c_->GoUp()) << "a tab's own folder is the top";
    FolderLog* log = new FolderLog;
    NqEventSink::AddListener(c_, log);
    c_->SelectPeer(1);
    drain();
    EXPECT_STREQ(c_->getCurrentFolder().text(), "/Audio");
    EXPECT_EQ(names(), std::vector<std::string>{"song"});
    EXPECT_EQ(log->codes, std::vector<int>{NqCategoryContent::kReloaded});
    // The same tab again, or one past the peers, changes nothing.
    c_->SelectPeer(1);
    c_->SelectPeer(6);
    c_->SelectPeer(-1);
    drain();
    EXPECT_EQ(c_->getCurrentPeer(), 1);
    EXPECT_EQ(log->codes.size(), 1u);
    // Inside a tab, folders open and back returns to the tab's folder.
    c_->SelectPeer(0);
    drain();
    c_->EnterFolder("/Photos/rn", NqCategoryContent::kEntered);
    EXPECT_EQ(names(), std::vector<std::string>{"a"});
    EXPECT_TRUE(c_->GoUp());
    EXPECT_STREQ(c_->getCurrentFolder().text(), "/Photos");
    NqEventSink::RemoveListener(c_, log);
    log->Release();
    // A category of its own has no peers.
    c_->Release();
    open("/Photos");
    EXPECT_EQ(c_->getPeers(), nullptr);
    EXPECT_EQ(c_->getCurrentPeer(), -1);
    NqFsDelete("/Audio/song.wav");
}

TEST_F(CategoryFiles, AStorageChangeReadsThePeersAgainAfterTheOperationUnderWay) {
    make("/Photos/rn/a.png");
    open("");
    FolderLog* log = new FolderLog;
    NqEventSink::AddListener(c_, log);
    c_->SelectPeer(1);
    drain();
    log->codes.clear();
    NqSysNotifyEvent storage(kNqStorageChangeBit, 0);
    NqSysEvents_Broadcast(&storage);
    drain();
    EXPECT_EQ(log->codes, std::vector<int>{NqCategoryContent::kTabsChanged});
    EXPECT_EQ(c_->getCurrentPeer(), 0) << "the peers read again, the first shown";
    EXPECT_STREQ(c_->getCurrentFolder().text(), "/Photos");
    EXPECT_EQ(c_->getPeers()->getRowCount(), 6);
    // Another notification (a category's files) is the rows' business, not the peers'.
    log->codes.clear();
    NqSysNotifyEvent files(NqSysNotifyEvent::kFlashCategory_ChangeBit, 0);
    NqSysEvents_Broadcast(&files);
    drain();
    EXPECT_EQ(log->codes, std::vector<int>{});
    // During a rename the change waits for its end.
    int32_t r = row("rn");
    ASSERT_GE(r, 0);
    EXPECT_TRUE(command(NqCategoryContent::kCmdRenameFolder, {r}));
    EXPECT_EQ(c_->getState(), NqCategoryContent::kRename);
    NqSysEvents_Broadcast(&storage);
    drain();
    EXPECT_EQ(log->codes, std::vector<int>{});
    answer(NqCategoryEvent::kRenameFolderAnswer, r, 1);
    EXPECT_EQ(c_->getState(), NqCategoryContent::kIdle);
    EXPECT_EQ(log->codes,
              (std::vector<int>{NqCategoryContent::kTabsChanged, NqCategoryContent::kReloaded}));
    EXPECT_GE(row("rn"), 0);
    NqEventSink::RemoveListener(c_, log);
    log->Release();
}

TEST_F(CategoryFiles, FoldersAreRenamedAndDeletedWithEverythingBelow) {
    make("/Photos/rn/top.png");
    make("/Photos/rn/sub/in.png");
    make("/Photos/rn/sub/deep/d.png");
    make("/Photos/rn/other/o.png");
    open("/Photos/rn");
    struct Case {
        const char* typed; // nil: cancelled
        const char* notice;
        bool moved; // the files now lie below /Photos/rn/renamed
    } cases[] = {
        {"other", "Folder could not be renamed", false}, // a folder of that name is there
        {"../x", "Folder could not be renamed", false},
        {"a/b", "Folder could not be renamed", false},
        {"\xff", "Folder could not be renamed", false},
        {"", "Folder could not be renamed", false},
        {nullptr, "", false},
        {"renamed", "Folder has been renamed", true},
    };
    for (const Case& k : cases) {
        DevPrintClear();
        int32_t r = row("sub");
        ASSERT_GE(r, 0) << names().size();
        EXPECT_TRUE(command(NqCategoryContent::kCmdRenameFolder, {r}));
        EXPECT_EQ(c_->getState(), NqCategoryContent::kRename);
        answer(NqCategoryEvent::kRenameFolderAnswer, r, k.typed ? 0 : 1, k.typed);
        EXPECT_EQ(c_->getState(), NqCategoryContent::kIdle);
        EXPECT_TRUE(printed(k.notice)) << (k.typed ? k.typed : "cancel") << DevPrintCaptured();
        const char* in = k.moved ? "/Photos/rn/renamed/in.png" : "/Photos/rn/sub/in.png";
        const char* deep = k.moved ? "/Photos/rn/renamed/deep/d.png" : "/Photos/rn/sub/deep/d.png";
        EXPECT_TRUE(exists(in) && exists(deep)) << (k.typed ? k.typed : "cancel");
        EXPECT_EQ(exists("/Photos/rn/sub/in.png"), !k.moved);
        EXPECT_TRUE(exists("/Photos/rn/other/o.png")) << "the other folder is untouched";
        EXPECT_FALSE(exists("/Photos/x") || exists("/Photos/rn/a/b"));
    }
    EXPECT_GE(row("renamed"), 0) << "the row shows the new name";
    // Delete folder asks first; No keeps everything, Yes takes every file below it.
    int32_t r = row("renamed");
    EXPECT_TRUE(command(NqCategoryContent::kCmdDeleteFolder, {r}));
    answer(NqCategoryEvent::kDeleteFolderAnswer, r, 1);
    EXPECT_TRUE(exists("/Photos/rn/renamed/deep/d.png"));
    DevPrintClear();
    EXPECT_TRUE(command(NqCategoryContent::kCmdDeleteFolder, {r}));
    answer(NqCategoryEvent::kDeleteFolderAnswer, r, 0);
    EXPECT_TRUE(printed("Folder has been deleted")) << DevPrintCaptured();
    EXPECT_FALSE(exists("/Photos/rn/renamed/in.png") || exists("/Photos/rn/renamed/deep/d.png"));
    EXPECT_TRUE(exists("/Photos/rn/top.png") && exists("/Photos/rn/other/o.png"));
    EXPECT_LT(row("renamed"), 0) << "the rows follow";
    // A file row is no folder, and a category is never deleted or renamed as one.
    DevPrintClear();
    answer(NqCategoryEvent::kDeleteFolderAnswer, row("top"), 0);
    EXPECT_TRUE(printed("Folder could not be deleted"));
    EXPECT_TRUE(exists("/Photos/rn/top.png"));
    EXPECT_LT(NqCategory::DeleteFolder("/Photos"), 0);
    EXPECT_LT(NqCategory::RenameFolder("/Photos", "Pictures"), 0);
    EXPECT_LT(NqCategory::DeleteFolder("/"), 0);
    EXPECT_TRUE(exists("/Photos/rn/top.png"));
}

TEST_F(CategoryFiles, SoftKeyCommandsActOnTheViewsSelection) {
    make("/Photos/rn/a.png");
    make("/Photos/rn/b.png");
    make("/Photos/rn/c.png");
    open("/Photos/rn");
    c_->SortBy(NqCategoryContent::kCmdByName);
    struct Case {
        int32_t cmd;
        std::vector<const char*> rows;
        bool withSelection;
        bool handled;
        int32_t state; // after the command
    } cases[] = {
        {NqCategoryContent::kCmdDelete, {}, false, false, NqCategoryContent::kIdle},
        {NqCategoryContent::kCmdRename, {"a", "b"}, true, true, NqCategoryContent::kIdle},
        {NqCategoryContent::kCmdDeleteFolder, {"a", "b"}, true, true, NqCategoryContent::kIdle},
        {NqCategoryContent::kCmdRename, {"a"}, true, true, NqCategoryContent::kRename},
        {NqCategoryContent::kCmdDelete,
         {"a", "c"},
         true,
         true,
         NqCategoryContent::kDeleteSelection},
    };
    for (const Case& k : cases) {
        std::vector<int32_t> rows;
        for (const char* n : k.rows)
            rows.push_back(row(n));
        EXPECT_EQ(command(k.cmd, rows, k.withSelection), k.handled) << k.cmd;
        EXPECT_EQ(c_->getState(), k.state) << k.cmd;
        if (c_->getState() == NqCategoryContent::kRename)
            answer(NqCategoryEvent::kRenameFileAnswer, rows[0], 1);
    }
    // The two marked rows go on Yes, the third stays.
    answer(NqCategoryEvent::kDeleteAnswer, -1, 0);
    EXPECT_FALSE(exists("/Photos/rn/a.png") || exists("/Photos/rn/c.png"));
    EXPECT_TRUE(exists("/Photos/rn/b.png"));
    EXPECT_EQ(names(), (std::vector<std::string>{"b"}));
    // Copy takes the marked file to the clipboard and asks for a folder.
    DevPrintClear();
    EXPECT_TRUE(command(NqCategoryContent::kCmdCopy, {row("b")}));
    NqEvent* pick = new NqCategoryEvent(NqCategoryEvent::kDestinationPicked, c_->getSinkID(), -1);
    pick->addString("finderPick", "cat:/Photos/rn/dst");
    NqEvent::Post(pick);
    drain();
    EXPECT_TRUE(exists("/Photos/rn/b.png") && exists("/Photos/rn/dst/b.png"));
}

TEST_F(CategoryFiles, SoftKeySetsFollowTheRowThePickModeAndTheViews) {
    make("/Photos/rn/a.png");
    make("/Photos/rn/sub/in.png");
    make("/Photos/rn/sub2/in.png");
    ASSERT_TRUE(NqConfigSetString("app:files.categories..7.path", "/Photos/rn"));
    ASSERT_TRUE(NqConfigSetString("app:files.categories..7.skin..1.url", "res:25031"));
    ASSERT_TRUE(NqConfigSetString("app:files.categories..7.skin..1.name", "List"));
    ASSERT_TRUE(NqConfigSetString("app:files.categories..7.skin..2.url", "res:25032"));
    ASSERT_TRUE(NqConfigSetString("app:files.categories..7.skin..2.name", "Grid"));
    const std::string sort = "Sort{17729 17730 17731 17732}";
    const std::string sortedByName = "Sort{-17729 17730 17731 17732}";
    struct Case {
        int32_t mode;
        const char* row; // nil: no row
        int32_t kind;
        std::string keys; // before "Change view"
    } cases[] = {
        // New Folder is off: a plain sub-folder's status says nothing about making folders.
        {0, "sub", NqCategoryContent::kRowKeys, "17735 17734 -17733 " + sortedByName},
        {0, "a", NqCategoryContent::kRowKeys,
         "17007 17004 17021 -17733 " + sortedByName + " 17029 17008"},
        {0, nullptr, NqCategoryContent::kNoRowKeys, "-17733 " + sortedByName},
        {0, "a", NqCategoryContent::kMultiKeys, "17004 " + sortedByName + " 17029 17008"},
        {0, "a", NqCategoryContent::kNoKeys, "(none)"},
        // Picking a file: only the orders are left.
        {1, "a", NqCategoryContent::kRowKeys, sort},
        {1, "sub", NqCategoryContent::kRowKeys, sort},
        // Picking a folder: the pick row gets Select with the verb's text first.
        {2, "a", NqCategoryContent::kRowKeys, "-17733 " + sort},
        {2, "Here", NqCategoryContent::kRowKeys, "Here=17002 -17733 " + sort},
    };
    for (const Case& k : cases) {
        open("/Photos/rn", k.mode);
        if (k.mode == 0) c_->SortBy(NqCategoryContent::kCmdByName);
        int32_t r = k.row ? row(k.row) : -1;
        if (k.row) {
            ASSERT_GE(r, 0) << k.row << " in mode " << k.mode;
        }
        std::string want = k.keys == "(none)" ? k.keys : k.keys + " Change view{Grid=1}";
        std::string got = KeysText::of(c_->GetSoftKeys(r, k.kind), c_->getSinkID());
        EXPECT_EQ(got, want) << "mode " << k.mode << " row " << (k.row ? k.row : "-") << " kind "
                             << k.kind;
        c_->Release();
        c_ = nullptr;
    }
    // The other view from the submenu becomes the view in use; the submenu then offers the
    // first one.
    open("/Photos/rn");
    EXPECT_STREQ(c_->getViewURL().text(), "res:25031");
    FolderLog* log = new FolderLog;
    NqEventSink::AddListener(c_, log);
    NqCmdEvent pick(1, 0, c_->getSkins()->getSinkID());
    EXPECT_TRUE(c_->getSkins()->HandleEvent(&pick));
    drain();
    EXPECT_STREQ(c_->getViewURL().text(), "res:25032");
    EXPECT_EQ(log->codes, std::vector<int>{NqCategoryContent::kViewChanged});
    EXPECT_EQ(KeysText::of(c_->GetSoftKeys(-1, NqCategoryContent::kNoRowKeys), c_->getSinkID()),
              "-17733 " + sort + " Change view{List=0}");
    // A command the submenu never offered changes nothing.
    NqCmdEvent stray(5, 0, c_->getSkins()->getSinkID());
    c_->getSkins()->HandleEvent(&stray);
    drain();
    EXPECT_STREQ(c_->getViewURL().text(), "res:25032");
    NqEventSink::RemoveListener(c_, log);
    log->Release();
    // One view only: no submenu.
    ASSERT_TRUE(NqConfigDelete("app:files.categories..7.skin..2"));
    c_->Release();
    c_ = nullptr;
    open("/Photos/rn");
    EXPECT_EQ(KeysText::of(c_->GetSoftKeys(-1, NqCategoryContent::kNoRowKeys), c_->getSinkID()),
              "-17733 " + sort);
}

TEST_F(CategoryFiles, DeleteAllCancelledInItsWalkDeletesNothing) {
    make("/Photos/rn/a.png");
    make("/Photos/rn/b.png");
    make("/Photos/rn/c.png");
    NqProgressMgr::setHandlerFactory(Progress::make);
    Progress::log.clear();
    Progress::updates = 0;
    Progress::cancelAt = 1; // the second row
    open("/Photos/rn");
    // Each listing runs in a transaction of its own that ends.
    ASSERT_FALSE(Progress::log.empty());
    EXPECT_NE(Progress::log[0].find("Generating file list"), std::string::npos) << Progress::log[0];
    size_t begins = 0, ends = 0;
    for (const std::string& l : Progress::log)
        (l.rfind("begin", 0) == 0 ? begins : ends)++;
    EXPECT_EQ(begins, ends);
    struct Case {
        int32_t cancelAt;
        bool deleted;
    } cases[] = {{1, false}, {-1, true}};
    for (const Case& k : cases) {
        Progress::updates = 0;
        Progress::cancelAt = k.cancelAt;
        Progress::log.clear();
        DevPrintClear();
        c_->DeleteAll();
        answer(NqCategoryEvent::kDeleteAllAnswer, -1, 0);
        EXPECT_EQ(c_->getState(), NqCategoryContent::kIdle);
        for (const char* p : {"/Photos/rn/a.png", "/Photos/rn/b.png", "/Photos/rn/c.png"})
            EXPECT_EQ(exists(p), !k.deleted) << p << " cancel at " << k.cancelAt;
        EXPECT_EQ(printed("All files deleted"), k.deleted);
        ASSERT_FALSE(Progress::log.empty());
        EXPECT_NE(Progress::log[0].find("cancellable"), std::string::npos) << Progress::log[0];
    }
    NqProgressMgr::Stop();
    NqProgressMgr::setHandlerFactory(nullptr);
}

// A file row without an image of its own shows the icon of its MIME type; a folder row shows
// the folder picture (the applications' image 20001).
TEST_F(CategoryFiles, FileRowsShowTheirTypesIcon) {
    make("/Photos/rn/a.png");
    make("/Photos/rn/t.wav");
    make("/Photos/rn/sub/in.png");
    // The icons decode through the image registry.
    struct Images {
        Images() { NqImageService_Start(); }
        ~Images() { NqImageService_Stop(); }
    } images;
    NqIconRegistry::Start();
    ASSERT_NE(NqIconRegistry::Instance(), nullptr);
    // Two pictures of the application's resources as the types' icons.
    NqResources* res = NqAppResourcesOpen();
    ASSERT_NE(res, nullptr);
    const struct {
        const char* file;
        uint16_t image;
    } icons[] = {{"/Photos/rn/a.png", 20031}, {"/Photos/rn/t.wav", 20032}};
    for (const auto& i : icons) {
        const char* type = NqFsGetMimeType(i.file);
        ASSERT_NE(type, nullptr) << i.file;
        NqImage* picture = NqImage::CreateFromResource(res, i.image);
        ASSERT_NE(picture, nullptr);
        NqIconRegistrySet(type, picture, 0, 0);
        picture->Release();
    }
    NqRefCntLockedRelease(res);
    open("/Photos/rn");
    NqDataSource* rows = c_->getEntries();
    struct Case {
        const char* row;
        const char* like; // the file whose type's icon it shows (nil: the folder picture)
    } cases[] = {{"a", "/Photos/rn/a.png"}, {"t", "/Photos/rn/t.wav"}, {"sub", nullptr}};
    for (const Case& k : cases) {
        int32_t r = row(k.row);
        ASSERT_GE(r, 0) << k.row;
        NqImage* got = rows->getImage(0, r);
        NqImage* want = k.like ? NqIconRegistryGetForFile(k.like, 0) : nullptr;
        EXPECT_EQ(want != nullptr, k.like != nullptr) << k.row;
        if (k.like) {
            EXPECT_EQ(got, want) << k.row;
        } else {
            // A folder row shows the folder picture (20001), no type's icon.
            NqImageSize size{};
            EXPECT_TRUE(got && got->getSize(&size) && size.width == (16 << 16)) << k.row;
        }
        if (got) got->Release();
        if (want) want->Release();
    }
    NqImage* png = NqIconRegistryGetForFile("/Photos/rn/a.png", 0);
    NqImage* wav = NqIconRegistryGetForFile("/Photos/rn/t.wav", 0);
    EXPECT_NE(png, wav) << "pictures and sounds have icons of their own";
    if (png) png->Release();
    if (wav) wav->Release();
    c_->Release();
    c_ = nullptr;
    NqIconRegistry::Stop();
}

} // namespace
