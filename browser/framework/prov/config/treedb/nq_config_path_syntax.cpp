// The key-path and dot syntaxes.
#include "browser/framework/prov/config/treedb/nq_config_path_syntax.h"

#include <cstring>

#include "browser/framework/text/nq_string.h"

bool NqConfigIsIndexName(const char* name, int32_t length) {
    if (!name || length <= 0) return false;
    for (int32_t i = 0; i < length; i++)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

namespace {

void append_text(NqString* text, const char* more, int32_t n) {
    text->appendBytes(more, n);
}

// --- the key-path syntax -----------------------------------------------------------------------

bool key_append_separator(NqString* text) {
    const char* t = text->text();
    int32_t n = text->length();
    if (n == 0) return false;
    if (!strchr(t, ':')) {
        append_text(text, ":", 1);
        return true;
    }
    if (t[n - 1] == '.' || t[n - 1] == ':') return false;
    append_text(text, ".", 1);
    return true;
}

bool key_append_component(NqString* text, const char* name) {
    int32_t n = int32_t(strlen(name));
    bool index = NqConfigIsIndexName(name, n);
    if (index && text->length() == 0) return false;
    bool bare = !strchr(text->text(), ':');
    key_append_separator(text);
    if (index && !bare) append_text(text, ".", 1);
    append_text(text, name, n);
    return true;
}

int32_t key_next_component(const char** cursor, int32_t* length) {
    const char* p = *cursor;
    int32_t left = *length;
    if (left > 0 && *p == '.') {
        p++;
        left--;
    }
    *cursor = p;
    *length = left;
    int32_t n = 0;
    while (n < left && p[n] != '.' && p[n] != ':') n++;
    return n;
}

void skip_separator(const char** cursor, int32_t* length) {
    if (*length > 0 && (**cursor == '.' || **cursor == ':')) {
        (*cursor)++;
        (*length)--;
    }
}

bool key_is_under(const char* prefix, int32_t prefixLength, const char* path, int32_t pathLength,
                  bool exact) {
    if (pathLength < prefixLength || memcmp(prefix, path, size_t(prefixLength)) != 0) return false;
    if (pathLength == prefixLength) return exact;
    char c = path[prefixLength];
    return c == '.' || c == ':';
}

bool pass_flag(void*, void*, int32_t flag) {
    return flag != 0;
}

int32_t key_walk_length(const char* cursor) {
    int32_t n = 0;
    while (cursor[n] && cursor[n] != '.' && cursor[n] != ':') n++;
    return n;
}

const char* key_walk_next(const char* cursor) {
    const char* p = cursor + key_walk_length(cursor);
    if (*p == '.' || *p == ':') p++;
    if (*p == '.') p++; // the index behind a doubled '.'
    return p;
}

void key_walk_append(NqString* path, const char* component) {
    key_append_component(path, component);
}

const NqTreePath kKeyWalk = {key_walk_length, key_walk_next, key_walk_append};

// --- the dot syntax ----------------------------------------------------------------------------

bool dot_append_separator(NqString* text) {
    int32_t n = text->length();
    if (n == 0 || text->text()[n - 1] == '.') return false;
    append_text(text, ".", 1);
    return true;
}

bool dot_append_component(NqString* text, const char* name) {
    int32_t n = int32_t(strlen(name));
    dot_append_separator(text);
    if (NqConfigIsIndexName(name, n)) append_text(text, ".", 1);
    append_text(text, name, n);
    return true;
}

int32_t dot_next_component(const char** cursor, int32_t* length) {
    const char* p = *cursor;
    int32_t left = *length;
    if (left > 0 && *p == '.') {
        p++;
        left--;
    }
    *cursor = p;
    *length = left;
    int32_t n = 0;
    while (n < left && p[n] != '.') n++;
    return n;
}

bool dot_is_under(const char* prefix, int32_t prefixLength, const char* path, int32_t pathLength,
                  bool exact) {
    if (pathLength < prefixLength || memcmp(prefix, path, size_t(prefixLength)) != 0) return false;
    if (pathLength == prefixLength) return exact;
    return path[prefixLength] == '.';
}

int32_t dot_walk_length(const char* cursor) {
    int32_t n = 0;
    while (cursor[n] && cursor[n] != '.') n++;
    return n;
}

const char* dot_walk_next(const char* cursor) {
    const char* p = cursor + dot_walk_length(cursor);
    if (*p == '.') p++;
    if (*p == '.') p++;
    return p;
}

void dot_walk_append(NqString* path, const char* component) {
    dot_append_component(path, component);
}

const NqTreePath kDotWalk = {dot_walk_length, dot_walk_next, dot_walk_append};

} // namespace

const NqConfigPathSyntax kNqConfigKeyPathSyntax = {
    key_append_separator, key_append_component, key_next_component, skip_separator,
    key_is_under,         pass_flag,            &kKeyWalk};
const NqConfigPathSyntax kNqConfigDotPathSyntax = {
    dot_append_separator, dot_append_component, dot_next_component, skip_separator,
    dot_is_under,         pass_flag,            &kDotWalk};
