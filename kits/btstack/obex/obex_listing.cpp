// Folder-listing objects: the entries of a store folder as the XML document that Folder Browsing
// clients read, built in memory from the memory table.
#include <cstdio>
#include <cstring>

#include "kits/btstack/obex/obex_listing.h"

namespace obex {

namespace {

struct Text {
    const MemOps* mem;
    char* data;
    u32 length, capacity;
    bool failed;
};

void append(Text* t, const char* s, u32 n) {
    if (t->failed) return;
    if (t->length + n + 1 > t->capacity) {
        u32 capacity = t->capacity ? t->capacity : 1024;
        while (t->length + n + 1 > capacity) {
            if (capacity > LISTING_LIMIT) {
                t->failed = true;
                return;
            }
            capacity *= 2;
        }
        char* grown = static_cast<char*>(t->mem->alloc(capacity));
        if (!grown) {
            t->failed = true;
            return;
        }
        if (t->length) memcpy(grown, t->data, t->length);
        if (t->data) t->mem->free(t->data);
        t->data = grown;
        t->capacity = capacity;
    }
    memcpy(t->data + t->length, s, n);
    t->length += n;
    t->data[t->length] = 0;
}

void append(Text* t, const char* s) {
    append(t, s, u32(strlen(s)));
}

// An attribute value: the five characters that XML reserves become entities.
void append_escaped(Text* t, const char* s) {
    for (; *s; s++) {
        switch (*s) {
        case '&':
            append(t, "&amp;");
            break;
        case '<':
            append(t, "&lt;");
            break;
        case '>':
            append(t, "&gt;");
            break;
        case '"':
            append(t, "&quot;");
            break;
        case '\'':
            append(t, "&apos;");
            break;
        default:
            append(t, s, 1);
            break;
        }
    }
}

// Days since 1970-01-01 to the proleptic Gregorian date.
void civil_from_days(u32 days, u32* year, u32* month, u32* day) {
    s64 z = s64(days) + 719468;
    s64 era = z / 146097;
    u32 doe = u32(z - era * 146097);
    u32 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    u32 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    u32 mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = u32(s64(yoe) + era * 400) + (*month <= 2 ? 1 : 0);
}

void append_entry(Text* t, const StoreInfo& info) {
    char number[64];
    bool folder = info.flags & STORE_DIRECTORY;
    append(t, folder ? "  <folder name=\"" : "  <file name=\"");
    append_escaped(t, info.name);
    append(t, "\"");
    if (!folder) {
        snprintf(number, sizeof number, " size=\"%u\"", unsigned(info.size));
        append(t, number);
    }
    if (info.mtime) {
        u32 s = info.mtime, days = s / 86400, rest = s % 86400;
        u32 year, month, day;
        civil_from_days(days, &year, &month, &day);
        snprintf(number, sizeof number, " modified=\"%04u%02u%02uT%02u%02u%02uZ\"", year, month,
                 day, rest / 3600, rest / 60 % 60, rest % 60);
        append(t, number);
    }
    append(t, "/>\n");
}

} // namespace

u32 build_listing(const StoreOps* store, void* context, const MemOps* mem, const char* path,
                  bool parent, char** out, u32* length) {
    *out = nullptr;
    *length = 0;
    Text t = {mem, nullptr, 0, 0, false};
    append(&t, "<?xml version=\"1.0\"?>\n"
               "<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n"
               "<folder-listing version=\"1.0\">\n");
    if (parent) append(&t, "  <parent-folder/>\n");
    u32 search = 0;
    StoreInfo info;
    u32 r = store->first_entry(context, path, &search, &info);
    if (r == STORE_OK) {
        u32 entries = 0;
        do {
            info.name[sizeof info.name - 1] = 0;
            if (strcmp(info.name, ".") && strcmp(info.name, "..")) append_entry(&t, info);
            r = store->next_entry(context, search, &info);
        } while (r == STORE_OK && !t.failed && ++entries < LISTING_ENTRIES);
        store->end_search(context, search);
    } else if (r != STORE_NOT_FOUND) { // an empty folder has no first entry
        if (t.data) mem->free(t.data);
        return r;
    }
    append(&t, "</folder-listing>\n");
    if (t.failed) {
        if (t.data) mem->free(t.data);
        return STORE_FAILED;
    }
    *out = t.data;
    *length = t.length;
    return STORE_OK;
}

} // namespace obex
