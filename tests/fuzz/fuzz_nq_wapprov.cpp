// Client provisioning documents as pushed: the bytes up to the first NUL are the Content-Type
// (its "sec" and "mac" parameters read from the header list), the rest the WBXML document. The
// security check runs for the method with a few PINs, and a document that opens is applied
// through a "wp" session over the shipped maps the way the bootstrap applies it: each step
// answers done, no room or failure, and a run that does not end in done leaves the store as
// it was. Nothing reads past the document.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_doc.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_sec.h"
#include "tests/fuzz/nq_fuzz_core.h"

bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {

void start() {
    static bool started;
    if (started) return;
    nq_fuzz::start_core();
    started = true;
}

std::string header(MimeHeaderList* h, int32_t id) {
    char* text = nullptr;
    std::string s;
    if (MimeHeaderGetString(h, id, &text) > 0 && text) s = text;
    if (text) MimeHeaderFreeString(text);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1 || size > 0x4000) return 0;
    const uint8_t* nul = static_cast<const uint8_t*>(memchr(data, 0, size));
    if (!nul) return 0;
    std::string type(reinterpret_cast<const char*>(data), size_t(nul - data));
    // A copy of exactly the document's size, so that a read past it is seen.
    std::vector<uint8_t> doc(nul + 1, data + size);
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqConfigAdminStart();
    MimeHeaderList* h = MimeHeaderNew();
    MimeHeaderSetString(h, kHeaderContentType, type.c_str());
    std::string sec = header(h, 121), mac = header(h, 120);
    MimeHeaderFree(h);
    static const uint8_t kNetPin[] = {'1', '2', '3', '4'};
    for (const char* pin : {(const char*)nullptr, "", "1234", "12345678901234567890", mac.c_str()})
        NqWapProvSec::CheckWith(kNetPin, 4, pin, mac.c_str(), sec.empty() ? 0 : sec[0],
                                doc.data(), int32_t(doc.size()));
    NqWapProvDoc d;
    if (d.Open(doc.data(), int32_t(doc.size())) == NqWapProvDoc::kOpened) {
        const char* watched = "browser:pxlogical..0.proxy-id";
        bool unset = NqConfigGetType(watched) == kNqConfigUndefined;
        NqProvSessionImpl session("wp", "1.0", true);
        session.Launch();
        int32_t r = NqWapProvDoc::kDone;
        for (const char* t : {"VENDORCONFIG", "PXLOGICAL", "NAPDEF", "BOOTSTRAP", "CLIENTIDENTITY",
                              "APPLICATION", "ACCESS"}) {
            r = d.Apply(&session, t);
            nq_fuzz::check(r == NqWapProvDoc::kDone || r == NqWapProvDoc::kNoRoom ||
                           r == NqWapProvDoc::kFailed);
            if (r != NqWapProvDoc::kDone) break;
        }
        nq_fuzz::check(d.Written() >= 0);
        bool committed = r == NqWapProvDoc::kDone && session.Commit();
        if (!committed) {
            session.Close();
            if (unset) nq_fuzz::check(NqConfigGetType(watched) == kNqConfigUndefined);
        }
    }
    NqConfigRequestReset();
    NqConfigAdminStop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return 0;
}
