// The provisioning session and its parameter streams over the configuration store: one
// transaction committed as one change event with the network-reset notification, a failed
// commit that leaves nothing written, rights refused, read-your-writes, nodes, conversions,
// the active request registry and the handler base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/prov/param/nq_prov_param.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "tests/browser/config/config_fixture.h"

namespace {

// Hears the system notifications.
class SysSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (NqSysNotifyEvent::GetBits(e) & NqSysNotifyEvent::kNetworkReset_ChangeBit) resets++;
        return true;
    }
    int32_t resets = 0;
};

class SessionSuite : public ConfigSuite {
  protected:
    void SetUp() override {
        ConfigSuite::SetUp();
        NqSysEvents_Start();
        sys = new SysSink;
        NqSysEvents_Subscribe(sys->getSinkID(), nullptr);
        session = new NqProvSessionImpl("wp", "1.0", true);
        ASSERT_TRUE(session->Launch());
    }
    void TearDown() override {
        delete session;
        NqSysEvents_Unsubscribe(sys->getSinkID());
        drain();
        sys->Release();
        NqSysEvents_Stop();
        ConfigSuite::TearDown();
    }
    bool write(NqProvParamImpl* p, const std::string& v) {
        return p && p->OpenWrite("text/plain", true) &&
               p->Write(v.data(), int32_t(v.size())) && p->CloseWrite(false);
    }
    bool read(NqProvParamImpl* p, std::string* out, bool txn = true) {
        out->clear();
        if (!p || !p->OpenRead(txn)) return false;
        char buf[7]; // small, so that reads come in pieces
        int32_t n;
        while ((n = p->Read(buf, int32_t(sizeof buf))) > 0) out->append(buf, size_t(n));
        p->CloseRead();
        return n == 0;
    }
    static std::string stored(const char* key) {
        char* s = nullptr;
        if (!NqConfigGetStringAlloc(key, &s)) return "<none>";
        std::string v = s;
        NqProvFree(s);
        return v;
    }
    NqProvSessionImpl* session = nullptr;
    SysSink* sys = nullptr;
};

TEST_F(SessionSuite, TenWritesCommitAsOneTransaction) {
    ASSERT_TRUE(NqConfigAddListener("browser:", sink->getSinkID()));
    struct W {
        const char* name;
        const char* value;
        const char* key;
    } writes[] = {
        {"pxl1proxy-id", "proxy-one", "browser:pxlogical..1.proxy-id"},
        {"pxl1name", "Operator", "browser:pxlogical..1.name"},
        {"pxl1proxy-pw", "secret", "browser:pxlogical..1.proxy-pw"},
        {"pxl1ppgauth-type", "HTTP-BASIC", "browser:pxlogical..1.ppgauth-type"},
        {"pxl1startpage", "http://start.example/", "browser:pxlogical..1.startpage"},
        {"pxl1pxp0physical-proxy-id", "phys-0", "browser:pxlogical..1.pxphysical..0.physical-proxy-id"},
        {"pxl1pxp0pxaddr", "10.0.0.1", "browser:pxlogical..1.pxphysical..0.pxaddr"},
        {"pxl1pxp0pxaddr-fqdn", "proxy.example", "browser:pxlogical..1.pxphysical..0.pxaddr-fqdn"},
        {"pxl1d0", "example.net", "browser:pxlogical..1.domain..0"},
        {"bot0provurl", "http://prov.example/", "browser:bootstrap..0.provurl"},
    };
    for (const W& w : writes) {
        SCOPED_TRACE(w.name);
        NqProvParamImpl* p = session->OpenParam(w.name);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(write(p, w.value));
        EXPECT_EQ(stored(w.key), "<none>"); // nothing lands before the commit
    }
    EXPECT_EQ(session->ParamCount(), 10);
    drain();
    sink->events.clear();
    ASSERT_TRUE(session->Commit());
    EXPECT_EQ(session->Status(), kNqProvOK);
    for (const W& w : writes) EXPECT_EQ(stored(w.key), w.value) << w.key;
    auto ev = events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].size(), 10u);
    EXPECT_EQ(sys->resets, 1);
}

TEST_F(SessionSuite, FailedCommitRollsBackEverything) {
    ASSERT_TRUE(NqConfigSetString("browser:pxlogical..2.name", "old"));
    NqProvParamImpl* a = session->OpenParam("pxl2proxy-id");
    NqProvParamImpl* b = session->OpenParam("pxl2name");
    ASSERT_TRUE(write(a, "good-proxy"));
    ASSERT_TRUE(write(b, std::string(40, 'n'))); // longer than the name's 17
    EXPECT_FALSE(session->Commit());
    EXPECT_EQ(session->Status(), kNqProvBadValue);
    EXPECT_EQ(stored("browser:pxlogical..2.proxy-id"), "<none>");
    EXPECT_EQ(stored("browser:pxlogical..2.name"), "old");
    EXPECT_EQ(sys->resets, 0);
    // The session goes on: a good value for the name commits.
    ASSERT_TRUE(write(b, "new"));
    EXPECT_TRUE(session->Commit());
    EXPECT_EQ(stored("browser:pxlogical..2.name"), "new");
    EXPECT_EQ(stored("browser:pxlogical..2.proxy-id"), "<none>");
}

TEST_F(SessionSuite, CloseWithoutCommitWritesNothing) {
    NqProvParamImpl* p = session->OpenParam("pxl3proxy-id");
    ASSERT_TRUE(write(p, "abc"));
    std::string back;
    ASSERT_TRUE(read(p, &back)); // read-your-writes
    EXPECT_EQ(back, "abc");
    session->Close();
    EXPECT_EQ(stored("browser:pxlogical..3.proxy-id"), "<none>");
}

TEST_F(SessionSuite, RightsAreRefused) {
    ASSERT_TRUE(NqConfigSetString("browser:pxlogical..1.proxy-pw", "hidden"));
    NqProvParamImpl* pw = session->OpenParam("pxl1proxy-pw");
    ASSERT_NE(pw, nullptr);
    std::string v;
    EXPECT_FALSE(read(pw, &v));
    EXPECT_EQ(session->Status(), kNqProvAccessDenied);
    EXPECT_EQ(pw->Type(), 6);

    NqProvSessionImpl mmc("mmc", "", true);
    ASSERT_TRUE(mmc.Launch());
    NqProvParamImpl* m = mmc.OpenParam("browser:pxlogical..1.proxy-pw");
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->OpenRead(true));
    EXPECT_EQ(mmc.Status(), kNqProvAccessDenied);
    NqProvParamImpl* id = mmc.OpenParam("browser:pxlogical..1.proxy-id");
    ASSERT_NE(id, nullptr);

    NqProvParamImpl* model = session->OpenParamByKey(kNqProvNamespaceConfig, "phone:model");
    ASSERT_NE(model, nullptr);
    session->SetStatus(0);
    EXPECT_FALSE(model->OpenWrite("text/plain", true));
    EXPECT_EQ(session->Status(), kNqProvAccessDenied);

    // Deleting needs delete rights on every key it removes; the proxy maps grant none.
    ASSERT_TRUE(NqConfigSetString("browser:pxlogical..1.domain..0", "a"));
    NqProvParamImpl* dom = session->OpenParam("pxl1d");
    ASSERT_NE(dom, nullptr);
    session->SetStatus(0);
    EXPECT_FALSE(dom->DeleteChildren());
    EXPECT_EQ(session->Status(), kNqProvAccessDenied);
    EXPECT_FALSE(dom->Delete());
    EXPECT_TRUE(session->Commit());
    EXPECT_EQ(stored("browser:pxlogical..1.domain..0"), "a");
    EXPECT_EQ(stored("browser:pxlogical..1.proxy-pw"), "hidden");
}

// The vendor's settings grant delete: an entry goes, inside the session's transaction.
TEST_F(SessionSuite, DeleteWithDeleteRights) {
    NqProvParamImpl* s = session->OpenParam("ven.veltra.settings..3");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(write(s, "on"));
    NqProvParamImpl* p = session->OpenParam("ven.veltra.special_param1");
    ASSERT_TRUE(write(p, "v"));
    ASSERT_TRUE(session->Commit());
    EXPECT_EQ(stored("phone:vendorconfig.veltra.settings..3"), "on");
    EXPECT_TRUE(s->DeleteChildren());
    EXPECT_TRUE(p->Delete());
    EXPECT_EQ(stored("phone:vendorconfig.veltra.settings..3"), "on"); // not before the commit
    ASSERT_TRUE(session->Commit());
    EXPECT_EQ(stored("phone:vendorconfig.veltra.settings..3"), "<none>");
    EXPECT_EQ(stored("phone:vendorconfig.veltra.special_param1"), "<none>");
    // The node above them grants no delete.
    NqProvParamImpl* node = session->OpenParamByKey(kNqProvNamespaceConfig,
                                                    "phone:vendorconfig.veltra.settings");
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->DeleteChildren());
    EXPECT_EQ(session->Status(), kNqProvAccessDenied);
}

TEST_F(SessionSuite, SameKeyTwiceIsOneStream) {
    NqProvParamImpl* a = session->OpenParam("pxl4proxy-id");
    NqProvParamImpl* b = session->OpenParam("pxl4proxy-id");
    NqProvParamImpl* c = session->OpenParamByKey(kNqProvNamespaceConfig,
                                                 "browser:pxlogical..4.proxy-id");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(session->ParamCount(), 1);
    EXPECT_NE(session->OpenParam("pxl5proxy-id"), a);
    EXPECT_EQ(session->ParamCount(), 2);
    session->ReleaseParam(a);
    EXPECT_EQ(session->ParamCount(), 1);
    session->ReleaseParam(a); // not in the session any more: left alone, reported
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(session->ParamCount(), 1);
}

TEST_F(SessionSuite, UnknownNamesAndStates) {
    EXPECT_EQ(session->OpenParam("nosuchname"), nullptr);
    EXPECT_EQ(session->Status(), kNqProvNoParam);
    // A session that was not launched refuses every parameter.
    NqProvSessionImpl idle("wp", "1.0", true);
    EXPECT_EQ(idle.OpenParam("cid"), nullptr);
    EXPECT_EQ(idle.Status(), kNqProvNotConnected);
    // An empty commit commits an empty transaction.
    NqProvSessionImpl empty("wp", "1.0", true);
    ASSERT_TRUE(empty.Launch());
    EXPECT_TRUE(empty.Commit());
    EXPECT_EQ(empty.Status(), kNqProvOK);
}

// A map over the file layer: "/s/f" a text file with every right but exec, "/s/d" a folder
// that may be read and deleted, "/s/x" a file with exec.
std::vector<uint8_t> file_map() {
    std::vector<uint8_t> d{0x03, 0x01, 0x6A, 0x00, 0x45, 0xC6, 0x06, 0x03, '/', 's', 0, 0x08, 0x01};
    auto param = [&](char name, uint8_t type, std::vector<uint8_t> rights) {
        d.insert(d.end(), {0xC8, 0x11, 0x03, uint8_t(name), 0, type, 0x01, 0x49});
        d.insert(d.end(), rights.begin(), rights.end());
        d.insert(d.end(), {0x01, 0x01});
    };
    param('f', 0x17, {0x0A, 0x0B, 0x0D, 0x0E});
    param('d', 0x15, {0x0B, 0x0D, 0x0E});
    param('x', 0x17, {0x0C, 0x0D});
    d.insert(d.end(), {0x01, 0x01});
    return d;
}

std::string file_text(const char* path) {
    int32_t fd = NqFsOpen(path, kNqFsReadOnly);
    if (NQFS_IS_ERR(fd)) return "<none>";
    std::string v;
    char buf[100];
    int32_t n;
    while ((n = NqFsRead(fd, buf, int32_t(sizeof buf))) > 0) v.append(buf, size_t(n));
    NqFsClose(fd);
    return v;
}

bool put_file(const char* path, const std::string& v) {
    NqFsDelete(path);
    int32_t fd = NqFsOpen(path, kNqFsWriteOnly | kNqFsCreate);
    if (NQFS_IS_ERR(fd)) return false;
    bool ok = NqFsWrite(fd, v.data(), int32_t(v.size())) == int32_t(v.size());
    return NqFsClose(fd) >= 0 && ok;
}

// The file stream: reads and writes the file behind the key, lists a folder, deletes a file
// but no folder, and adds a file only where none is.
TEST_F(SessionSuite, FileStreams) {
    std::vector<uint8_t> map = file_map();
    NqProvMapDocument maps[] = {{1000, map.data(), int32_t(map.size())}};
    NqProvParamMapSetDocuments(maps, 1);
    struct Restore {
        ~Restore() { NqProvParamMapSetDocuments(nullptr, 0); }
    } restore;
    NqProvParamImpl* f = session->OpenParamByKey(kNqProvNamespaceFile, "/s/f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(session->OpenParamByKey(kNqProvNamespaceFile, "/s/f"), f);
    std::string v;
    EXPECT_FALSE(read(f, &v)); // no file yet
    EXPECT_EQ(session->Status(), kNqProvNoValue);
    // A value longer than one 512-byte step, written at the commit and read back.
    std::string big(1300, 'a');
    for (size_t i = 0; i < big.size(); i++) big[i] = char('a' + i % 26);
    ASSERT_TRUE(write(f, big));
    EXPECT_EQ(file_text("/s/f"), "<none>");
    ASSERT_TRUE(read(f, &v));
    EXPECT_EQ(v, big); // the pending bytes
    ASSERT_TRUE(session->Commit());
    EXPECT_EQ(file_text("/s/f"), big);
    EXPECT_EQ(file_text("/s/f~"), "<none>");
    ASSERT_TRUE(put_file("/s/f", "changed outside"));
    ASSERT_TRUE(read(f, &v));
    EXPECT_EQ(v, "changed outside");
    // A shorter value replaces the whole file.
    ASSERT_TRUE(write(f, "short"));
    ASSERT_TRUE(session->Commit());
    EXPECT_EQ(file_text("/s/f"), "short");

    // Add: only where no file is.
    session->SetStatus(0);
    EXPECT_FALSE(f->Add("new", 3, "text/plain", true));
    EXPECT_EQ(session->Status(), kNqProvWrongState);
    EXPECT_EQ(file_text("/s/f"), "short");
    ASSERT_TRUE(f->Delete());
    EXPECT_EQ(file_text("/s/f"), "<none>");
    ASSERT_TRUE(f->Add("new", 3, "text/plain", true));
    ASSERT_TRUE(session->Commit());
    EXPECT_EQ(file_text("/s/f"), "new");

    // A folder reads as its entries' names; it is neither written nor deleted.
    ASSERT_TRUE(put_file("/s/d/one", "1"));
    ASSERT_TRUE(put_file("/s/d/two", "2"));
    NqProvParamImpl* d = session->OpenParamByKey(kNqProvNamespaceFile, "/s/d");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(read(d, &v));
    EXPECT_EQ(v, "one\ntwo\n");
    new_asserts();
    session->SetStatus(0);
    EXPECT_FALSE(d->OpenWrite("text/plain", true) && d->CloseWrite(true));
    EXPECT_EQ(session->Status(), kNqProvWrongState);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_FALSE(d->Delete());
    EXPECT_EQ(session->Status(), kNqProvDeleteFailed);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(file_text("/s/d/one"), "1");

    // Exec: refused without the right; with it there is still no command to run.
    session->SetStatus(0);
    EXPECT_FALSE(f->Exec());
    EXPECT_EQ(session->Status(), kNqProvAccessDenied);
    NqProvParamImpl* x = session->OpenParamByKey(kNqProvNamespaceFile, "/s/x");
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(x->Exec());
    EXPECT_EQ(session->Status(), kNqProvExecMissing);
    // Add needs its right (the shipped proxy maps grant none).
    NqProvParamMapSetDocuments(nullptr, 0);
    NqProvParamImpl* id = session->OpenParam("pxl2proxy-id");
    ASSERT_NE(id, nullptr);
    session->SetStatus(0);
    EXPECT_FALSE(id->Add("p", 1, "text/plain", true));
    EXPECT_EQ(session->Status(), kNqProvAccessDenied);
}

// The vendor's settings grant add: a new entry is added in the session's transaction, an
// entry that holds a value is not added again.
TEST_F(SessionSuite, AddWithAddRights) {
    NqProvParamImpl* s = session->OpenParam("ven.veltra.settings..4");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Add("first", 5, "text/plain", true));
    EXPECT_EQ(stored("phone:vendorconfig.veltra.settings..4"), "<none>");
    std::string v;
    ASSERT_TRUE(read(s, &v));
    EXPECT_EQ(v, "first");
    ASSERT_TRUE(session->Commit());
    EXPECT_EQ(stored("phone:vendorconfig.veltra.settings..4"), "first");
    session->SetStatus(0);
    EXPECT_FALSE(s->Add("again", 5, "text/plain", true));
    EXPECT_EQ(session->Status(), kNqProvWrongState);
    ASSERT_TRUE(session->Commit());
    EXPECT_EQ(stored("phone:vendorconfig.veltra.settings..4"), "first");
}

TEST_F(SessionSuite, StreamsByType) {
    // Bool: the first byte decides.
    NqProvParamImpl* trust = session->OpenParam("pxl6trust");
    ASSERT_NE(trust, nullptr);
    struct B {
        std::string in;
        uint8_t stored;
    } bools[] = {{std::string(1, '\0'), 0}, {"x", 1}, {std::string("\0\1", 2), 0}, {"", 0}};
    for (const B& b : bools) {
        ASSERT_TRUE(write(trust, b.in));
        ASSERT_TRUE(session->Commit());
        uint8_t v[4] = {9, 9, 9, 9};
        int32_t n = int32_t(sizeof v);
        ASSERT_TRUE(NqConfigGetBinaryBuf("browser:pxlogical..6.trust", v, &n));
        EXPECT_EQ(n, 1);
        EXPECT_EQ(v[0], b.stored);
        std::string back;
        ASSERT_TRUE(read(trust, &back, false));
        EXPECT_EQ(back, std::string(1, char(b.stored)));
    }
    // A node reads its children one after another; no children read as empty; a node is no
    // value to write (12).
    NqProvParamImpl* node = session->OpenParam("pxl7");
    ASSERT_NE(node, nullptr);
    std::string names;
    EXPECT_TRUE(read(node, &names));
    EXPECT_EQ(names, "");
    ASSERT_TRUE(NqConfigSetString("browser:pxlogical..7.name", "n"));
    ASSERT_TRUE(NqConfigSetString("browser:pxlogical..7.proxy-id", "pp"));
    EXPECT_TRUE(read(node, &names, false));
    EXPECT_NE(names.find(".name"), std::string::npos);
    EXPECT_NE(names.find(".proxy-id"), std::string::npos);
    EXPECT_TRUE(node->OpenWrite("text/plain", true));
    EXPECT_FALSE(node->CloseWrite(true));
    EXPECT_EQ(session->Status(), kNqProvWrongState);
    // A missing value is status 13; a read before open is refused.
    NqProvParamImpl* missing = session->OpenParam("pxl8name");
    EXPECT_FALSE(missing->OpenRead(true));
    EXPECT_EQ(session->Status(), kNqProvNoValue);
    char c;
    EXPECT_EQ(missing->Read(&c, 1), -1);
    // A failed validation keeps the old value and says 9.
    ASSERT_TRUE(NqConfigSetString("browser:pxlogical..7.pushenabled", "1"));
    NqProvParamImpl* push = session->OpenParam("pxl7pushenabled");
    ASSERT_TRUE(push->OpenWrite("text/plain", true));
    ASSERT_TRUE(push->Write("7", 1));
    EXPECT_FALSE(push->CloseWrite(true));
    EXPECT_EQ(session->Status(), kNqProvBadValue);
    EXPECT_TRUE(session->Commit()); // the refused write is dropped, nothing else pending
    EXPECT_EQ(stored("browser:pxlogical..7.pushenabled"), "1");
    // A value with a NUL inside is no string.
    ASSERT_TRUE(write(push, std::string("1\0" "0", 3)));
    EXPECT_FALSE(session->Commit());
    EXPECT_EQ(session->Status(), kNqProvBadValue);
    // Beyond what any key holds.
    NqProvParamImpl* page = session->OpenParam("pxl7startpage");
    ASSERT_TRUE(page->OpenWrite("text/plain", true));
    std::string big(70000, 'a');
    EXPECT_FALSE(page->Write(big.data(), int32_t(big.size())));
    EXPECT_EQ(session->Status(), kNqProvBadValue);
    new_asserts();
}

TEST_F(SessionSuite, HeadersAreStoredWithTheValue) {
    NqProvParamImpl* p = session->OpenParam("pxl0name");
    ASSERT_TRUE(p->OpenWrite("text/x-name", true));
    ASSERT_TRUE(p->SetHeader("Content-Length", "4"));
    EXPECT_FALSE(p->SetHeader("x-other", "1"));
    EXPECT_EQ(new_asserts(), 1u);
    ASSERT_TRUE(p->Write("name", 4));
    ASSERT_TRUE(p->CloseWrite(false));
    ASSERT_TRUE(session->Commit());
    char* h = nullptr;
    ASSERT_TRUE(NqConfigGetHeaderAlloc("browser:pxlogical..0.name", "content-type", &h));
    EXPECT_STREQ(h, "text/x-name");
    NqProvFree(h);
    ASSERT_TRUE(NqConfigGetHeaderAlloc("browser:pxlogical..0.name", "content-length", &h));
    EXPECT_STREQ(h, "4");
    NqProvFree(h);
}

// A request whose start answers as told.
class TestRequest : public NqProvRequest {
  public:
    explicit TestRequest(bool ok) : fOk(ok) {}
    bool Start(int32_t kind, const char* name, const char*, const char*) override {
        started = kind;
        fName = name ? name : "";
        return fOk;
    }
    int32_t started = -1;
    std::string fName;
    bool fOk;
};

uint32_t g_completedUser;
uint8_t g_completedResult;

TEST_F(SessionSuite, OneActiveRequest) {
    TestRequest* a = new TestRequest(true);
    TestRequest* b = new TestRequest(true);
    TestRequest* failing = new TestRequest(false);
    auto done = [](uint32_t user, uint8_t result) {
        g_completedUser = user;
        g_completedResult = result;
    };
    EXPECT_FALSE(NqProvRequest::Begin(failing, 3, nullptr, nullptr, nullptr, done, 1, 0));
    EXPECT_EQ(NqProvRequest::Active(), nullptr);
    ASSERT_TRUE(NqProvRequest::Begin(a, 5, "browser:bootstrap", nullptr, nullptr, done, 77, 9));
    EXPECT_EQ(a->started, 5);
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_FALSE(NqProvRequest::Begin(b, 3, nullptr, nullptr, nullptr, done, 2, 0));
    EXPECT_EQ(b->started, -1);
    EXPECT_EQ(NqProvRequest::Active(), a);
    NqProvRequest::Finish(a, 4);
    EXPECT_EQ(g_completedUser, 77u);
    EXPECT_EQ(g_completedResult, 4);
    EXPECT_EQ(NqProvRequest::Active(), nullptr);
    EXPECT_EQ(a->RefCount(), 1);
    a->Release();
    b->Release();
    failing->Release();
}

// Each answer of the base drops exactly one reference.
TEST_F(SessionSuite, HandlerAnswersDropOneReference) {
    NqProvHandler* h = new NqProvHandler;
    for (int32_t i = 0; i < 7; i++) h->AddRef();
    h->SessionStartAnswer(0);
    h->BootPINAnswer("1234");
    h->LoginAnswer("u", "p");
    h->ConfirmationAnswer(1);
    h->TextAnswer("t");
    h->SelectionAnswer(2);
    EXPECT_EQ(h->RefCount(), 2);
    h->Done();
    EXPECT_EQ(h->RefCount(), 1);
    h->Release();
}

} // namespace
