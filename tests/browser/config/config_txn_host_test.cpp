// Transactions over several stores: every store checks before any commits, the default store
// commits last, and whatever fails or throws, no store's transaction is left open.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "browser/framework/prov/config/store/nq_config_mgr.h"
#include "browser/framework/prov/config/store/nq_config_store.h"
#include "tests/browser/config/config_fixture.h"

namespace {

// What the fake stores did, kept outside them (the registry destroys the stores).
struct StoreLog {
    std::vector<std::string> calls;
    std::map<std::string, int32_t> open; // open transactions by store
};
StoreLog g_log;

// A store of integers that keeps a transaction's writes until its commit.
class FakeStore : public NqConfigStore {
  public:
    explicit FakeStore(const char* name) : NqConfigStore(name), fName(name) {}
    bool checkOk = true, commitOk = true, commitThrows = false;
    std::map<std::string, int32_t> values, pending;

    uint32_t OpenTransaction() override {
        note("open");
        g_log.open[fName]++;
        pending.clear();
        return 7;
    }
    bool Check(uint32_t) override {
        note("check");
        return checkOk;
    }
    bool Commit(uint32_t) override {
        note("commit");
        if (commitThrows) NqThrow(kNqExceptionType, kNqErrOutOfMemory);
        g_log.open[fName]--;
        if (commitOk)
            for (const auto& p : pending)
                values[p.first] = p.second;
        return commitOk;
    }
    void Rollback(uint32_t) override {
        note("rollback");
        g_log.open[fName]--;
    }
    bool SetInt(uint32_t txn, const char* key, int32_t value) override {
        (txn ? pending : values)[key] = value;
        return true;
    }
    bool GetInt(uint32_t txn, const char* key, int32_t* value) override {
        auto& m = txn && pending.count(key) ? pending : values;
        if (!m.count(key)) return false;
        *value = m[key];
        return true;
    }
    int32_t GetType(uint32_t txn, const char* key) override {
        int32_t v;
        return GetInt(txn, key, &v) ? kNqConfigInt : kNqConfigUndefined;
    }
    bool SetHeader(uint32_t, const char*, const char*, const char*) override { return false; }
    bool SetString(uint32_t, const char*, const char*) override { return false; }
    bool SetBinary(uint32_t, const char*, const void*, int32_t) override { return false; }
    bool GetHeader(uint32_t, const char*, const char*, NqConfigValueSink*) override {
        return false;
    }
    bool GetString(uint32_t, const char*, NqConfigValueSink*) override { return false; }
    bool GetBinary(uint32_t, const char*, NqConfigValueSink*) override { return false; }
    bool Delete(uint32_t, const char*) override { return false; }
    NqConfigCursor* OpenCursor(uint32_t, const char*) override { return nullptr; }
    bool Reset() override { return true; }

  private:
    void note(const char* what) { g_log.calls.push_back(fName + "." + what); }
    std::string fName;
};

class Txn : public ConfigSuite {
  protected:
    void SetUp() override {
        ConfigSuite::SetUp();
        g_log = StoreLog();
        for (const char* name : {"fa", "fb", "fc"}) { // registry order: fc, fb, fa
            auto* s = new FakeStore(name);
            ASSERT_TRUE(s->Register());
            stores[name] = s;
        }
    }
    // Every store's transaction ended.
    bool none_open() const {
        for (const auto& o : g_log.open)
            if (o.second != 0) return false;
        return true;
    }
    // A transaction writing to each fake store, to tmp and to the default store.
    NqConfigTransaction* filled() {
        NqConfigTransaction* t = NqConfigTxnOpen();
        EXPECT_NE(t, nullptr);
        for (const char* key : {"fa:k", "fb:k", "fc:k", "tmp:k", "browser:k"})
            EXPECT_TRUE(NqConfigTxnSetInt(t, key, 1)) << key;
        g_log.calls.clear();
        return t;
    }
    bool committed(const char* key) {
        int32_t v = 0;
        return NqConfigGetInt(key, &v) && v == 1;
    }
    std::map<std::string, FakeStore*> stores;
};

TEST_F(Txn, AllCommitWhenAllCheck) {
    NqConfigTransaction* t = filled();
    int32_t v = 0;
    EXPECT_TRUE(NqConfigTxnGetInt(t, "tmp:k", &v) && v == 1);
    EXPECT_FALSE(committed("tmp:k"));
    EXPECT_TRUE(NqConfigTxnCommit(t));
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"fc.check", "fb.check", "fa.check",
                                                     "fc.commit", "fb.commit", "fa.commit"}));
    for (const char* key : {"fa:k", "fb:k", "fc:k", "tmp:k", "browser:k"})
        EXPECT_TRUE(committed(key)) << key;
    EXPECT_TRUE(none_open());
}

// The second of three stores refuses in the check pass: nothing is committed anywhere.
TEST_F(Txn, ACheckThatFailsCommitsNothing) {
    stores["fb"]->checkOk = false;
    NqConfigTransaction* t = filled();
    EXPECT_FALSE(NqConfigTxnCommit(t));
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"fc.check", "fb.check", "fc.rollback",
                                                     "fb.rollback", "fa.rollback"}));
    for (const char* key : {"fa:k", "fb:k", "fc:k", "tmp:k", "browser:k"})
        EXPECT_FALSE(committed(key)) << key;
    EXPECT_TRUE(none_open());
}

// The second of three stores fails its commit: the third and the stores behind it (tmp, the
// default store last) are rolled back, the failed one's transaction ended with its commit.
TEST_F(Txn, ACommitThatFailsRollsBackTheRest) {
    stores["fb"]->commitOk = false;
    NqConfigTransaction* t = filled();
    EXPECT_FALSE(NqConfigTxnCommit(t));
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"fc.check", "fb.check", "fa.check",
                                                     "fc.commit", "fb.commit", "fa.rollback"}));
    EXPECT_TRUE(committed("fc:k")); // committed before the failure
    for (const char* key : {"fa:k", "fb:k", "tmp:k", "browser:k"})
        EXPECT_FALSE(committed(key)) << key;
    EXPECT_TRUE(none_open());
}

// A store that throws in its commit is rolled back with the rest; the commit answers false.
TEST_F(Txn, ACommitThatThrowsRollsBackFromThere) {
    stores["fb"]->commitThrows = true;
    NqConfigTransaction* t = filled();
    EXPECT_FALSE(NqConfigTxnCommit(t));
    EXPECT_EQ(g_log.calls,
              (std::vector<std::string>{"fc.check", "fb.check", "fa.check", "fc.commit",
                                        "fb.commit", "fb.rollback", "fa.rollback"}));
    EXPECT_TRUE(none_open());
    EXPECT_FALSE(committed("tmp:k"));
}

// A store registered after the open has no part in the transaction: its keys answer false,
// -1 or nil and reach no store.
TEST_F(Txn, AStoreRegisteredLaterIsNotInTheTransaction) {
    NqConfigTransaction* t = NqConfigTxnOpen();
    ASSERT_NE(t, nullptr);
    auto* late = new FakeStore("late");
    ASSERT_TRUE(late->Register());
    int32_t v = 0;
    EXPECT_FALSE(NqConfigTxnSetInt(t, "late:k", 1));
    EXPECT_FALSE(NqConfigTxnGetInt(t, "late:k", &v));
    EXPECT_EQ(NqConfigTxnCountChildren(t, "late"), -1);
    EXPECT_EQ(NqConfigTxnOpenCursor(t, "late"), nullptr);
    EXPECT_FALSE(NqConfigTxnSetInt(t, "tmp:bad.", 1)); // a malformed key, likewise
    EXPECT_TRUE(late->values.empty() && late->pending.empty());
    EXPECT_EQ(g_log.open.count("late"), 0u);
    EXPECT_TRUE(NqConfigTxnCommit(t));
    EXPECT_TRUE(none_open());
}

// A store that opens no transaction fails the open; the ones opened before are rolled back.
TEST_F(Txn, AnOpenThatFailsRollsBackWhatOpened) {
    NqConfigAdminStart(); // afresh: tmp and the default store, then these two
    static NqConfigMgr none = {"none"};
    none.openTransaction = [](const NqConfigMgr*) -> uint32_t { return 0; };
    ASSERT_TRUE(NqConfigRegisterMgr(&none));
    auto* fa = new FakeStore("fa");
    ASSERT_TRUE(fa->Register()); // newest: opened first
    g_log = StoreLog();
    EXPECT_EQ(NqConfigTxnOpen(), nullptr);
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"fa.open", "fa.rollback"}));
    EXPECT_TRUE(none_open());
}

} // namespace
