// Posting and removing alerts with the power cut after each device write: the list started
// again holds every alert whose posting was committed and not removed since, and nothing else
// than what was posted.
#include <gtest/gtest.h>

#include <set>

#include "tests/browser/alert/alert_fixture.h"

namespace {

class AlertCuts : public AlertSuite {
  protected:
    void TearDown() override {
        NqFsHostFailAfterWrites(-1);
        AlertSuite::TearDown();
    }
    std::set<uint32_t> ids() {
        std::set<uint32_t> out;
        NqAlertIterator walk(kNqAlertFieldPrio, kNqAlertIterAll);
        while (NqAlertImpl* a = walk.next()) {
            out.insert(a->getLUID());
            a->Release();
        }
        return out;
    }
};

TEST_F(AlertCuts, EveryCommittedAlertSurvivesACutAtAnyWrite) {
    int32_t cuts = 0;
    bool whole = false;
    for (int32_t k = 0; k < 400 && !whole; k++) {
        stop();
        NqDB::CloseIdle(false);
        NqDB::Delete("alerts");
        start(false);
        std::set<uint32_t> committed, posted;
        uint32_t kept = post("X", 1, "kept");
        uint32_t doomed = post("X", 2, "doomed", 600);
        committed = {kept, doomed};
        posted = committed;
        NqFsHostFailAfterWrites(k);
        // An alert whose posting or removal the cut interrupted may be there or not; one
        // committed before the cut or untouched by it must be there.
        for (int i = 0; i < 3; i++) {
            NqAlertImpl* a = NqAlertCreate("new", "text", "Y", 1 + i, "src");
            if (i == 1) NqAlertSetExpirySeconds(a, fake_seconds() + 30);
            bool cutBefore = NqFsHostCut();
            uint32_t id = i == 2 ? NqAlertPostCombo(a) : NqAlertPost(a);
            if (a->getLUID()) posted.insert(a->getLUID());
            if (id && !NqFsHostCut()) committed.insert(id);
            EXPECT_TRUE(!cutBefore || id == 0) << "cut after write " << k << ": posted without writing";
            NqAlertRelease(a);
        }
        bool cutBefore = NqFsHostCut();
        bool removed = NqAlertRemove(doomed);
        if (removed && (!NqFsHostCut() || !cutBefore)) committed.erase(doomed);
        whole = !NqFsHostCut();
        stop();
        NqDB::CloseIdle(false);
        NqFsHostFailAfterWrites(-1);
        start(false);
        std::set<uint32_t> got = ids();
        for (uint32_t id : committed) EXPECT_TRUE(got.count(id)) << "cut after write " << k << ": lost " << id;
        for (uint32_t id : got) EXPECT_TRUE(posted.count(id)) << "cut after write " << k << ": " << id;
        if (!whole) cuts++;
    }
    EXPECT_TRUE(whole) << "the sequence ran to its end without a cut";
    EXPECT_GT(cuts, 10);
}

} // namespace
