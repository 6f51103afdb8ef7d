// Provisioning over any bytes. An even first byte: the rest is a parameter map, searched by
// names and keys, its roots found, and every descriptor it gives validating and converting
// values of several kinds. An odd first byte: the rest is lines "name=value" run through a "wp"
// session over the shipped maps (open, write, some read back), committed or closed at the end;
// a commit that fails leaves every key that had no value without one. Nothing reads past the
// document, and no refusal crashes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/param/nq_prov_param.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "tests/fuzz/nq_fuzz_core.h"

// The time formats read no system texts here.
bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {

void start() {
    static bool started;
    if (started) return;
    nq_fuzz::start_core();
    started = true;
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqConfigAdminStart();
    NqConfigTxnRollback(NqConfigTxnOpen());
    NqConfigAdminStop();
    NqEvent_Stop();
}

void use(NqProvParamMap* d) {
    if (!d) return;
    nq_fuzz::check(d->Key() != nullptr);
    static const uint8_t kValue[] = {'1', '0', '.', '0', '.', '0', '.', '1', 0, 0xFF, 'a', 'b'};
    for (int32_t n = 0; n <= int32_t(sizeof kValue); n++) {
        d->Validate(kValue, n);
        for (bool write : {false, true}) {
            uint8_t* out = nullptr;
            int32_t length = 0;
            int32_t r = d->Convert(write, kValue, n, &out, &length);
            nq_fuzz::check(r >= 0 && r <= 2);
            nq_fuzz::check(r == 2 ? out != nullptr : out == nullptr);
            NqProvFree(out);
        }
    }
    int32_t min = 0, max = 0;
    d->IndexRange(&min, &max);
    d->AccessAllowed(kNqProvOwnerAny, kNqProvAccessGet);
    delete d;
}

void map_case(const uint8_t* data, size_t size) {
    // A copy of exactly the document's size, so that a read past it is seen.
    std::vector<uint8_t> doc(data, data + size);
    NqProvMapDocument maps[] = {{1000, doc.data(), int32_t(doc.size())}};
    NqProvParamMapSetDocuments(maps, 1);
    for (const char* name : {"a", "abbbb", "pxl1proxy-id", "cid", "x1y2"})
        for (const char* protocol : {"wp", "mmc"}) use(NqProvParamMap::OpenByName(protocol, "1.0", name));
    for (const char* key : {"browser:a", "browser:a..1.b", "browser:a.b.c", "phone:x", "/a/b"}) {
        use(NqProvParamMap::OpenByKey(kNqProvNamespaceConfig, key));
        use(NqProvParamMap::OpenByKey(kNqProvNamespaceFile, key));
    }
    char *base = nullptr, *owner = nullptr;
    int32_t storage = 0;
    NqProvParamMap::FindRoot("browser:a..1", &base, &owner, &storage);
    NqProvFree(base);
    NqProvFree(owner);
    NqProvParamMapSetDocuments(nullptr, 0);
}

void session_case(const uint8_t* data, size_t size) {
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqConfigAdminStart();
    std::vector<std::string> unset;
    {
        NqProvSessionImpl session("wp", "1.0", true);
        session.Launch();
        std::string text(reinterpret_cast<const char*>(data), size);
        size_t at = 0;
        int32_t line = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string l = text.substr(at, end - at);
            at = end + 1;
            size_t eq = l.find('=');
            std::string name = l.substr(0, eq), value = eq == std::string::npos ? "" : l.substr(eq + 1);
            NqProvParamImpl* p = session.OpenParam(name.c_str());
            if (!p) continue;
            const char* key = p->Descriptor()->Key();
            if (NqConfigGetType(key) == kNqConfigUndefined) unset.push_back(key);
            if (p->OpenWrite("text/plain", true)) {
                p->Write(value.data(), int32_t(value.size()));
                p->CloseWrite((line % 3) == 1);
            }
            if (line % 2) {
                if (p->OpenRead(true)) {
                    char buf[32];
                    while (p->Read(buf, int32_t(sizeof buf)) > 0) {
                    }
                    p->CloseRead();
                }
            }
            if (line % 5 == 4) session.ReleaseParam(p);
            line++;
        }
        if (size % 3) {
            if (!session.Commit()) {
                for (const std::string& k : unset)
                    nq_fuzz::check(NqConfigGetType(k.c_str()) == kNqConfigUndefined);
            }
        } else {
            session.Close();
            for (const std::string& k : unset)
                nq_fuzz::check(NqConfigGetType(k.c_str()) == kNqConfigUndefined);
        }
    }
    NqConfigRequestReset();
    NqConfigAdminStop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1 || size > 0x4000) return 0;
    if (data[0] & 1) session_case(data + 1, size - 1);
    else map_case(data + 1, size - 1);
    return 0;
}
