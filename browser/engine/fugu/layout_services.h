// The layout engine's own services that every step shares: node classification and the
// document walk by LayoutNode, text attributes and font sizes, property reads, the line record
// and line breaks, text placement and text runs, and whole-state copies.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/layout.h"

struct WBXMLDoc;
struct NqMID;

// Handle stacks (the open elements): 32-bit handles kept as the list's items.
bool HandleListPush(MemList* list, uint32_t handle);
uint32_t HandleListPop(MemList* list); // 0 when empty

WBXMLDoc* LayoutDoc(const LayoutState* state);
// The document record where a 32-bit word can hold it: doc itself, or a copy in an engine
// handle (*holder, released with LayoutDocRelease) when doc lies beyond the word's reach.
WBXMLDoc* LayoutDocHold(WBXMLDoc* doc, NqMID** holder);
void LayoutDocRelease(NqMID* holder);
DrawList* LayoutList(const LayoutState* state);

void LayoutClassifyNode(LayoutNode* node, WBXMLDoc* doc, uint32_t style, MemList ancestors,
                        int32_t root);
// The first child of an element with content, or the next sibling, classified; kind 0 none.
// A child's style matches against the ancestors given: for the first child as for the later
// ones, `ancestors` must already hold `node` (its snapshot on top, or LayoutOpenChildren's).
void FirstChildElement(LayoutNode* out, const LayoutNode* node, WBXMLDoc* doc, uint32_t style,
                       MemList ancestors);
// The first child's node not yet classified (kind 0): true when there is one that
// FirstChildElement would give a kind. The walk opens node first (its snapshot on the
// ancestors), then classifies the child with LayoutClassifyChild.
bool FirstChildNode(LayoutNode* out, const LayoutNode* node, WBXMLDoc* doc);
void LayoutClassifyChild(LayoutNode* out, WBXMLDoc* doc, uint32_t style, MemList ancestors);
// A walk over an element's children outside the layout walk (table rows and cells, option
// lists, do and zoom contents) opens the element for them: a record standing for it goes on
// the state's ancestors, so that the children's selectors see it as their parent. 0 (nothing
// to close) when the element's snapshot is already the top or memory is short.
uint32_t LayoutOpenChildren(LayoutState* state, const LayoutNode* element);
void LayoutCloseChildren(LayoutState* state, uint32_t opened);
void NextSiblingElement(LayoutNode* out, const LayoutNode* node, WBXMLDoc* doc, uint32_t style,
                        MemList ancestors);
// The next sibling of an element whose END token `end` is (what NextSiblingElement answered for
// its last child): read just after that token, not by skipping the element again.
void NextSiblingAfterEnd(LayoutNode* out, const LayoutNode* element, int32_t end, WBXMLDoc* doc,
                         uint32_t style, MemList ancestors);
// The element an open element's snapshot stands for.
int32_t LayoutSnapshotElement(uint32_t snapshot);
// The element's tag name without its WML prefix ("" for content).
const char* LayoutTagName(WBXMLDoc* doc, int32_t desc);

// A property's value as text into out (room bytes): true when present.
bool LayoutProperty(const LayoutState* state, int32_t desc, int32_t property, char* out,
                    int32_t room);
bool LayoutPropertyIs(const LayoutState* state, int32_t desc, int32_t property, const char* value);
// A length in pixels: `present` 0 and `def` when absent or unreadable.
int16_t ReadLength(const LayoutState* state, int32_t desc, int32_t property, int16_t def,
                   int16_t reference, int32_t* isPercent, int32_t* present);

void LayoutStateInit(LayoutState* state, uint16_t width, uint8_t fontClass);
void DrawAttrInit(uint32_t kind, uint8_t fontClass, TextAttr* attr);
int16_t DrawAttrLineHeight(const TextAttr* attr, int32_t flag);
int16_t DrawAttrSpaceWidth(const TextAttr* attr);
void FontSampleSize(const TextAttr* attr, int16_t* width, int16_t* ascent, int16_t* descent);
int16_t FontClassMargin(uint8_t fontClass);
// The element's text style over the inherited one in the state; with a parent's style, the
// element's missing font-style, font-weight and font-size take the parent's.
void LayoutElementTextAttr(LayoutState* state, const LayoutNode* node,
                           const TextAttr* parent = nullptr);
// Element kinds (layout_kinds.cpp). A select list's presentation code: 7 single choice, 8
// list, 9 multiple, 11 popup, 12 radio, 14 a single choice the caller chose, 18 by letters;
// hint, hintByte and the handle's byte 936 (bit 6) are the caller's popup and choice hints.
int32_t LayoutSelectPresentation(const LayoutNode* select, const LayoutState* state, uint16_t hint,
                                 uint8_t hintByte, uint32_t handle);
// An object whose data names a "pict:" picture that is not a built-in icon.
int32_t LayoutObjectIsUnknownPict(const LayoutNode* object, const LayoutState* state);
// A body's text colour and its link, vlink and alink colours into the state.
void LayoutBodyColours(LayoutState* state, const LayoutNode* body);
void LayoutWhiteSpace(LayoutState* state, const LayoutNode* node);
int32_t LayoutIsMarquee(const LayoutState* state, const LayoutNode* node);
void LayoutReadDirection(LayoutState* state, const LayoutNode* node);

// Lines.
void LineInfoReset(LayoutState* state, int16_t lineHeight);
void LineBreak(DrawList* list, LayoutState* state, int16_t targetY, int32_t always,
               int32_t clearFloats, int32_t addGap, int32_t addLeading);
// The element's "vertical-align" as a code (baseline 0, top 1, super 2, text-top 3, middle 4,
// sub 5, text-bottom 6, bottom 7) into out; out keeps its value when the element has none.
void LayoutReadVerticalAlign(const LayoutState* state, const LayoutNode* node, uint32_t* out);
// Enters a box of the given size at the pen and advances the line; the box takes the state's
// vertical alignment.
void LayoutPlaceOnLine(Drawable* box, LayoutState* state, int16_t width, int16_t height);
// Breaks the line when a box of `width` does not fit before `limit`.
void LayoutWrapIfNeeded(Drawable* box, LayoutState* state, int16_t width, int16_t limit);
constexpr int16_t kParagraphGap = 2;
// Link groups (line_group.cpp): LineLinkPiece records that the current link covers [x0, x1)
// of the current line; LineCloseGroup turns the pieces recorded on the line into one link
// highlight (kind 10) from the first piece to the last, from the line top to `bottom`, and
// answers whether it made one. LineBreak closes the group of every line it ends, the end of
// the link the group of its last line.
void LineLinkPiece(LayoutState* state, int32_t x0, int32_t x1);
int32_t LineCloseGroup(DrawList* list, LayoutState* state, int32_t bottom);
// Before the current link changes: the group of its last line closed, its line count reset.
void LineLinkChange(LayoutState* state);

// Text.
// A no-break space node's text: U+00A0, which offers no break on either side.
constexpr const char* kNoBreakSpace = "\xC2\xA0";
// The node's text (variables expanded) as a new handle, or 0.
uint32_t LayoutNodeText(const LayoutNode* node, WBXMLDoc* doc, int32_t keepSpace);
int32_t LayoutTextIsBlank(const LayoutNode* node, WBXMLDoc* doc);
// Lays text into the text drawable (growing its box over the lines it takes); without a list
// only measures the text on one line.
int32_t LayoutExtendTextRun(LayoutNode* node, DrawList* list, LayoutState* state,
                            const char* text);
// The title line: a bold text run in the title colour, 3 pixels in from the line's start, on
// one line when "browser:disable.wraptitle" is set (else wrapped as any text); its index in
// the list, -1 when it cannot be added.
int32_t TitleLine(DrawList* list, LayoutState* state, const char* text);
constexpr int16_t kTitleOffset = 3;
constexpr uint32_t kTitleColor = 0x000050;

// Whole-state copy back over the state, releasing the list handles that differ.
void RestoreLayoutState(LayoutState* state, const LayoutState* saved);
void LayoutReleasePending(LayoutAccessKeys* keys);
// A CSS colour ("#rgb", "#rrggbb" or a basic name) as 0xRRGGBB; def when unreadable.
uint32_t LayoutParseColor(const char* text, uint32_t def);
void LayoutAssert(const char* expression, int32_t line);
