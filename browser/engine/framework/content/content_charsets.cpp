// The charset table (content_types.h), sorted by name for a binary search without ASCII case.
#include <strings.h>

#include "browser/engine/framework/content/content_types.h"

struct CharsetEntry {
    const char* name;
    uint16_t mib;
};

namespace {

const CharsetEntry kCharsets[] = {
    {"big5", 2026},          {"big5-hkscs", 2101},    {"gb18030", 114},
    {"gb2312", 2025},        {"gb_2312-80", 2025},    {"gbk", 113},
    {"iso-10646-ucs-2", 1000}, {"iso-8859-1", 4},     {"iso-8859-15", 111},
    {"iso-8859-2", 5},       {"iso-8859-3", 6},       {"iso-8859-7", 10},
    {"iso-8859-9", 12},      {"us-ascii", 3},         {"utf-16", 1015},
    {"utf-16be", 1013},      {"utf-16le", 1014},      {"utf-8", 106},
    {"windows-1252", 2252},  {"windows-1253", 2253},  {"windows-1254", 2254},
    {"windows-1255", 2255},  {"windows-1256", 2256},  {"windows-1257", 2257},
    {"windows-1258", 2258},
};
constexpr int32_t kCount = int32_t(sizeof kCharsets / sizeof kCharsets[0]);

} // namespace

uint16_t CharsetFromName(const char* name) {
    if (!name) return 0;
    int32_t low = 0, high = kCount - 1;
    while (low <= high) {
        int32_t mid = (low + high) / 2;
        int c = strcasecmp(name, kCharsets[mid].name);
        if (c == 0) return kCharsets[mid].mib;
        if (c < 0) high = mid - 1;
        else low = mid + 1;
    }
    return 0;
}

const char* CharsetToName(uint16_t mib) {
    for (const CharsetEntry& e : kCharsets)
        if (mib && e.mib == mib) return e.name;
    return nullptr;
}

const CharsetEntry* CharsetNext(const CharsetEntry* entry) {
    if (!entry) return kCharsets;
    return entry + 1 < kCharsets + kCount ? entry + 1 : nullptr;
}

uint16_t CharsetMIB(const CharsetEntry* entry) {
    return entry ? entry->mib : 0;
}

const char* CharsetName(const CharsetEntry* entry) {
    return entry ? entry->name : nullptr;
}
