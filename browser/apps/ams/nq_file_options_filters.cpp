// The three filters of the file options menu and the context expressions they read.
#include "browser/apps/ams/NqFileOptionsFilterRegistry.h"

#include <cstring>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/event/nq_event.h"

namespace {
bool lower_equal(char a, char b) {
    auto low = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return low(a) == low(b);
}

// The file's type begins with the value, ignoring ASCII case; no value passes every file.
bool mime_prefix(const char* type, uint32_t, const char* value) {
    if (!value) return true;
    if (!type) return false;
    size_t n = std::strlen(value);
    for (size_t i = 0; i < n; i++)
        if (!type[i] || !lower_equal(type[i], value[i])) return false;
    return true;
}

// A service handles the file's type (types are registered in lower case; a type read from a
// file or a peer may come in any case).
bool mime_supported(const char* type, uint32_t, const char*) {
    if (!type || !*type) return false;
    char lower[128];
    size_t n = std::strlen(type);
    if (n >= sizeof(lower)) return false;
    for (size_t i = 0; i <= n; i++)
        lower[i] = type[i] >= 'A' && type[i] <= 'Z' ? char(type[i] - 'A' + 'a') : type[i];
    return NqService::IsRegistered(lower);
}

bool context_matches(const char*, uint32_t context, const char* value) {
    return (context & NqFileOptionsFilterRegistry::ContextBits(value)) != 0;
}

struct Filter {
    const char* name;
    NqFileOptionsFilterRegistry::Test test;
};
const Filter kFilters[] = {
    {"filter-mime-type", mime_prefix},
    {"filter-mime-type-supported", mime_supported},
    {"filter-context", context_matches},
};

const Filter* find(const char* name) {
    if (!name) return nullptr;
    for (const Filter& f : kFilters)
        if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

struct ContextName {
    const char* name;
    uint32_t bits;
};
const ContextName kContexts[] = {
    {"browse", NqFileOptionsFilterRegistry::kBrowse},   {"pick", NqFileOptionsFilterRegistry::kPick},
    {"details", NqFileOptionsFilterRegistry::kDetails}, {"view", NqFileOptionsFilterRegistry::kView},
    {"message", NqFileOptionsFilterRegistry::kMessage}, {"save", NqFileOptionsFilterRegistry::kSave},
    {"any", NqFileOptionsFilterRegistry::kAny},
};

uint32_t name_bits(const char* name, size_t n) {
    for (const ContextName& c : kContexts)
        if (std::strlen(c.name) == n && std::strncmp(c.name, name, n) == 0) return c.bits;
    return 0;
}
} // namespace

uint32_t NqFileOptionsFilterRegistry::ContextBits(const char* expression) {
    if (!expression) return 0;
    size_t n = std::strlen(expression);
    if (n == 0) return 0;
    if (expression[0] != '(') return name_bits(expression, n);
    if (n < 2 || expression[n - 1] != ')') return 0;
    uint32_t bits = 0;
    const char* p = expression + 1;
    const char* end = expression + n - 1;
    while (p <= end) {
        const char* bar = p;
        while (bar < end && *bar != '|') bar++;
        uint32_t one = name_bits(p, size_t(bar - p));
        if (!one) return 0; // an unknown or empty name spoils the expression
        bits |= one;
        p = bar + 1;
    }
    return bits;
}

bool NqFileOptionsFilterRegistry::IsFilter(const char* name) {
    return find(name) != nullptr;
}

bool NqFileOptionsFilterRegistry::Passes(const char* name, const char* mimeType, uint32_t context,
                                         const char* value) {
    const Filter* f = find(name);
    if (!f) return true;
    bool negate = value && value[0] == '!';
    bool passed = f->test(mimeType, context, negate ? value + 1 : value);
    return negate ? !passed : passed;
}

bool NqFileOptionsFilterRegistry::EntryPasses(const NqEvent* event, const char* mimeType,
                                              uint32_t context) {
    if (!event) return true;
    for (const Filter& f : kFilters) {
        const char* value = event->findString(f.name);
        if (value && !Passes(f.name, mimeType, context, value)) return false;
    }
    return true;
}
