// The tree of a WBXML body as indented XML: elements and attributes by their code-page names
// (unknown tokens as "tok-0xNN", LITERAL names from the string table), text and entities as
// they read and escaped as XML, variable references as "$(name:escape)", "$(name:unesc)" or
// "$(name:noesc)" by their token's mode, OPAQUE data as hexadecimal digits. Documents nested deeper than
// kWBXMLMaxDepth are refused.
#pragma once

#include <cstdint>
#include <string>

// The document types whose bodies print as trees: true for a content type of one of them.
bool browse_tree_type(const std::string& contentType);
// The tree of a body of that type: false with a reason when the body is rejected.
bool browse_tree(const std::string& contentType, const uint8_t* data, int32_t length,
                 std::string* out, std::string* error);
