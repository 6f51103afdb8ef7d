// Header blocks into lists: "Name: value" lines, folded lines kept inside their value, up to the
// empty line. A bad line (no colon, a lone CR, a NUL, or one the range cuts) stops the parse
// before it, so nothing past the range is read and no value holds a line break that does not
// fold.
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

bool space(char c) {
    return blank(c) || c == '\r' || c == '\n';
}

// One header: the name (its lookup) and the value trimmed; unlisted names as a raw line.
void store(NqMID* list, const char* name, int32_t nameLength, const char* value, int32_t n) {
    while (n > 0 && space(value[0])) {
        value++;
        n--;
    }
    while (n > 0 && space(value[n - 1]))
        n--;
    char key[64];
    int32_t id = 0;
    if (nameLength < int32_t(sizeof key)) {
        memcpy(key, name, size_t(nameLength));
        key[nameLength] = 0;
        id = MimeHeaderNameToId(key);
    }
    if (id) {
        NqMID* v = NqMidNew(n + 1);
        char* p = static_cast<char*>(NqMidLock(v));
        memcpy(p, value, size_t(n));
        p[n] = 0;
        NqMidUnlock(v);
        MimeHeaderSet(list, id, v);
        return;
    }
    NqMID* line = NqMidNew(nameLength + 2 + n + 1);
    char* p = static_cast<char*>(NqMidLock(line));
    memcpy(p, name, size_t(nameLength));
    memcpy(p + nameLength, ": ", 2);
    memcpy(p + nameLength + 2, value, size_t(n));
    p[nameLength + 2 + n] = 0;
    NqMidUnlock(line);
    MimeHeaderSet(list, kHeaderRaw, line);
}

} // namespace

int32_t MimeHeaderParse(NqMID* list, const char* text, int32_t length, int32_t start, int32_t end) {
    if (!list || !text || length < 0) return 0;
    if (end <= 0 || end > length) end = length;
    if (start < 0 || start > end) return 0;
    bool added = false;
    int32_t pos = start;
    while (pos < end) {
        int32_t line = pos;
        // The empty line ends the block.
        if (text[pos] == '\n') return added ? pos + 1 - start : 0;
        if (text[pos] == '\r' && pos + 1 < end && text[pos + 1] == '\n')
            return added ? pos + 2 - start : 0;
        int32_t colon = pos;
        while (colon < end && text[colon] != ':' && text[colon] != '\r' && text[colon] != '\n' &&
               text[colon])
            colon++;
        if (colon >= end || text[colon] != ':' || colon == line) return line - start;
        int32_t i = colon + 1, valueEnd = -1, next = -1;
        while (valueEnd < 0) {
            if (i >= end || !text[i]) return line - start; // cut by the range, or a NUL
            if (text[i] == '\n') {
                if (i + 1 < end && blank(text[i + 1])) {
                    i += 2;
                    continue;
                }
                valueEnd = i;
                next = i + 1;
            } else if (text[i] == '\r') {
                if (i + 1 >= end || text[i + 1] != '\n') return line - start; // a lone CR
                if (i + 2 < end && blank(text[i + 2])) {
                    i += 3;
                    continue;
                }
                valueEnd = i;
                next = i + 2;
            } else {
                i++;
            }
        }
        store(list, text + line, colon - line, text + colon + 1, valueEnd - colon - 1);
        added = true;
        pos = next;
    }
    return pos - start;
}

int32_t MimeHeaderParseMID(NqMID* list, NqMID* text, int32_t start, int32_t end) {
    int32_t size = NqMidGetSize(text);
    const char* p = size > 0 ? static_cast<const char*>(NqMidLock(text)) : nullptr;
    if (!p) return 0;
    int32_t n = MimeHeaderParse(list, p, size, start, end);
    NqMidUnlock(text);
    return n;
}
