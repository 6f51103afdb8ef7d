// The common dialogs on uidemo's host loop: the ten button sets as one table (labels,
// commands, the answer of each soft key pressed and of the dismissal), the caller's own event
// type, the time-out, the ready-made dialogs' texts, and a dialog whose building fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// The answers: every event's response (-1 for an event without one) and the event types.
class Answers : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        int32_t r = -1;
        NqCommonDialog::GetResponse(e, &r);
        got.push_back(r);
        types.push_back(e->getType());
        int32_t n = 0;
        NqEvent::ParamIterator it(*e);
        NqEvent::ParamKind kind;
        while (const char* name = it.Next(&kind))
            n += !strcmp(name, NqCommonDialog::kResponseParam);
        responseParams.push_back(n);
        return true;
    }
    std::vector<int32_t> got;
    std::vector<uint16_t> types;
    std::vector<int32_t> responseParams;
};

class CommonDialogs : public ViewSuite {
  public:
    struct Key {
        std::string label;
        uint32_t intent;
        int32_t response;
    };

  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        answers_ = new Answers;
    }
    void TearDown() override {
        answers_->Release();
        ViewSuite::TearDown();
    }
    void press(uint16_t key) {
        uidemo::harness_key(key, true);
        uidemo::harness_key(key, false);
        uidemo::harness_run(50);
    }
    static std::vector<std::string> texts(NqDialog* d) {
        std::vector<std::string> t;
        for (NqDialog::Entry* e = d->firstEntry(); e; e = e->fNext)
            t.push_back(static_cast<NqDialog::TextEntry*>(e)->fText.text());
        return t;
    }
    static std::vector<Key> keys(NqDialog* d) {
        std::vector<Key> k;
        for (NqSKItem* i = d->getActionSoftKeys()->first(); i; i = i->fNext) {
            int32_t r = -1;
            NqCommonDialog::GetResponse(i->getEvent(), &r);
            k.push_back({i->getLabel() ? i->getLabel() : "", i->getIntent(), r});
        }
        return k;
    }
    Answers* answers_ = nullptr;
};

bool operator==(const CommonDialogs::Key& a, const CommonDialogs::Key& b) {
    return a.label == b.label && a.intent == b.intent && a.response == b.response;
}
std::ostream& operator<<(std::ostream& o, const CommonDialogs::Key& k) {
    return o << k.label << "/" << k.intent << "/" << k.response;
}

// Each kind: its soft keys, what pressing the left and the right soft key answers and what
// its dismissal answers (-1: nothing).
TEST_F(CommonDialogs, TheTenButtonSets) {
    struct Case {
        int32_t kind;
        std::vector<Key> keys;
        int32_t dismissal;
    } cases[] = {
        {0, {{"OK", 18, 0}}, 0},
        {1, {{"Cancel", 2, 1}}, 1},
        {2, {{"OK", 18, 0}, {"Cancel", 2, 1}}, 1},
        {3, {{"Overwrite", 18, 0}, {"Cancel", 2, 1}}, 1},
        {4, {{"Download", 18, 0}, {"Cancel", 2, 1}}, 1},
        {5, {{"Cancel", 2, 1}}, 1},
        {6, {{"Yes", 18, 0}, {"No", 2, 1}}, 1},
        {7, {{"OK", 18, 0}, {"Exit", 10, 3}}, 3},
        {8, {}, -1},
        {9, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        // Each soft key pressed in a dialog of its own.
        for (size_t k = 0; k < c.keys.size(); k++) {
            answers_->got.clear();
            uint32_t id = NqCommonDialog::Show("Message", c.kind, answers_->getSinkID(), nullptr, 0,
                                               NqDialog::kNotice_Intent);
            uidemo::harness_run(50);
            NqDialog* d = NqDialogMgr::DialogIDToDialog(id);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(keys(d), c.keys);
            EXPECT_STREQ(static_cast<NqDialog::TextEntry*>(d->firstEntry())->fText.text(), "Message");
            // What a reader of the dialog tells of it: the button set and the text line.
            EXPECT_EQ(d->getKind(), c.kind);
            EXPECT_STREQ(d->firstEntry()->shownText(), "Message");
            EXPECT_TRUE(d->getTitle().isEmpty());
            // The positive command sits on the left soft key, the others on the right.
            press(c.keys[k].intent == 18 ? 212 : 213);
            EXPECT_EQ(answers_->got, std::vector<int32_t>{c.keys[k].response}) << "key " << k;
            EXPECT_EQ(NqDialogMgr::DialogIDToDialog(id), nullptr) << "closed by its key";
        }
        // The user's dismissal.
        answers_->got.clear();
        uint32_t id = NqCommonDialog::Show("Message", c.kind, answers_->getSinkID(), "Title", 0,
                                           NqDialog::kWarning_Intent);
        uidemo::harness_run(50);
        NqDialog* d = NqDialogMgr::DialogIDToDialog(id);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->getTitle().text(), "Title");
        EXPECT_EQ(d->getIntent(), NqDialog::kWarning_Intent);
        if (c.keys.empty()) {
            EXPECT_FALSE(d->allowsUserDismissal()) << "only a time-out answers";
            press(212);
            press(213);
            EXPECT_NE(NqDialogMgr::DialogIDToDialog(id), nullptr);
        }
        d->fireDismissAction(false);
        NqDialog::Dismiss(id, nullptr);
        uidemo::harness_run(50);
        EXPECT_EQ(answers_->got, c.dismissal < 0 ? std::vector<int32_t>{}
                                                 : std::vector<int32_t>{c.dismissal});
        for (uint16_t t : answers_->types)
            EXPECT_EQ(t, NqCommonDialog::EventType());
        // A time-out answers 0, for the kinds without soft keys too.
        answers_->got.clear();
        NqCommonDialog::Show("Message", c.kind, answers_->getSinkID(), nullptr, 500, 0);
        uidemo::harness_run(50);
        EXPECT_TRUE(answers_->got.empty());
        uidemo::harness_run(500);
        EXPECT_EQ(answers_->got, std::vector<int32_t>{0});
    }
    uidemo::harness_run(50);
    EXPECT_EQ(NqDialogMgr::Count(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

// The caller's own event carries the response as "DialogEventType", replaced in each copy.
TEST_F(CommonDialogs, AForeignEventCarriesTheResponseAsAParameter) {
    for (uint16_t key : {212, 213}) {
        answers_->got.clear();
        answers_->responseParams.clear();
        NqEvent* mine = new NqEvent(kCustom_NqEvent, answers_->getSinkID());
        mine->addInt(NqCommonDialog::kResponseParam, 7);
        NqCommonDialog::ShowForEvent(mine, "Sure?", NqCommonDialog::kYesNo, nullptr, 0, 2);
        uidemo::harness_run(50);
        press(key);
        EXPECT_EQ(answers_->got, std::vector<int32_t>{key == 212 ? 0 : 1});
        EXPECT_EQ(answers_->types, std::vector<uint16_t>(answers_->got.size(), kCustom_NqEvent));
        EXPECT_EQ(answers_->responseParams, std::vector<int32_t>{1}) << "replaced, not added";
        answers_->types.clear();
    }
    // An event that never had a response has none.
    NqEvent plain(kCustom_NqEvent, 0);
    int32_t r = 99;
    EXPECT_FALSE(NqCommonDialog::GetResponse(&plain, &r));
    EXPECT_EQ(r, 99);
    EXPECT_EQ(NqCommonDialog::FromEvent(&plain), nullptr);
    NqCommonDialog::SetResponse(&plain, 3);
    EXPECT_TRUE(NqCommonDialog::GetResponse(&plain, &r));
    EXPECT_EQ(r, 3);
    NqEvent* own = NqCommonDialog::NewEvent(2, 0);
    EXPECT_TRUE(NqCommonDialog::IsDialogEvent(own));
    EXPECT_EQ(NqCommonDialog::EventResponse(own), 2);
    NqEvent* copy = NqCommonDialog::CopyEvent(own, 1);
    EXPECT_EQ(NqCommonDialog::EventResponse(copy), 1);
    EXPECT_EQ(NqCommonDialog::EventResponse(own), 2);
    delete copy;
    delete own;
    uint32_t before = DevAssertCount();
    EXPECT_FALSE(NqCommonDialog::GetResponse(&plain, nullptr));
    NqCommonDialog::SetResponse(nullptr, 1);
    EXPECT_EQ(DevAssertCount(), before + 2);
    new_asserts();
}

TEST_F(CommonDialogs, ReadyMadeDialogs) {
    uint32_t id = NqCommonDialog::ShowDownloadComplete(nullptr, true, answers_->getSinkID(),
                                                       "game.jar", 2048);
    uidemo::harness_run(50);
    NqDialog* d = NqDialogMgr::DialogIDToDialog(id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(texts(d), (std::vector<std::string>{"Download completed. Saved to Device",
                                                  "Name: game.jar", "Size: 2.048 K"}));
    EXPECT_EQ(keys(d), (std::vector<Key>{{"Launch", 18, 0}, {"Back", 2, 1},
                                         {"Continue browsing", 2, 2}}));
    NqDialog::Dismiss(id, nullptr);
    id = NqCommonDialog::ShowDownloadComplete("/user/Games", false, answers_->getSinkID(), "g", 1024);
    uidemo::harness_run(50);
    d = NqDialogMgr::DialogIDToDialog(id);
    EXPECT_EQ(texts(d), (std::vector<std::string>{"Download completed. Saved to /user/Games",
                                                  "Name: g", "Size: 1024 B"}));
    EXPECT_EQ(keys(d).size(), 2u);
    NqDialog::Dismiss(id, nullptr);

    id = NqCommonDialog::ShowDownloadDetails("Game", 1, 2, 3, nullptr, "Fun", 0xFFFFFFFFu,
                                             answers_->getSinkID(), "application/java-archive");
    uidemo::harness_run(50);
    d = NqDialogMgr::DialogIDToDialog(id);
    EXPECT_EQ(texts(d), (std::vector<std::string>{"Name: Game", "Type: application/java-archive",
                                                  "Version: 1.2.3", "Size: 4294967.295 K",
                                                  "Description: Fun"}));
    EXPECT_EQ(keys(d), (std::vector<Key>{{"Download", 18, 0}, {"Cancel", 2, 1}}));
    NqDialog::Dismiss(id, nullptr);

    NqCommonDialog::Certificate cert{3, nullptr, "sha1RSA", "Issuer CA", "2001", "2031", "Me"};
    id = NqCommonDialog::ShowCertificate("Server", cert, answers_->getSinkID());
    uidemo::harness_run(50);
    d = NqDialogMgr::DialogIDToDialog(id);
    EXPECT_EQ(texts(d), (std::vector<std::string>{"Server", "Version: 3",
                                                  "Signature Algorithm: sha1RSA",
                                                  "Issuer: Issuer CA", "Subject: Me",
                                                  "Valid From: 2001", "Valid To: 2031"}));
    NqDialog::Dismiss(id, nullptr);

    id = NqCommonDialog::ShowSaved("page.html", answers_->getSinkID());
    uidemo::harness_run(50);
    d = NqDialogMgr::DialogIDToDialog(id);
    EXPECT_EQ(texts(d), std::vector<std::string>{"page.html saved successfully"});
    NqDialog::Dismiss(id, nullptr);
    id = NqCommonDialog::ConfirmDelete(answers_->getSinkID());
    uidemo::harness_run(50);
    d = NqDialogMgr::DialogIDToDialog(id);
    EXPECT_EQ(texts(d), std::vector<std::string>{"Are you sure you wish to delete?"});
    EXPECT_EQ(keys(d), (std::vector<Key>{{"Yes", 18, 0}, {"No", 2, 1}}));
    EXPECT_EQ(d->getIntent(), NqDialog::kWarning_Intent);
    NqDialog::Dismiss(id, nullptr);
    id = NqCommonDialog::ShowNotice("Gone", answers_->getSinkID(), nullptr, 0);
    uidemo::harness_run(50);
    d = NqDialogMgr::DialogIDToDialog(id);
    EXPECT_EQ(d->getIntent(), NqDialog::kError_Intent);
    NqDialog::Dismiss(id, nullptr);

    // The rename prompt: OK carries the typed name.
    NqEvent* rename = NqCommonDialog::NewEvent(5, answers_->getSinkID());
    id = NqCommonDialog::ShowRename(rename, "New name:", "old.txt", 4, 0);
    uidemo::harness_run(50);
    d = NqDialogMgr::DialogIDToDialog(id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getIntent(), NqDialog::kChoice_Intent);
    EXPECT_EQ(keys(d), (std::vector<Key>{{"OK", 18, 0}, {"Cancel", 2, 1}}));
    auto* input = static_cast<NqDialog::InputEntry*>(d->firstEntry()->fNext);
    EXPECT_STREQ(input->fName.text(), "new-name");
    EXPECT_EQ(d->getKind(), -1) << "no button set of the ten";
    EXPECT_STREQ(d->firstEntry()->shownText(), "New name:");
    EXPECT_EQ(input->shownText(), nullptr) << "the typed text is no text of the dialog";
    EXPECT_EQ(input->fMaxChars, 4);
    fprintf(stderr, "layer %p asserts %u\n", (void*)NqDialogMgr::DialogIDToLayer(id), new_asserts());
    NqDialog::Dismiss(id, nullptr);
    uidemo::harness_run(2000);
    EXPECT_TRUE(answers_->got.empty()) << "a programmatic dismissal answers nothing";
    EXPECT_EQ(NqDialogMgr::Count(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

// Out of memory at every allocation of the building: the half-built dialog and its events go,
// nothing is shown and nothing is posted.
TEST_F(CommonDialogs, AFailedBuildShowsAndPostsNothing) {
    // The toolkit's labels and resources are loaded first: the failures fall on the building.
    uint32_t warm = NqCommonDialog::Show("Message", NqCommonDialog::kOKExit, 0, "Title", 0, 0);
    uidemo::harness_run(50);
    NqDialog::Dismiss(warm, nullptr);
    uidemo::harness_run(50);
    int32_t failures = 0;
    for (int32_t k = 0; k < 400; k++) {
        answers_->got.clear();
        volatile bool threw = false;
        NqHeapFailAfterAllocations(k);
        NQ_TRY(frame) {
            NqCommonDialog::Show("Message", NqCommonDialog::kOKExit, answers_->getSinkID(),
                                 "Title", 100, 0);
        }
        NQ_CATCH(frame) { threw = true; }
        bool armed = NqHeapFailPending() >= 0;
        NqHeapFailAfterAllocations(-1);
        if (armed) break; // the whole dialog was built within k allocations
        uidemo::harness_run(200);
        if (threw) {
            failures++;
            EXPECT_EQ(NqDialogMgr::Count(), 0) << k;
            EXPECT_TRUE(answers_->got.empty()) << k;
        } else {
            // A failure the building survived: the dialog answers as usual.
            EXPECT_EQ(answers_->got.size(), 1u) << k;
        }
    }
    EXPECT_GT(failures, 3);
    new_asserts();
}

TEST_F(CommonDialogs, RenameAlone) {
    NqEvent* rename = NqCommonDialog::NewEvent(5, answers_->getSinkID());
    uint32_t id = NqCommonDialog::ShowRename(rename, "New name:", "old.txt", 4, 0);
    fprintf(stderr, "A container %p\n", (void*)uidemo::harness_container());
    uidemo::harness_run(1);
    fprintf(stderr, "B container %p asserts %u\n", (void*)uidemo::harness_container(), new_asserts());
    uidemo::harness_run(50);
    fprintf(stderr, "C container %p asserts %u\n", (void*)uidemo::harness_container(), new_asserts());
    NqDialog::Dismiss(id, nullptr);
    uidemo::harness_run(50);
}
} // namespace
