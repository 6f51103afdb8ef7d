// Cookies over any bytes. The first byte picks: 0 a Set-Cookie value read into cookies, each of
// which writes a record that reads back to the same name, value, path, kind and expiry; 1 the
// bytes as a stored record, read directly and from the store under a domain key (a record that
// is not whole is dropped and deleted); 2 a Set-Cookie value of a response of "http://a.b.com/x"
// stored and then sent back, the Cookie header never longer than what the store may hold.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/cookie.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/event/nq_event.h"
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
    CookieSetClock(fixed_clock);
    CookieModeInit();
}

bool same(NqMID* a, NqMID* b) {
    const char* x = a ? static_cast<const char*>(NqMidGetPtr(a)) : "";
    const char* y = b ? static_cast<const char*>(NqMidGetPtr(b)) : "";
    return strcmp(x, y) == 0;
}

void round_trip(Cookie* c, void*) {
    int32_t size = CookieEncodeRecord(c, nullptr, 0);
    if (size < 0) return;
    std::string bytes(size_t(size), '\0');
    check(CookieEncodeRecord(c, reinterpret_cast<uint8_t*>(bytes.data()), size) == size);
    Cookie back;
    check(CookieDecodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()), size, nullptr, &back));
    check(same(back.name, c->name) && same(back.value, c->value) && same(back.path, c->path));
    check(back.kind == c->kind && back.expiry == c->expiry && back.secure == c->secure);
    CookieFree(&back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1) return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    int32_t n = int32_t(size - 1);
    switch (data[0] % 3) {
    case 0:
        CookieParseValue(text, n, fixed_clock(), round_trip, nullptr);
        break;
    case 1: {
        Cookie c;
        if (CookieDecodeRecord(data + 1, n, "a_b_com", &c)) {
            check(c.kind == 1 || c.kind == 2);
            CookieFree(&c);
        }
        if (n > 0 && n <= kNqConfigValueMax) {
            NqConfigSetBinary("cookie:a_b_com..5.cookie", data + 1, n);
            CookieForEach("a.b.com", nullptr, nullptr);
        }
        CookiesDeleteAll();
        break;
    }
    default: {
        std::string value(text, size_t(n));
        NqMID* url = NqMidFromCString("http://a.b.com/x", 0);
        NqMID* headers = MimeHeaderNew();
        MimeHeaderSetString(headers, 48, value.c_str());
        CookieParseSetCookie(url, headers);
        MimeHeaderFree(headers);
        NqMID* request = MimeHeaderNew();
        CookieAddHeader(url, request);
        char* sent = nullptr;
        if (MimeHeaderGetString(request, 22, &sent) > 0 && sent) check(strlen(sent) < 4096);
        MimeHeaderFreeString(sent);
        MimeHeaderFree(request);
        NqMidUnref(url);
        CookiesDeleteAll();
        break;
    }
    }
    return 0;
}
