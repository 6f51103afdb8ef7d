#include "browser/apps/common/nq_app_resources.h"

#include <cstring>

NqResources* NqAppResourcesOpen() {
    return NqResourceFactory::Open(&kNqAppResourceDescriptor);
}

NqImage* NqAppImage(uint32_t id) {
    NqResources* pack = NqAppResourcesOpen();
    if (!pack) return nullptr;
    NqImage* image = pack->getImage(id);
    pack->Release();
    return image;
}

void NqAppText(uint32_t id, NqString* out) {
    NqAppTextOr(id, "**not found**", out);
}

void NqAppTextOr(uint32_t id, const char* fallback, NqString* out) {
    NqResources* res = NqAppResourcesOpen();
    if (!res || !res->getString(id, out)) out->set(fallback);
    if (res) res->Release();
}

void NqAppFillText(NqString* out, const char* pattern, const char* const* args, int32_t count) {
    NqString result;
    int32_t used = 0;
    const char* p = pattern ? pattern : "";
    while (*p) {
        const char* q = p;
        while (*q && *q != '%')
            q++;
        result.appendBytes(p, int32_t(q - p));
        if (!*q) break;
        // Flags, width and precision of a conversion are skipped ("%03.3d").
        const char* c = q + 1;
        while (*c && strchr("0123456789.-+ #", *c))
            c++;
        if (*c == 's' || *c == 'd' || *c == 'u') {
            if (used < count && args[used]) result.append(args[used]);
            used++;
            p = c + 1;
        } else if (*c == '%') {
            result.appendAsciiChar('%');
            p = c + 1;
        } else {
            result.appendAsciiChar('%');
            p = q + 1;
        }
    }
    *out = result;
}

void NqAppFormat(NqString* out, uint32_t id, const char* const* args, int32_t count) {
    NqString pattern;
    NqAppText(id, &pattern);
    NqAppFillText(out, pattern.text(), args, count);
}
