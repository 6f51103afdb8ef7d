#include "browser/framework/common/nq_path_syntax.h"

#include "browser/engine/framework/common/nq_stdc.h"

const NqDottedPathSyntax gNqDottedPathSyntax;
const NqSlashPathSyntax gNqSlashPathSyntax;

namespace {

char last_of(const NqString& s) {
    return s.length() ? s.text()[s.length() - 1] : 0;
}

bool all_digits(const char* s) {
    for (; *s; s++)
        if (*s < '0' || *s > '9') return false;
    return true;
}

bool dotted_separator(char c) {
    return c == '.' || c == ':';
}

// The common part of the prefix tests: agreeing bytes that end at a boundary of the path.
template <typename Boundary>
bool prefix_at_boundary(const char* candidate, int32_t length, const char* path, int32_t pathLength,
                        bool exact, Boundary boundary) {
    if (!candidate || !path || length < 0 || length > pathLength) return false;
    if (!exact && length == pathLength) return false;
    if (nq_memcmp(candidate, path, size_t(length)) != 0) return false;
    return length == pathLength ? exact : boundary(path[length]);
}

} // namespace

int32_t NqPathSyntax::countSegments(const NqPathSyntax* syntax, const char* path) {
    int32_t n = 0;
    if (!syntax || !path) return 0;
    int32_t start, end;
    while (segmentAt(syntax, path, n, &start, &end))
        n++;
    return n;
}

bool NqPathSyntax::segmentAt(const NqPathSyntax* syntax, const char* path, int32_t index,
                             int32_t* start, int32_t* end) {
    if (!syntax || !path || index < 0) return false;
    const char* cursor = path;
    int32_t remaining = int32_t(nq_strlen(path));
    for (int32_t i = 0; remaining > 0; i++) {
        int32_t n = syntax->segmentLength(&cursor, &remaining);
        if (n <= 0) return false;
        if (i == index) {
            if (start) *start = int32_t(cursor - path);
            if (end) *end = int32_t(cursor - path) + n;
            return true;
        }
        cursor += n;
        remaining -= n;
        if (remaining > 0) syntax->skipSeparator(&cursor, &remaining);
    }
    return false;
}

bool NqDottedPathSyntax::appendSeparator(NqString* path) const {
    if (!path || path->isEmpty()) return false;
    char last = last_of(*path);
    if (last == ':') return false;
    if (path->indexOfUnichar(':') < 0) {
        path->appendAsciiChar(':');
        return true;
    }
    if (last == '.') return false;
    path->appendAsciiChar('.');
    return true;
}

bool NqDottedPathSyntax::appendSegment(NqString* path, const char* segment) const {
    if (!path || !segment || !*segment) return false;
    if (all_digits(segment)) {
        if (path->indexOfUnichar(':') < 0 || last_of(*path) == ':') return false;
        appendSeparator(path);
        path->appendAsciiChar('.');
    } else {
        appendSeparator(path);
    }
    path->append(segment);
    return true;
}

int32_t NqDottedPathSyntax::segmentLength(const char** cursor, int32_t* remaining) const {
    if (!cursor || !*cursor || !remaining) return 0;
    if (*remaining > 0 && **cursor == '.') {
        (*cursor)++;
        (*remaining)--;
    }
    int32_t n = 0;
    while (n < *remaining && !dotted_separator((*cursor)[n]))
        n++;
    return n;
}

void NqDottedPathSyntax::skipSeparator(const char** cursor, int32_t* remaining) const {
    if (cursor && *cursor && remaining && *remaining > 0 && dotted_separator(**cursor)) {
        (*cursor)++;
        (*remaining)--;
    }
}

bool NqDottedPathSyntax::matchesPrefix(const char* candidate, int32_t length, const char* path,
                                       int32_t pathLength, bool exact) const {
    return prefix_at_boundary(candidate, length, path, pathLength, exact, dotted_separator);
}

bool NqDottedPathSyntax::acceptsAsPrefix(const char*, int32_t, bool flag) const {
    return flag;
}

bool NqSlashPathSyntax::appendSeparator(NqString* path) const {
    if (!path || last_of(*path) == '/') return false;
    path->appendAsciiChar('/');
    return true;
}

bool NqSlashPathSyntax::appendSegment(NqString* path, const char* segment) const {
    if (!path || !segment || !*segment) return false;
    appendSeparator(path);
    path->append(segment);
    return true;
}

int32_t NqSlashPathSyntax::segmentLength(const char** cursor, int32_t* remaining) const {
    if (!cursor || !*cursor || !remaining) return 0;
    if (*remaining > 0 && **cursor == '/') {
        (*cursor)++;
        (*remaining)--;
    }
    int32_t n = 0;
    while (n < *remaining && (*cursor)[n] != '/')
        n++;
    return n;
}

void NqSlashPathSyntax::skipSeparator(const char** cursor, int32_t* remaining) const {
    if (cursor && *cursor && remaining && *remaining > 0 && **cursor == '/') {
        (*cursor)++;
        (*remaining)--;
    }
}

bool NqSlashPathSyntax::matchesPrefix(const char* candidate, int32_t length, const char* path,
                                      int32_t pathLength, bool exact) const {
    if (length == 1 && candidate && path && pathLength > 0)
        return candidate[0] == path[0] && (path[0] == '/' || (exact && pathLength == 1));
    return prefix_at_boundary(candidate, length, path, pathLength, exact,
                              [](char c) { return c == '/'; });
}

bool NqSlashPathSyntax::acceptsAsPrefix(const char* path, int32_t length, bool) const {
    return !(path && length < 2 && length > 0 && path[0] == '/');
}
