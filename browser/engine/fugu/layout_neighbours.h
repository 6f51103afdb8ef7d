// What the layout engine uses of the engine core (style lookups, the engine's memory budget),
// of the WML interface manager and the glue (text measuring, resources, title, soft keys, card
// notices) and of the UI toolkit. layout_neighbours_standin.cpp gives each its least form until
// those land; its test hooks are at the end.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/uitext/uitext_glue.h" // TVGetResource: the engine's texts

struct WBXMLDoc;
struct MemList;
struct LayoutState;
struct LayoutNode;
struct NqMID;

// Property numbers of the engine's property table.
enum : int32_t {
    kPropClear = 7, kPropHeight = 20, kPropWidth = 21, kPropTextAlign = 22,
    kPropVerticalAlign = 23, kPropWhiteSpace = 24, kPropAccessKey = 25, kPropInputRequired = 26,
    kPropInputFormat = 27, kPropInputMode = 28, kPropTextIndent = 29, kPropLineHeight = 30,
    kPropListStyleType = 31, kPropDisplay = 32, kPropListStylePosition = 33, kPropStart = 34,
    kPropFontWeight = 35, kPropMarginTop = 36, kPropMarginBottom = 37, kPropMarginLeft = 38,
    kPropMarginRight = 39, kPropPaddingTop = 40, kPropPaddingBottom = 41, kPropPaddingLeft = 42,
    kPropPaddingRight = 43, kPropAlign = 44, kPropValue = 45, kPropName = 46, kPropChecked = 47,
    kPropSelected = 48, kPropMultiple = 49, kPropBackgroundColor = 50, kPropMode = 81,
    kPropLoop = 90, kPropDir = 95, kPropAlt = 96, kPropHref = 97, kPropFormat = 104,
    kPropId = 107, kPropSize = 112, kPropReadonly = 113, kPropDisabled = 114,
    kPropMaxlength = 115, kPropTitle = 116, kPropType = 117, kPropEmptyok = 120, kPropRows = 123,
    kPropCols = 124, kPropSrc = 136, kPropIstyle = 138, kPropWwwInput = 141, kPropBegin = 144,
    kPropEnd = 145, kPropDur = 146, kPropNavKey = 147,
};

// Style lookups: a new handle with the property's value text, or 0.
uint32_t CssGetElementProperty(WBXMLDoc* doc, int32_t node, uint32_t style, MemList ancestors,
                               int32_t property);
uint32_t CssDocumentStyle(WBXMLDoc* doc, int32_t allowLinked, uint32_t styleSheet, int32_t mode);
void CssStyleRelease(uint32_t style);

// The engine's memory budget.
uint32_t UIMemTrack(uint32_t handle);
void UIMemRelease(uint32_t handle);
int32_t UIMemIsLow();
uint32_t UIMemCopy(uint32_t handle);

// Glue: text measuring in a font, resources, title, notices.
void TVDrawMeasureText(const char* text, int32_t length, const TextAttr* attr, int16_t* width,
                       int16_t* ascent, int16_t* descent);
void TVDrawGetViewSize(int16_t* width, int16_t* height);
// Creates the text-edit widget of an input control: its width and height for a field of `size`
// characters (`rows` lines).
uint32_t TVDrawCreateImage(const TextAttr* attr, int32_t size, int32_t rows, int16_t* width,
                           int16_t* height);
void TVApplyTitleSetting(const char* title);
void TVNotifyCardLayout(int32_t phase);
void TVSetNavigationKeys(int32_t back, int32_t forward);
void UICardLayoutBegin();
void UICardLayoutEnd();
void UICardLayoutDone(DrawList* list, uint32_t window);
void UICardSetPresentation(int32_t code);
int32_t UIInterruptPending();
void SoftKeysFromDocument(WBXMLDoc* doc, uint32_t elements, int32_t count, uint32_t* table,
                          int32_t fetchAllowed);
void SoftKeysBindElement(LayoutNode* node, LayoutState* state, uint32_t* table, uint32_t elements);
int32_t BrowserMarqueeLimit();
int32_t BrowserHandleCommandKey(int32_t key);

// Progressive rendering (one region: the whole walk at once).
void ProgressiveBegin(DrawList* list, LayoutState* state, LayoutNode* node);
int32_t ProgressiveLayout(DrawList* list, LayoutState* state, LayoutNode* node);
int32_t ProgressiveCheckBreak(DrawList* list, LayoutState* state, LayoutNode* node);
void ProgressiveStop(DrawList* list, uint32_t window, int32_t report);
// Table layout: the table's width, or -1 when it is not laid out as a grid (its content flows).
int16_t LayoutTable(LayoutNode* node, DrawList* list, LayoutState* state, int32_t flags);
// Access keys after the walk.
void LayoutResolveAccessKeys(DrawList* list, LayoutState* state);

// --- the stand-in's test hooks ---------------------------------------------------------------
// The engine budget: after `blocks` more tracked handles the engine counts as low (-1: never).
void layout_standin_set_budget(int32_t blocks);
int32_t layout_standin_tracked();      // tracked handles alive
int32_t layout_standin_stop_reports(); // event 115 code 8965 posts since the last reset
int32_t layout_standin_style_releases();
const char* layout_standin_title();     // the title last shown ("" cleared)
int32_t layout_standin_presentation(); // the last presentation told, 0 none
void layout_standin_set_interrupt(int32_t pending);
void layout_standin_reset();
