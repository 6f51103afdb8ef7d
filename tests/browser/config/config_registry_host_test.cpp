// The store registry (prefix rules, the default store, lookups), manager stores, listeners and
// change events: paths, batches, removal at a path boundary, the changes list read safely.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "browser/framework/prov/config/treedb/nq_config_treedb_store.h"
#include "browser/framework/prov/config/store/nq_config_mgr.h"
#include "browser/framework/prov/config/store/nq_config_store.h"
#include "browser/framework/prov/config/tmp/nq_config_tmp.h"
#include "tests/browser/config/config_fixture.h"

namespace {

using Registry = ConfigSuite;
using Listeners = ConfigSuite;

// A manager record of its own name over the tmp store's functions (registered, never called).
NqConfigMgr named(const char* name) {
    NqConfigMgr m = tmpStore;
    m.name = name;
    return m;
}

// A manager of string values in a map, keeping the keys it was given.
std::map<std::string, std::string> g_values;
std::vector<std::string> g_seen;

int32_t map_type(uint32_t, const char* key, const NqConfigMgr*) {
    g_seen.push_back(key);
    return g_values.count(key) ? kNqConfigString : kNqConfigUndefined;
}
int32_t map_read(uint32_t, const char* key, int32_t offset, void* buffer, int32_t* length,
                 const NqConfigMgr*) {
    auto it = g_values.find(key);
    if (it == g_values.end()) return kNqConfigStatusUndefined;
    int32_t size = int32_t(it->second.size()) + 1;
    if (offset >= size) return kNqConfigInvalidOffset;
    if (buffer)
        memcpy(buffer, it->second.c_str() + offset, size_t(std::min(*length, size - offset)));
    *length = size - offset;
    return kNqConfigOK;
}
int32_t map_write(uint32_t, const char* key, int32_t type, int32_t offset, const void* data,
                  int32_t length, const NqConfigMgr* mgr) {
    if (type != kNqConfigString || offset != 0 || length < 1) return kNqConfigInvalidFormat;
    g_values[key] = std::string(static_cast<const char*>(data), size_t(length - 1));
    NqConfigMgrNotify(mgr, key, kNqConfigChangeTypeAdded);
    return kNqConfigOK;
}
int32_t map_delete(uint32_t, const char* key, const NqConfigMgr*) {
    return g_values.erase(key) ? kNqConfigOK : kNqConfigStatusUndefined;
}
void map_enumerate(uint32_t, const char* key, NqConfigEnumProc callback, void* user,
                   const NqConfigMgr*) {
    g_seen.push_back(std::string("list ") + key);
    for (const auto& v : g_values)
        callback(v.first.c_str(), user);
}
int32_t map_no_header(uint32_t, const char*, const char*, const void*, int32_t,
                      const NqConfigMgr*) {
    return kNqConfigInvalidFormat;
}
int32_t map_no_read_header(uint32_t, const char*, const char*, void*, int32_t*,
                           const NqConfigMgr*) {
    return kNqConfigStatusUndefined;
}
uint32_t map_no_txn(const NqConfigMgr*) {
    return 0;
}
int32_t map_commit(uint32_t, const NqConfigMgr*) {
    return kNqConfigStatusError;
}
void map_rollback(uint32_t, const NqConfigMgr*) {}
const NqConfigMgr kMapMgr = {"browser:proxy", map_type,      map_read,      map_write,
                             map_delete,      map_enumerate, map_no_header, map_no_read_header,
                             nullptr,         map_no_txn,    map_commit,    map_rollback,
                             nullptr};

TEST_F(Registry, PrefixesMayNotBeginOneAnother) {
    struct {
        const char* first;
        const char* second;
        bool secondTaken;
    } cases[] = {
        {"browser:proxy.", "browser", false},
        {"browser", "browser:proxy", false},
        {"app", "application", true}, // "app:" and "application:" differ in the 4th byte
        {"apx", "apx:", false},       // the same prefix
        {"ui:a", "ui:ab", true},      // "ui:a." and "ui:ab."
    };
    for (const auto& c : cases) {
        NqConfigAdminStart(); // afresh: tmp and the default store only
        NqConfigMgr a = named(c.first), b = named(c.second);
        ASSERT_TRUE(NqConfigRegisterMgr(&a)) << c.first;
        EXPECT_EQ(NqConfigRegisterMgr(&b), c.secondTaken) << c.first << " then " << c.second;
        NqConfigAdminStop(); // before the records go
    }
    NqConfigAdminStart();
    NqConfigMgr app = named("app");
    EXPECT_TRUE(NqConfigRegisterMgr(&app)); // "app" after "tmp"
    NqConfigMgr tmp2 = named("tmp:");
    EXPECT_FALSE(NqConfigRegisterMgr(&tmp2));
    EXPECT_EQ(new_asserts(), 0u);
    NqConfigAdminStop();
    NqConfigAdminStart();
}

TEST_F(Registry, LookupsWalkNewestFirstAndFallToTheDefault) {
    g_values.clear();
    g_seen.clear();
    ASSERT_TRUE(NqConfigRegisterMgr(&kMapMgr));
    NqConfigStore* tmp = NqConfigFindStore("tmp:x", false);
    NqConfigStore* browserProxy = NqConfigFindStore("browser:proxy.gateway", false);
    NqConfigStore* fallback = NqConfigFindStore("browser:homepage", false);
    ASSERT_NE(tmp, nullptr);
    ASSERT_NE(browserProxy, nullptr);
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(tmp->Prefix(), "tmp:");
    EXPECT_STREQ(browserProxy->Prefix(), "browser:proxy.");
    EXPECT_TRUE(fallback->IsDefault());
    EXPECT_EQ(NqConfigFindStore("browser:proxy", false), fallback); // only in listing mode
    EXPECT_EQ(NqConfigFindStore("browser:proxy", true), browserProxy);
    EXPECT_EQ(NqConfigFindStore("tmp", true), tmp);
    EXPECT_EQ(NqConfigFindStore("tmp", false), fallback);
    // Through the store, the manager sees keys without the prefix (the bare name lists the
    // root) and its changes reach the listeners by their full keys.
    ASSERT_TRUE(NqConfigAddListener("browser:", sink->getSinkID()));
    ASSERT_TRUE(NqConfigSetString("browser:proxy.gateway", "10.0.0.1:9201"));
    EXPECT_EQ(NqConfigCountChildren("browser:proxy"), 1);
    char text[16];
    int32_t n = sizeof text;
    EXPECT_TRUE(NqConfigGetStringBuf("browser:proxy.gateway", text, &n));
    EXPECT_STREQ(text, "10.0.0.1:9201");
    EXPECT_EQ(g_seen, (std::vector<std::string>{"gateway", "list ", "gateway"}));
    EXPECT_EQ(events(), (std::vector<std::vector<std::string>>{{"added browser:proxy.gateway"}}));
    EXPECT_EQ(NqConfigTxnOpen(), nullptr); // a store without transactions fails the open
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Registry, OneDefaultStoreAndNoneBeforeItIsRegistered) {
    auto* second = new NqConfigTreeDBStore(nullptr);
    EXPECT_FALSE(second->Register());
    delete second;
    NqConfigUnregisterAll();
    new_asserts();
    EXPECT_EQ(NqConfigFindStore("browser:x", false), nullptr);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "default config store not yet registered");
    EXPECT_FALSE(NqConfigSetInt("browser:x", 1));
    EXPECT_EQ(NqConfigGetType("browser:x"), kNqConfigUndefined);
    EXPECT_EQ(NqConfigCountChildren("browser"), -1);
    new_asserts();
}

// Without memory for its prefix a store cannot be registered, and a listener is refused.
TEST_F(Registry, AllocationFailuresAreRefusedNotDropped) {
    NqConfigMgr late = named("late");
    alignas(NqConfigMgrStore) unsigned char room[sizeof(NqConfigMgrStore)];
    NqConfigMgrStore* store;
    bool listened;
    {
        HeapFiller full;
        store = ::new (room) NqConfigMgrStore(&late); // its prefix finds no memory
        listened = NqConfigAddListener("tmp:", sink->getSinkID());
    }
    EXPECT_EQ(store->PrefixLength(), -1);
    EXPECT_FALSE(store->Register());
    store->~NqConfigMgrStore();
    EXPECT_EQ(NqConfigFindStore("late:x", false), NqConfigFindStore("other:x", false));
    EXPECT_FALSE(listened);
    ASSERT_TRUE(NqConfigSetInt("tmp:x", 1));
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(NqConfigAddListener("tmp:", sink->getSinkID()));
    ASSERT_TRUE(NqConfigSetInt("tmp:y", 2));
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(Listeners, PathsHearTheirKeysAndWhatLiesBelow) {
    struct {
        const char* path;
        const char* key;
        bool heard;
    } cases[] = {
        {"auth:enabled", "auth:enabled", true},
        {"auth:enabled", "auth:enabled.x", false},
        {"auth:enabled", "auth:enable", false},
        {"cookie:", "cookie:sequence", true},
        {"cookie:", "cookies:x", false},
        {"browser:pxlogical.", "browser:pxlogical..0", true},
        {"browser:pxlogical.", "browser:pxlogical", false},
        {"", "tmp:x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NqConfigChangeEvent::KeyMatchesPath(c.key, c.path), c.heard)
            << c.path << " / " << c.key;
}

TEST_F(Listeners, ABatchIsOneEventWithAllItsChanges) {
    ASSERT_TRUE(NqConfigAddListener("cookie:", sink->getSinkID()));
    NqConfigBeginBatch();
    NqConfigBeginBatch(); // nested: the outermost end sends
    ASSERT_TRUE(NqConfigSetInt("ui:a", 1));
    ASSERT_TRUE(NqConfigSetInt("cookie:sequence", 2));
    NqConfigEndBatch();
    ASSERT_TRUE(NqConfigSetInt("auth:b", 3));
    EXPECT_TRUE(events().empty());
    NqConfigEndBatch();
    EXPECT_EQ(events(), (std::vector<std::vector<std::string>>{
                            {"added ui:a", "added cookie:sequence", "added auth:b"}}));
    // Outside a batch each change is its own event (a new value of a key is one change); only
    // matching ones arrive.
    ASSERT_TRUE(NqConfigSetInt("ui:a", 4));
    ASSERT_TRUE(NqConfigSetInt("cookie:sequence", 5));
    EXPECT_EQ(events(), (std::vector<std::vector<std::string>>{{"changed cookie:sequence"}}));
    // Two registrations that match hear the event twice.
    ASSERT_TRUE(NqConfigAddListener("cookie:sequence", sink->getSinkID()));
    ASSERT_TRUE(NqConfigDelete("cookie:sequence"));
    EXPECT_EQ(events().size(), 2u);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Listeners, RemovalAtAPathBoundary) {
    uint32_t id = sink->getSinkID();
    ASSERT_TRUE(NqConfigAddListener("auth:entryx", id));
    ASSERT_TRUE(NqConfigAddListener("auth:entry..3", id));
    NqConfigRemoveListener("auth:entry", id); // takes the index child's, not "auth:entryx"
    ASSERT_TRUE(NqConfigSetInt("auth:entry..3", 1));
    ASSERT_TRUE(NqConfigSetInt("auth:entryx", 1));
    EXPECT_EQ(events(), (std::vector<std::vector<std::string>>{{"added auth:entryx"}}));
    NqConfigRemoveListener("auth:entry", id); // nothing of that path is left
    ASSERT_TRUE(NqConfigDelete("auth:entryx"));
    EXPECT_EQ(events(), (std::vector<std::vector<std::string>>{{"deleted auth:entryx"}}));
    NqConfigRemoveAllListeners(id);
    ASSERT_TRUE(NqConfigSetInt("auth:entryx", 3));
    EXPECT_TRUE(events().empty());
}

// A manager store replaces a value of another type by deleting it first, and refuses to write
// over an inner node.
TEST_F(Listeners, ReplacingDeletesFirstAndInnerNodesAreNotWritten) {
    ASSERT_TRUE(NqConfigAddListener("tmp:", sink->getSinkID()));
    ASSERT_TRUE(NqConfigSetInt("tmp:ui.mode", 1));
    ASSERT_TRUE(NqConfigSetString("tmp:ui.mode", "one"));
    EXPECT_FALSE(NqConfigSetString("tmp:ui", "x"));
    EXPECT_EQ(events(),
              (std::vector<std::vector<std::string>>{
                  {"added tmp:ui.mode"}, {"deleted tmp:ui.mode"}, {"added tmp:ui.mode"}}));
    EXPECT_EQ(NqConfigGetType("tmp:ui"), kNqConfigInternal);
}

// The changes list is read within its handle: a record whose key runs past the end ends the
// walk, the records before it arrive.
TEST_F(Listeners, AKeyPastTheListEndsTheWalk) {
    NqEvent e(kConfigChange_NqEvent, 0);
    const char bytes[] = {1, 't', 'm', 'p', ':', 'a', 0, 2, 't', 'm', 'p', ':', 'b'};
    NqMID* list = NqMidAlloc(int32_t(sizeof bytes), 3);
    ASSERT_NE(list, nullptr);
    memcpy(NqMidLock(list), bytes, sizeof bytes);
    NqMidUnlock(list);
    e.addMid("c", list);
    NqMidUnref(list);
    std::vector<std::string> seen;
    NqConfigChangeEvent::EnumChanges(
        &e,
        [](const char* key, int32_t type, void* user, int32_t) {
            static_cast<std::vector<std::string>*>(user)->push_back(change_text(type, key));
            return true;
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"added tmp:a"}));
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_FALSE(NqConfigChangeEvent::MatchesPath(&e, "tmp:b"));
    NqEvent bare(kConfigChange_NqEvent, 0);
    new_asserts();
    EXPECT_FALSE(NqConfigChangeEvent::MatchesPath(&bare, "tmp:"));
    EXPECT_STREQ(DevAssertLast().expression, "config change event missing changes list");
    NqEvent other(kCustom_NqEvent, 0);
    EXPECT_EQ(NqConfigChangeEvent::FromEvent(&other), nullptr);
    EXPECT_EQ(NqConfigChangeEvent::FromEvent(&e), &e);
    new_asserts();
}

} // namespace
