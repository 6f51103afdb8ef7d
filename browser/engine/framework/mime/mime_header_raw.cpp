// The raw lines (id 113) by name: a header that has no id of its own is found and cut there. A
// name matches only at the start of a line and before its colon, so "Server" never finds the
// value of "X-Server" or a name inside another header's value; a line goes with its folds.
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/mime/mime_header_block.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

struct Line {
    size_t start = 0;  // the line's first byte
    size_t value = 0;  // past the name, the blanks and the colon
    size_t end = 0;    // the line's end, before its CR LF
    size_t next = 0;   // past the CR LF
    bool found = false;
};

Line find(const char* text, const char* name) {
    Line l;
    size_t n = strlen(name);
    for (size_t at = 0; text[at];) {
        // A line runs over its folds (a line break followed by a blank or a tab).
        size_t end = at, next;
        for (;;) {
            end += strcspn(text + end, "\r\n");
            next = end;
            if (text[next] == '\r') next++;
            if (text[next] == '\n') next++;
            if (next == end || (text[next] != ' ' && text[next] != '\t')) break;
            end = next;
        }
        if (n && !strncasecmp(text + at, name, n)) {
            size_t v = at + n;
            while (v < end && (text[v] == ' ' || text[v] == '\t'))
                v++;
            if (v < end && text[v] == ':') {
                while (v < end && (text[v] == ' ' || text[v] == '\t' || text[v] == ':'))
                    v++;
                return {at, v, end, next, true};
            }
        }
        at = next;
    }
    return l;
}

// The raw entry's text as a heap copy, or null.
char* raw_text(NqMID* list) {
    NqMID* raw = MimeHeaderGet(list, kHeaderRaw);
    if (!raw) return nullptr;
    char* text = NqMidDupCString(raw, 4);
    NqMidUnref(raw);
    return text;
}

} // namespace

NqMID* MimeHeaderGetRaw(NqMID* list, const char* name) {
    if (!list || !name) return nullptr;
    char* text = raw_text(list);
    if (!text) return nullptr;
    Line l = find(text, name);
    NqMID* value = l.found ? NqMidFromChars(text + l.value, int32_t(l.end - l.value), 4) : nullptr;
    NqFree(text);
    return value;
}

int32_t MimeHeaderRemoveRaw(NqMID* list, const char* name) {
    if (!list || !name) return 0;
    char* text = raw_text(list);
    if (!text) return 0;
    Line l = find(text, name);
    if (!l.found) {
        NqFree(text);
        return 0;
    }
    size_t length = strlen(text);
    // The line and its CR LF; the last line takes the CR LF before it instead.
    size_t from = l.start, to = l.next;
    if (to == length && from > 0) {
        from--;
        if (from > 0 && text[from] == '\n' && text[from - 1] == '\r') from--;
    }
    memmove(text + from, text + to, length - to + 1);
    size_t left = length - (to - from);
    // The raw entry counts its text + 4 in the text length (its joins counted theirs): the cut
    // comes off both, so removing an emptied entry takes the rest.
    MimeHeaderBlock* b = static_cast<MimeHeaderBlock*>(NqMidLock(list));
    int32_t i = MimeHeaderFind(b, kHeaderRaw);
    NqMID* raw = MimeHeaderValue(b->entries[i]);
    b->bytesize -= uint32_t(to - from);
    b->entries[i].length = uint32_t(left + 4);
    NqMidUnlock(list);
    if (left == 0) {
        MimeHeaderRemove(list, kHeaderRaw);
        NqFree(text);
        return 1;
    }
    NqMidResize(raw, int32_t(left + 1));
    memcpy(NqMidLock(raw), text, left + 1);
    NqMidUnlock(raw);
    NqFree(text);
    return 1;
}
