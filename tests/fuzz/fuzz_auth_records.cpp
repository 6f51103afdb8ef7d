// Stored credential entries over any bytes: the input, cut at NUL bytes, gives an entry's
// netloc, path, realm, user name, stored password, descriptor and timestamp (written as they
// come, as a damaged or hand-edited store would hold them) and a look-up's netloc, path, realm
// and letter. The look-up never fails on them; a sealed password opens to what was sealed, any
// other stored value reads back unchanged; credentials stored through the store are found again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/request/auth_store.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tests/fuzz/nq_fuzz_suite.h"
#include "tests/support/host_kernel.h"

bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {

using nq_fuzz::check;

uint32_t fixed_clock() {
    return 1700000000;
}

void start() {
    static bool started;
    if (started) return;
    started = true;
    nq_fuzz::start_config_store(0);
    AuthSetClock(fixed_clock);
    AuthStoreInit();
}

std::string mid_string(NqMID* m) {
    std::string s = m ? static_cast<const char*>(NqMidGetPtr(m)) : "";
    if (m) NqMidUnref(m);
    return s;
}

void put(const char* leaf, const std::string& value) {
    std::string key = std::string("auth:entry..0.") + leaf;
    if (!value.empty()) NqConfigSetString(key.c_str(), value.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    std::vector<std::string> f;
    std::string field;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0) {
            f.push_back(field);
            field.clear();
        } else {
            field.push_back(char(data[i]));
        }
    }
    f.push_back(field);
    f.resize(11);
    AuthEntriesDeleteAll();
    const char* leaves[] = {"netloc", "path", "realm", "username", "password", "descriptor",
                            "timestamp"};
    for (int i = 0; i < 7; i++) put(leaves[i], f[i]);
    char letter = f[10].empty() ? 'B' : f[10][0];
    NqMID* user = nullptr;
    NqMID* password = nullptr;
    if (AuthLookup(f[7].c_str(), f[8].c_str(), letter, f[9].c_str(), &user, &password)) {
        check(user && password);
        std::string got = mid_string(password);
        char* revealed = AuthReveal(f[4].c_str());
        check(revealed && got == revealed); // the plain value, or what a sealed one opens to
        NqFree(revealed);
        mid_string(user);
    }
    // Sealing and opening give the password back.
    char* sealed = AuthProtect(f[3].c_str());
    if (sealed) {
        char* opened = AuthReveal(sealed);
        check(opened && f[3] == opened);
        NqFree(opened);
        NqFree(sealed);
    }
    // Stored through the store, found again under the same location and realm.
    AuthEntriesDeleteAll();
    if (!f[0].empty() && !f[2].empty() && f[0].size() < 200 && f[2].size() < 200) {
        AuthEntryStore(f[0].c_str(), nullptr, f[2].c_str(), f[3].c_str(), f[4].c_str(), "B");
        bool found = AuthLookup(f[0].c_str(), "/", 'B', f[2].c_str(), &user, &password);
        bool whole = NqConfigGetType("auth:entry..0.netloc") == kNqConfigString &&
                     NqConfigGetType("auth:entry..0.realm") == kNqConfigString &&
                     NqConfigGetType("auth:entry..0.descriptor") == kNqConfigString;
        if (whole) {
            check(found);
            if (found) {
                bool named = NqConfigGetType("auth:entry..0.username") == kNqConfigString;
                std::string name = mid_string(user);
                check(!named || name == f[3]);
                std::string pw = mid_string(password);
                check(f[4].size() > 4096 || pw == f[4]);
            }
        } else if (found) {
            mid_string(user);
            mid_string(password);
        }
    }
    AuthEntriesDeleteAll();
    AuthClearLastMark();
    return 0;
}
