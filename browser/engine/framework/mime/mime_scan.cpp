// Tokenisers of header values, in place on a writable NUL-terminated text through a cursor.
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"

namespace {

bool white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Cuts the text at p (when not its end) and leaves the cursor past it.
char* cut(char** cursor, char* token, char* p) {
    if (*p) *p++ = 0;
    *cursor = p;
    return token;
}

// Past the closing character of a quoted or bracketed run starting at p (backslash escapes
// skipped over), or at the NUL.
char* close_of(char* p, char close) {
    for (p++; *p && *p != close; p++)
        if (*p == '\\' && p[1]) p++;
    return p;
}

char* next_item(char** cursor, const char* separators) {
    char* p = *cursor;
    if (!p) return nullptr;
    for (;;) {
        while (*p && strchr(separators, *p))
            p++;
        if (*p == '(') {
            p = close_of(p, ')');
            if (*p) p++;
            continue;
        }
        break;
    }
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    char* q = p;
    while (white(*q) && *q)
        q++;
    if (*q == '"' || *q == '<') {
        char* end = close_of(q, *q == '"' ? '"' : '>');
        char* token = q + 1;
        if (*end) *end++ = 0;
        while (*end && !strchr(separators, *end))
            end++;
        return cut(cursor, token, end);
    }
    char* end = p;
    while (*end && !strchr(separators, *end))
        end++;
    return cut(cursor, p, end);
}

} // namespace

char* MimeNextParamToken(char** cursor) {
    char* p = *cursor;
    if (!p) return nullptr;
    for (;;) {
        while (*p && (white(*p) || *p == ',' || *p == ';' || *p == '='))
            p++;
        if (*p != '(') break;
        p = close_of(p, ')');
        if (*p) p++;
    }
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    if (*p == '"' || *p == '<') {
        char* end = close_of(p, *p == '"' ? '"' : '>');
        return cut(cursor, p + 1, end);
    }
    char* end = p;
    while (*end && !white(*end) && *end != ',' && *end != ';' && *end != '=')
        end++;
    return cut(cursor, p, end);
}

const char* MimeScanDelimited(char** cursor, char delimiter, uint16_t* length) {
    char* p = *cursor;
    *length = 0;
    if (!p) return nullptr;
    while (*p == ' ' || *p == '\t')
        p++;
    char* end = p;
    bool quoted = false;
    for (; *end; end++) {
        if (*end == '"') quoted = !quoted;
        if (!quoted && (*end == delimiter || *end == ' ' || *end == '\t')) break;
    }
    if (end == p) {
        *cursor = p;
        return nullptr;
    }
    *length = uint16_t(end - p > 0xFFFF ? 0xFFFF : end - p);
    char* after = strchr(end, delimiter);
    *cursor = after ? after + 1 : end + strlen(end);
    return p;
}

char* MimeNextCommaItem(char** cursor) {
    char* p = *cursor;
    if (!p) return nullptr;
    while (*p && (white(*p) || *p == ','))
        p++;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    char* end = p;
    while (*end && *end != ',') {
        if (*end == '"' || *end == '<' || *end == '(') {
            end = close_of(end, *end == '"' ? '"' : *end == '<' ? '>' : ')');
            if (*end) end++;
            continue;
        }
        if (*end == '\\' && end[1]) end++;
        end++;
    }
    return cut(cursor, p, end);
}

char* MimeNextListItem(char** cursor) {
    return next_item(cursor, ",;");
}

char* MimeNextSemicolonItem(char** cursor) {
    return next_item(cursor, ";");
}
