// What the reader's files share: bounded byte access to the body and the slot tables.
#pragma once

#include "browser/engine/framework/wbxml/wbxml.h"

namespace wbxml {

// The octet at a body offset; END at and past the body's end.
inline uint8_t at(const WBXMLDoc* doc, uint32_t offset) {
    return offset < doc->length ? doc->deck[offset] : uint8_t(kWBXMLTokEnd);
}

inline const WBXMLPageSlot* tag_slot(const WBXMLDoc* doc, uint32_t slot) {
    return slot < doc->tagSlots ? &doc->pages[slot] : nullptr;
}
inline const WBXMLPageSlot* attr_slot(const WBXMLDoc* doc, uint32_t slot) {
    return slot < doc->attrSlots ? &doc->pages[doc->tagSlots + slot] : nullptr;
}

// The slot of a context whose page number is page, else 0.
uint32_t find_slot(const WBXMLDoc* doc, bool attributes, uint8_t page);
// The name of a token in a slot (null without a table or an entry).
const char* slot_name_in(const WBXMLPageSlot* slot, uint8_t token, bool dense);
inline const char* tag_name(const WBXMLDoc* doc, uint32_t slot, uint8_t token) {
    return slot_name_in(tag_slot(doc, slot), token, doc->dense != 0);
}
inline const char* attr_name(const WBXMLDoc* doc, uint32_t slot, uint8_t token) {
    return slot_name_in(attr_slot(doc, slot), token, doc->dense != 0);
}
// The offset after the NUL of a string that starts at offset (the body length when it has none).
uint32_t skip_string(const WBXMLDoc* doc, uint32_t offset);
// The text of a string that starts at a body offset, or null when it has no NUL in the body.
const char* inline_string(const WBXMLDoc* doc, uint32_t offset);
// Tokens that may begin an attribute: LITERAL and the starts below 0x80.
bool is_attr_start(uint8_t token);
// Steps over one part of an attribute list (start, value token or content token).
uint32_t skip_attr_part(const WBXMLDoc* doc, uint32_t offset);
// The name of a LITERAL tag or attribute whose token is at offset.
const char* literal_name(const WBXMLDoc* doc, uint32_t offset);

} // namespace wbxml
