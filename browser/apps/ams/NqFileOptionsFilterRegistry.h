// The filters of the file options menu: each entry of the menu may carry parameters named after
// a filter, whose value the filter tests against the selected file and the context the menu is
// shown in; a value beginning with "!" negates its test. An entry is enabled when every filter
// it names passes.
#pragma once

#include <cstdint>

class NqEvent;

class NqFileOptionsFilterRegistry {
  public:
    // The context bits of a menu.
    enum : uint32_t {
        kBrowse = 1,
        kPick = 2,
        kDetails = 4,
        kView = 8,
        kMessage = 16,
        kSave = 32,
        kAny = 255,
    };
    // A filter's test: the file's MIME type (may be nil), the context bits, the value (nil when
    // the parameter has none, after any "!").
    using Test = bool (*)(const char* mimeType, uint32_t context, const char* value);

    // Whether a parameter name is a registered filter.
    static bool IsFilter(const char* name);
    // The filter's answer, negated for a value beginning with "!"; true for a name that is no
    // filter.
    static bool Passes(const char* name, const char* mimeType, uint32_t context,
                       const char* value);
    // Every string parameter of the event that names a filter passes.
    static bool EntryPasses(const NqEvent* event, const char* mimeType, uint32_t context);
    // The bits of a context expression: a name, or "(" names separated by "|" ")"; 0 for an
    // unknown name or a malformed expression.
    static uint32_t ContextBits(const char* expression);
};
