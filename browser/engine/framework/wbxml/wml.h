// Compiled WML and XHTML decks: WBXML documents in the engine's WML vocabulary (page 0 of
// dense tag and attribute tables), with WML variable references expanded from the document's
// variable list, a few deck queries, and the writers with which small decks are built as tokens.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wbxml/wbxml.h"

constexpr int32_t kWmlTagCount = 59;   // tokens 0x05-0x3F
constexpr int32_t kWmlAttrCount = 251; // tokens 0x05-0xFF
extern const WBXMLCodepageEntry kWmlTags[kWmlTagCount];
extern const WBXMLCodepageEntry kWmlAttrs[kWmlAttrCount];

enum : uint8_t {
    kWmlTagOnevent = 0x33, kWmlTagHead = 0x2C, kWmlTagTemplate = 0x3B, kWmlTagCard = 0x27,
    kWmlTagSelect = 0x37, kWmlTagOption = 0x35, kWmlTagHtml = 0x3F,
    kWmlAttrOnpick = 0x24, kWmlAttrId = 0x55,
};

// Opens a document of length bytes: 1, or 0 when WBXMLDocInit rejects it.
int32_t WmlDocOpen(WBXMLDoc* doc, const uint8_t* data, int32_t length);
void WmlDocKeepVariables(WBXMLDoc* doc);
int32_t WmlVariableCallback(WBXMLDoc* doc, const uint8_t* token, char* out, int32_t room);
int32_t WmlKeepVariableCallback(WBXMLDoc* doc, const uint8_t* token, char* out, int32_t room);
// The value of a variable in the given mode (0 escape, 1 unescape, 2 as it stands) into out
// (room bytes with the NUL): length + 1, or 0 without a value.
int32_t WmlGetVariableValue(WBXMLDoc* doc, const char* name, int32_t mode, char* out, int32_t room);
// The mb_u_int32 at a pointer into the document's body; reads stop at the body's end.
uint32_t WbxmlMbUintAt(const WBXMLDoc* doc, const uint8_t* at);
int32_t WbxmlCopyValueText(WBXMLDoc* doc, WBXMLDesc node, char* buffer, int32_t size);

WBXMLDesc WmlDeckGetHead(WBXMLDoc* doc);
WBXMLDesc WmlDeckGetTemplate(WBXMLDoc* doc);
WBXMLDesc WmlOptionOnPick(WBXMLDoc* doc, WBXMLDesc option);
int32_t WmlAttrValueIs(WBXMLDoc* doc, WBXMLDesc attribute, const char* value);
int32_t WmlIsTextStyleTag(uint8_t tag);
// The bytes of the document up to the first select (with that id, or any), cut before its
// first option (or its END), into buffer when given; *openSelect 1 when the select had no
// content, so that the copy's select now has content the caller must end.
int32_t WmlDeckCopyToSelect(WBXMLDoc* doc, const char* id, uint8_t* buffer, int32_t* openSelect);
int32_t WmlBuildEndMap(WBXMLDoc* doc, WBXMLDesc from, WBXMLDesc to, NqMID* map);
WBXMLDesc WmlEndMapLookup(int32_t endOffset, NqMID* map);

// Fragment writers: the bytes into out when given; the byte count either way.
int32_t WmlWriteDeckStart(uint8_t* out, const char* table);
int32_t WmlWriteEmptyDeckStart(uint8_t* out);
int32_t WmlWriteEnd(uint8_t* out);
int32_t WmlWriteDeckEnd(uint8_t* out);
int32_t WmlWriteOption(uint8_t* out, const char* text, const char* onpick, const char* title,
                       const char* id, const char* accesskey);
int32_t WmlWriteOptionValue(uint8_t* out, const char* text, const char* value);
int32_t WmlWriteAnchor(uint8_t* out, const char* href, const char* accesskey);
int32_t WmlWriteGo(uint8_t* out, const char* href, bool sendReferer);
int32_t WmlWriteSpawn(uint8_t* out, const char* href, bool sendReferer);
int32_t WmlWriteSetvar(uint8_t* out, const char* name, const char* value);
int32_t WmlWriteLocalImage(uint8_t* out, uint32_t number);
int32_t WmlWriteLocalImageAlt(uint8_t* out, const char* localsrc, const char* alt);
int32_t WmlWriteThrowPrev(uint8_t* out);
int32_t WmlWriteOnPickEvent(uint8_t* out);
int32_t WmlWriteOnEnterForwardEvent(uint8_t* out);
int32_t WmlWriteBackPrevEvent(uint8_t* out);
int32_t WmlWriteBreak(uint8_t* out);
int32_t WmlWriteCatch(uint8_t* out);
int32_t WmlWritePrev(uint8_t* out);
int32_t WmlWriteSelectStart(uint8_t* out);
int32_t WmlWriteParagraphStart(uint8_t* out);
// Text as an inline string (STR_I, the bytes, NUL).
int32_t WmlWriteText(uint8_t* out, const char* text);
int32_t WmlWriteEmphasisStart(uint8_t* out);
int32_t WmlWriteSwitchPageFF(uint8_t* out);
