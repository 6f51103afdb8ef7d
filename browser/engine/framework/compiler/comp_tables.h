// The markup compiler's keyword tables: exact, already lower-cased names of elements, HTML
// elements written as literal names, attribute names and character entities, each a
// perfect-hash table generated at build time from its keyword list (the *.gperf files).
#pragma once

#include <cstddef>
#include <cstdint>

struct CompElement {
    const char* name;
    uint8_t token; // 0 for the HTML elements written as literal names
    uint8_t block; // 1: pending white space is dropped before it; 0: written as one space
};

struct CompAttribute {
    const char* name;
    uint8_t token;
};

struct CompEntity {
    const char* name;
    uint32_t code;
    uint32_t capitalCode; // for a name written with a capital first letter; 0: none
};

const CompElement* CompLookupElement(const char* name, size_t length);     // lengths 1-12
const CompElement* CompLookupHtmlElement(const char* name, size_t length); // lengths up to 17
const CompAttribute* CompLookupAttribute(const char* name, size_t length); // lengths 2-33
const CompEntity* CompLookupEntity(const char* name, size_t length);     // lengths 2-8
// The code of an entity name as written (looked up lower-cased; a capital first letter takes
// the capitalised code where there is one), or 0 when the name is not an entity.
uint32_t CompEntityCode(const char* name, size_t length);
