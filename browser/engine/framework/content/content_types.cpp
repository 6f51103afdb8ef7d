// The content type table (content_types.h), by number.
#include "browser/engine/framework/content/content_types.h"

#include <strings.h>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

struct TypeEntry {
    const char* name;
    const char* param;
    uint8_t kind;
    uint32_t flags;
    uint8_t alias;
};

const TypeEntry kTypes[kFirstRegisteredType] = {
    {"", nullptr, 3, 0, 0},
    {"application/octet-stream", nullptr, 0, 0, 0},
    {"application/smil", nullptr, 0, 0x2, 0},
    {"application/vnd.tessaly.mmc-wbxml", nullptr, 6, 0x2, 0},
    {"application/vnd.tessaly.mmc-xml", nullptr, 6, 0x2, 0},
    {"application/vnd.morvast.cacheop-wbxml", nullptr, 0, 0, 0},
    {"application/vnd.wap.connectivity-wbxml", nullptr, 0, 0x2, 0},
    {"application/vnd.wap.multipart.alternative", nullptr, 9, 0, 0},
    {"application/vnd.wap.multipart.mixed", nullptr, 8, 0, 0},
    {"application/vnd.wap.multipart.related", nullptr, 8, 0, 0},
    {"application/vnd.wap.wmlc", "type=4365", 0, 0x2, 0},
    {"application/vnd.wap.wmlscriptc", nullptr, 0, 0x40, 0},
    {"application/vnd.wap.xhtml+xml", nullptr, 0, 0x2, 0},
    {"application/xhtml+xml", "profile=\"http://www.wapforum.org/xhtml\"", 0, 0x2, 0},
    {"image/bmp", nullptr, 0, 0x30024, 0},
    {"image/gif", nullptr, 0, 0x130024, 0},
    {"image/jpeg", nullptr, 0, 0x130024, 0},
    {"image/jpg", nullptr, 1, 0x130024, 16},
    {"image/png", nullptr, 0, 0x30024, 0},
    {"image/vnd.wap.wbmp", nullptr, 0, 0x24, 0},
    {"image/vnd.wap.wpng", nullptr, 1, 0x24, 21},
    {"image/x-vd-wpng", nullptr, 0, 0x24, 0},
    {"multipart/alternative", nullptr, 9, 0, 0},
    {"multipart/mixed", nullptr, 8, 0, 0},
    {"multipart/related", nullptr, 8, 0, 0},
    {"text/css", nullptr, 0, 0, 0},
    {"text/html", nullptr, 0, 0x2, 0},
    {"text/plain", nullptr, 0, 0x2, 0},
    {"text/vnd.wap.connectivity-xml", nullptr, 0, 0x2, 0},
    {"text/vnd.wap.wml", "type=4365", 0, 0x2, 0},
};

bool registered(int32_t type) {
    return type >= kFirstRegisteredType && type < ContentTypeLimit();
}

} // namespace

int32_t ContentTypeFromString(const char* name) {
    if (!name) return kTypeNone;
    // The numbers are fixed, and the names in number order are not all in name order (the
    // remote-management and cache-operation types): a scan of the 29, not a binary search.
    for (int32_t t = 1; t < kFirstRegisteredType; t++)
        if (!strcasecmp(name, kTypes[t].name)) return kTypes[t].alias ? kTypes[t].alias : t;
    int32_t index;
    if (NqService::FindDevContent(name, &index)) return kFirstRegisteredType + index;
    if (!strncasecmp(name, "multipart/", 10)) return kTypeMultipartMixed;
    return kTypeNone;
}

int32_t ContentTypeFromMID(NqMID* name) {
    if (!name || NqMidGetSize(name) <= 0) return kTypeNone;
    const char* text = static_cast<const char*>(NqMidGetPtr(name));
    int32_t size = NqMidGetSize(name);
    int32_t n = 0;
    while (n < size && text[n]) n++;
    if (n == size) { // no terminator in the block: read a copy
        char copy[128];
        if (n >= int32_t(sizeof copy)) return kTypeNone;
        for (int32_t i = 0; i < n; i++) copy[i] = text[i];
        copy[n] = 0;
        return ContentTypeFromString(copy);
    }
    return ContentTypeFromString(text);
}

const char* ContentTypeToString(int32_t type) {
    if (type >= 0 && type < kFirstRegisteredType) return kTypes[type].name;
    if (!registered(type)) return "";
    const char* name = NqService::GetDevContentName(type - kFirstRegisteredType);
    return name ? name : "";
}

uint8_t ContentTypeGetKind(int32_t type) {
    return type >= 0 && type < kFirstRegisteredType ? kTypes[type].kind : 0;
}

uint32_t ContentTypeGetFlags(int32_t type) {
    if (type >= 0 && type < kFirstRegisteredType) return kTypes[type].flags;
    return registered(type) ? NqService::GetDevContentFlags(type - kFirstRegisteredType) : 0;
}

const char* ContentTypeGetParam(int32_t type) {
    return type >= 0 && type < kFirstRegisteredType ? kTypes[type].param : nullptr;
}

bool ContentTypeIs(const char* name, int32_t type) {
    if (!name) return false;
    const char* t = ContentTypeToString(type);
    return *t && !strcasecmp(name, t);
}

int32_t ContentTypeLimit() {
    int32_t limit = kFirstRegisteredType + NqService::GetDevContentCount();
    return limit > 256 ? 256 : limit;
}
