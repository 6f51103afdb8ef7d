// The WBXML reader: token streams (WAP Binary XML 1.0-1.3) read in place, never as a tree. A
// document record points at the caller's bytes; a 32-bit descriptor is a body offset plus the
// code-page slots in force there. Every offset, length and string reference read from the
// bytes is checked against the body's end: a bad header rejects the document at WBXMLDocInit,
// anything later reads as END. Walks are iterative and every step moves forward, so no input
// recurses or loops.
#pragma once

#include <cstdint>

struct NqMID;
struct ByteBuffer;

// One code-page entry: a tag name, an attribute-start name ("name" or "name=value prefix") or
// an attribute-value text (tokens 0x85 and up). A null name leaves the token without one.
struct WBXMLCodepageEntry {
    const char* name;
    uint8_t token;
};

struct WBXMLPageSlot {
    uint8_t page;
    uint8_t count;
    const WBXMLCodepageEntry* table; // null: the slot is free
};

struct WBXMLDoc;
// (document, the extension token in the body, output or null, room in bytes): the value's
// length plus one, or 0 without a value.
typedef int32_t (*WBXMLExtensionCallback)(WBXMLDoc* doc, const uint8_t* token, char* out,
                                          int32_t room);

constexpr int32_t kWBXMLMaxSlots = 14;
constexpr int32_t kWBXMLMaxBody = 0xFFFF;

struct WBXMLDoc {
    const uint8_t* deck;     // the body: the first token after the string table
    const uint8_t* start;    // the version octet
    const uint8_t* strtable; // the string table
    uint32_t deckOffset;
    uint32_t strtableOffset;
    uint16_t strtableLen;
    uint16_t length; // body bytes
    uint8_t versionMajor;
    uint8_t versionMinor;
    WBXMLExtensionCallback extension;
    uint8_t tagSlots;  // slots 0 .. tagSlots - 1 of pages
    uint8_t attrSlots; // slots tagSlots .. tagSlots + attrSlots - 1
    uint32_t publicId;
    NqMID* varList;
    uint32_t dense;
    WBXMLPageSlot pages[kWBXMLMaxSlots];
};

// Descriptors: bits 31-30 kind, 29-27 tag slot, 26-24 attribute slot, 23-16 the token byte,
// 15-0 the body offset. As signed numbers elements are below 0x40000000, END below 0x80000000,
// content and attributes negative.
typedef int32_t WBXMLDesc;
enum : uint32_t { kWBXMLElement = 0, kWBXMLEnd = 1, kWBXMLContent = 2, kWBXMLAttribute = 3 };
constexpr int32_t kWBXMLEndDesc = 0x40000000;

inline uint32_t WBXMLDescKind(WBXMLDesc d) { return uint32_t(d) >> 30; }
inline uint32_t WBXMLDescTagSlot(WBXMLDesc d) { return (uint32_t(d) >> 27) & 7; }
inline uint32_t WBXMLDescAttrSlot(WBXMLDesc d) { return (uint32_t(d) >> 24) & 7; }
inline uint8_t WBXMLDescToken(WBXMLDesc d) { return uint8_t(uint32_t(d) >> 16); }
inline uint8_t WBXMLDescTag(WBXMLDesc d) { return uint8_t((uint32_t(d) >> 16) & 0x3F); }
inline bool WBXMLDescHasAttributes(WBXMLDesc d) { return (uint32_t(d) >> 23) & 1; }
inline bool WBXMLDescHasContent(WBXMLDesc d) { return (uint32_t(d) >> 22) & 1; }
inline uint32_t WBXMLDescOffset(WBXMLDesc d) { return uint32_t(d) & 0xFFFF; }
inline bool WBXMLDescIsNode(WBXMLDesc d) { return d < kWBXMLEndDesc; } // element or content
WBXMLDesc WBXMLMakeEndDesc(uint32_t tagSlot, uint32_t attrSlot, uint32_t offset);

// Global tokens.
enum : uint8_t {
    kWBXMLSwitchPage = 0x00, kWBXMLTokEnd = 0x01, kWBXMLEntity = 0x02, kWBXMLStrI = 0x03,
    kWBXMLLiteral = 0x04, kWBXMLExtI0 = 0x40, kWBXMLExtI1 = 0x41, kWBXMLExtI2 = 0x42,
    kWBXMLPI = 0x43, kWBXMLExtT0 = 0x80, kWBXMLExtT1 = 0x81, kWBXMLExtT2 = 0x82,
    kWBXMLStrT = 0x83, kWBXMLExt0 = 0xC0, kWBXMLExt1 = 0xC1, kWBXMLExt2 = 0xC2,
    kWBXMLOpaque = 0xC3,
};
bool WBXMLIsContentToken(uint8_t token);   // ENTITY, STR_I, STR_T, EXT_*, OPAQUE
bool WBXMLIsExtensionToken(uint8_t token); // EXT_I_*, EXT_T_*, EXT_*

// Public ids of the known string identifiers.
enum : uint32_t {
    kWBXMLPublicWml10 = 2, kWBXMLPublicWml11 = 4, kWBXMLPublicWml11Alt = 0x1108,
    kWBXMLPublicMmc10 = 0x1106, kWBXMLPublicMmc11 = 0x110C, kWBXMLPublicMmc20 = 0x110E,
    kWBXMLPublicProv10 = 0x0B,
};
uint32_t WBXMLPublicIdFromString(const char* text); // 0 for an unknown identifier

// Opening: 1, or 0 when rejected (the record is then not to be used). length is the whole
// document; more than 65535 bytes is rejected.
int32_t WBXMLDocInit(const uint8_t* data, int32_t length, WBXMLDoc* doc, uint8_t tagSlots,
                     uint8_t attrSlots, uint32_t dense);
int32_t WBXMLAddTagCodepage(WBXMLDoc* doc, uint8_t page, uint8_t count,
                            const WBXMLCodepageEntry* table);
int32_t WBXMLAddAttrCodepage(WBXMLDoc* doc, uint8_t page, uint8_t count,
                             const WBXMLCodepageEntry* table);
int32_t WBXMLSetExtensionCallback(WBXMLDoc* doc, WBXMLExtensionCallback callback);
int32_t WBXMLSetVarList(WBXMLDoc* doc, NqMID* vars);
void WBXMLDocRebase(const uint8_t* data, WBXMLDoc* doc);

// Walking.
WBXMLDesc WBXMLGetRoot(WBXMLDoc* doc);
WBXMLDesc WBXMLFirstChild(WBXMLDoc* doc, WBXMLDesc node);
WBXMLDesc WBXMLNextSibling(WBXMLDoc* doc, WBXMLDesc node);
WBXMLDesc WBXMLNextNode(WBXMLDoc* doc, WBXMLDesc node);
WBXMLDesc WBXMLFirstAttribute(WBXMLDoc* doc, WBXMLDesc element);
WBXMLDesc WBXMLNextAttribute(WBXMLDoc* doc, WBXMLDesc attribute);
// kind kWBXMLAttribute reads in the attribute context, anything else in the tag context.
WBXMLDesc WBXMLMakeDesc(WBXMLDoc* doc, uint32_t offset, uint32_t tagSlot, uint32_t attrSlot,
                        uint32_t kind);
WBXMLDesc WBXMLDescNormalize(WBXMLDoc* doc, WBXMLDesc desc);
uint32_t WBXMLSkipTag(WBXMLDoc* doc, uint32_t offset, uint32_t* tagSlot);
uint32_t WBXMLSkipAttributes(WBXMLDoc* doc, uint32_t offset, uint32_t* attrSlot);
int32_t WBXMLSkipContent(const WBXMLDoc* doc, uint32_t* offset);

// Values and names.
int32_t WBXMLGetAttributeValue(WBXMLDoc* doc, WBXMLDesc attribute, char* buffer, int32_t size);
const char* WBXMLGetString(WBXMLDoc* doc, WBXMLDesc node, uint16_t* length);
uint32_t WBXMLGetEntity(WBXMLDoc* doc, WBXMLDesc node);
const uint8_t* WBXMLGetOpaque(WBXMLDoc* doc, WBXMLDesc node, uint32_t* length);
int32_t WBXMLExpandVariable(WBXMLDoc* doc, WBXMLDesc node, char* buffer, int32_t size);
const char* WBXMLGetExtName(WBXMLDoc* doc, WBXMLDesc node);
const char* WBXMLExtTokenName(uint8_t token);
const char* WBXMLTagName(WBXMLDoc* doc, WBXMLDesc element);
const char* WBXMLAttrName(WBXMLDoc* doc, WBXMLDesc attribute);
const char* WBXMLAttrNameByToken(WBXMLDoc* doc, uint32_t attrSlot, uint8_t token);
uint32_t WBXMLTagTokenFromName(WBXMLDoc* doc, const char* name);
// The string-table text at an offset, or null when the offset or its NUL lies outside.
const char* WBXMLStringAt(const WBXMLDoc* doc, uint32_t offset);
// The mb_u_int32 at a body offset: the offset after it, or the body length when it is bad.
uint32_t WBXMLReadMbUint(const WBXMLDoc* doc, uint32_t offset, uint32_t* value);

// Comparators: 0 equal.
int32_t WBXMLCompareTagToken(WBXMLDoc* doc, WBXMLDesc a, WBXMLDesc b);
int32_t WBXMLCompareTagName(WBXMLDoc* doc, WBXMLDesc element, const char* name);
int32_t WBXMLCompareAttrName(WBXMLDoc* doc, WBXMLDesc attribute, const char* name);
int32_t WBXMLCompareAttrToken(WBXMLDoc* doc, WBXMLDesc a, WBXMLDesc b);
int32_t WBXMLCompareAttrValue(WBXMLDoc* doc, WBXMLDesc attribute, const char* value);

// Finders: a descriptor, or 0 for none.
WBXMLDesc WBXMLFindAttribute(WBXMLDoc* doc, WBXMLDesc element, const char* name);
WBXMLDesc WBXMLFindAttributeByDesc(WBXMLDoc* doc, WBXMLDesc element, WBXMLDesc attribute);
WBXMLDesc WBXMLFindAttributeToken(WBXMLDoc* doc, WBXMLDesc element, uint8_t token, uint8_t page);
WBXMLDesc WBXMLFindChildTag(WBXMLDoc* doc, WBXMLDesc element, WBXMLDesc tag);
WBXMLDesc WBXMLFindNextSiblingTag(WBXMLDoc* doc, WBXMLDesc node, WBXMLDesc tag);
WBXMLDesc WBXMLFindDescendantTag(WBXMLDoc* doc, WBXMLDesc element, WBXMLDesc tag, int32_t depth);
WBXMLDesc WBXMLFindChildByName(WBXMLDoc* doc, WBXMLDesc element, const char* prefix);
WBXMLDesc WBXMLFindNextSiblingByName(WBXMLDoc* doc, WBXMLDesc node, const char* name);
constexpr int32_t kWBXMLMaxDepth = 256;

// Value helpers: each returned handle is the caller's.
NqMID* WBXMLAttributeValueMID(WBXMLDoc* doc, WBXMLDesc attribute);
NqMID* WBXMLAttributeToMID(WBXMLDoc* doc, WBXMLDesc attribute, bool escape);
int32_t WBXMLGetAttributeEscaped(WBXMLDoc* doc, WBXMLDesc attribute, char* buffer, int32_t size);
NqMID* WBXMLFindAttributeValueMID(WBXMLDoc* doc, WBXMLDesc element, const char* name);
NqMID* WBXMLGetAttributeValueMID(WBXMLDoc* doc, WBXMLDesc element, const char* name);
NqMID* WBXMLFindAttributeByDescMID(WBXMLDoc* doc, WBXMLDesc element, WBXMLDesc attribute);
int32_t WBXMLAttributeEquals(WBXMLDoc* doc, WBXMLDesc element, const char* name, const char* value);
int32_t WBXMLGetAttributeByName(WBXMLDoc* doc, WBXMLDesc element, const char* name, char* buffer,
                                int32_t size);
uint32_t WBXMLGetAttributeInt(WBXMLDoc* doc, WBXMLDesc attribute);
NqMID* WBXMLGetElementTextMID(WBXMLDoc* doc, WBXMLDesc element);

// Writers.
int32_t WBXMLWriteAttrAsString(WBXMLDoc* doc, WBXMLDesc attribute, uint8_t token, uint8_t* out);
int32_t WBXMLWriteInlineString(uint8_t* out, const char* text);
void WBXMLBufferPutInlineString(ByteBuffer* b, const char* text);
void WBXMLBufferPutInlineMID(ByteBuffer* b, NqMID* text);
void WBXMLBufferPutInlineNumber(ByteBuffer* b, uint32_t value);
void WBXMLBufferPutSwitchPage(ByteBuffer* b, uint8_t page);
void WBXMLBufferPutMbUint(ByteBuffer* b, uint32_t value);
