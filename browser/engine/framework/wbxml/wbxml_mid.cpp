// Attribute values and element text in new memory handles, and the small writers of WBXML
// pieces into raw and growable buffers.
#include <cstdlib>
#include <cstring>

#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/byte_buffer.h"
#include "browser/engine/framework/wbxml/wbxml_internal.h"
#include "browser/framework/common/nq_mid_utils.h"

NqMID* WBXMLAttributeValueMID(WBXMLDoc* doc, WBXMLDesc attribute) {
    int32_t size = WBXMLGetAttributeValue(doc, attribute, nullptr, 0);
    NqMID* mid = NqMidNew(size);
    char* p = static_cast<char*>(NqMidLock(mid));
    WBXMLGetAttributeValue(doc, attribute, p, size);
    NqMidUnlock(mid);
    return mid;
}

NqMID* WBXMLAttributeToMID(WBXMLDoc* doc, WBXMLDesc attribute, bool escape) {
    NqMID* value = WBXMLAttributeValueMID(doc, attribute);
    if (!escape) return value;
    const char* text = static_cast<const char*>(NqMidLock(value));
    int32_t size = UrlEscape(nullptr, text, 0);
    NqMID* escaped = NqMidNew(size);
    UrlEscape(static_cast<char*>(NqMidLock(escaped)), text, size);
    NqMidUnlock(escaped);
    NqMidUnlock(value);
    NqMidUnref(value);
    return escaped;
}

int32_t WBXMLGetAttributeEscaped(WBXMLDoc* doc, WBXMLDesc attribute, char* buffer, int32_t size) {
    NqMID* value = WBXMLAttributeValueMID(doc, attribute);
    const char* text = static_cast<const char*>(NqMidLock(value));
    int32_t n = UrlEscape(buffer, text, size);
    NqMidUnlock(value);
    NqMidUnref(value);
    if (buffer && size > 0) return int32_t(strlen(buffer));
    return n > 0 ? n - 1 : 0;
}

NqMID* WBXMLFindAttributeValueMID(WBXMLDoc* doc, WBXMLDesc element, const char* name) {
    WBXMLDesc a = WBXMLFindAttribute(doc, element, name);
    return a ? WBXMLAttributeValueMID(doc, a) : nullptr;
}

NqMID* WBXMLGetAttributeValueMID(WBXMLDoc* doc, WBXMLDesc element, const char* name) {
    return WBXMLFindAttributeValueMID(doc, element, name);
}

NqMID* WBXMLFindAttributeByDescMID(WBXMLDoc* doc, WBXMLDesc element, WBXMLDesc attribute) {
    WBXMLDesc a = WBXMLFindAttributeByDesc(doc, element, attribute);
    return a ? WBXMLAttributeValueMID(doc, a) : nullptr;
}

int32_t WBXMLAttributeEquals(WBXMLDoc* doc, WBXMLDesc element, const char* name,
                             const char* value) {
    WBXMLDesc a = WBXMLFindAttribute(doc, element, name);
    return a && !WBXMLCompareAttrValue(doc, a, value) ? 1 : 0;
}

int32_t WBXMLGetAttributeByName(WBXMLDoc* doc, WBXMLDesc element, const char* name, char* buffer,
                                int32_t size) {
    if (!buffer || size <= 0 || !name || !name[0]) return 0;
    buffer[0] = 0;
    int32_t result = 0;
    for (WBXMLDesc a = WBXMLFirstAttribute(doc, element); WBXMLDescKind(a) == kWBXMLAttribute;
         a = WBXMLNextAttribute(doc, a))
        if (!WBXMLCompareAttrName(doc, a, name)) result = WBXMLGetAttributeValue(doc, a, buffer, size);
    return result;
}

uint32_t WBXMLGetAttributeInt(WBXMLDoc* doc, WBXMLDesc attribute) {
    char text[13];
    WBXMLGetAttributeValue(doc, attribute, text, sizeof text);
    return uint32_t(strtoul(text, nullptr, 10));
}

NqMID* WBXMLGetElementTextMID(WBXMLDoc* doc, WBXMLDesc element) {
    for (WBXMLDesc c = WBXMLFirstChild(doc, element); WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c)) {
        uint8_t t = WBXMLDescToken(c);
        if (WBXMLDescKind(c) == kWBXMLContent && (t == kWBXMLStrI || t == kWBXMLStrT))
            return NqMidFromCString(WBXMLGetString(doc, c, nullptr), 4);
    }
    return nullptr;
}

int32_t WBXMLWriteAttrAsString(WBXMLDoc* doc, WBXMLDesc attribute, uint8_t token, uint8_t* out) {
    int32_t size = WBXMLGetAttributeValue(doc, attribute, nullptr, 0);
    if (out) {
        out[0] = token;
        out[1] = kWBXMLStrI;
        WBXMLGetAttributeValue(doc, attribute, reinterpret_cast<char*>(out + 2), size);
    }
    return size - 1 + 3;
}

int32_t WBXMLWriteInlineString(uint8_t* out, const char* text) {
    int32_t n = int32_t(strlen(text));
    if (out) {
        out[0] = kWBXMLStrI;
        memcpy(out + 1, text, size_t(n) + 1);
    }
    return n + 2;
}

void WBXMLBufferPutInlineString(ByteBuffer* b, const char* text) {
    BufferPutByte(b, kWBXMLStrI);
    BufferPutStringZ(b, text);
}

void WBXMLBufferPutInlineMID(ByteBuffer* b, NqMID* text) {
    BufferPutByte(b, kWBXMLStrI);
    BufferPutMIDConsume(b, text);
}

void WBXMLBufferPutInlineNumber(ByteBuffer* b, uint32_t value) {
    BufferPutByte(b, kWBXMLStrI);
    BufferPutUnsigned(b, value);
    BufferPutNul(b);
}

void WBXMLBufferPutSwitchPage(ByteBuffer* b, uint8_t page) {
    BufferPutByte(b, kWBXMLSwitchPage);
    BufferPutByte(b, page);
}

void WBXMLBufferPutMbUint(ByteBuffer* b, uint32_t value) {
    b->marks[0] = b->offset;
    BufferPutByte(b, uint8_t(value & 0x7F));
    for (value >>= 7; value; value >>= 7)
        BufferPutByte(b, uint8_t(0x80 | (value & 0x7F)));
    BufferReverse(b, 0);
}
