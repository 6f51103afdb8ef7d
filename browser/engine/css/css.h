// Style sheets of XHTML pages and the element property lookup: a page's sheets (linked, style
// elements, imports) parsed into rules grouped by element code, the winning rule for an
// element and a property, declaration values with their shorthands, and the lookup that layout
// and drawing ask (inline style, then the rules, then the element's own attributes). Values stay
// text. Every record lives in an engine handle fixed for its life; a document style is a handle
// word.
#pragma once

#include <cstdint>

#include "browser/engine/uitext/uitext.h" // MemList: the open elements of a layout

struct WBXMLDoc;
struct NqMID;

// Property and attribute numbers: 0-79 style properties, 80-148 element attributes; 149 is a
// name that is not in the table. 150 and up name attributes the layout reads that the table
// lacks (asked of the element only).
enum : int32_t {
    kCssNone = 0, kCssFontFamily = 1, kCssFontStyle = 2, kCssFontWeight = 3, kCssFontSize = 4,
    kCssFont = 5, kCssColor = 6, kCssClear = 7, kCssBackgroundColor = 8,
    kCssBackgroundImage = 9, kCssBackgroundRepeat = 10, kCssBackgroundPosition = 11,
    kCssBackgroundAttachment = 12, kCssBackground = 13, kCssMarginTop = 14,
    kCssMarginRight = 15, kCssMarginBottom = 16, kCssMarginLeft = 17, kCssMargin = 18,
    kCssWidth = 19, kCssHeight = 20, kCssMarqueeStyle = 21, kCssMarqueeSpeed = 22,
    kCssMarqueeDir = 23, kCssMarqueeLoop = 24, kCssWapAccessKey = 25, kCssInputRequired = 26,
    kCssInputFormat = 27, kCssInputMode = 28, kCssNavKeyImage = 29, kCssNavKeyLabel = 30,
    kCssNavKey = 31, kCssDisplay = 32, kCssWhiteSpace = 33, kCssListStyleType = 34,
    kCssListStyleImage = 35, kCssListStylePosition = 36, kCssListStyle = 37,
    kCssTextDecoration = 38, kCssVerticalAlign = 39, kCssTextIndent = 40, kCssTextAlign = 41,
    kCssFloat = 42, kCssLineHeight = 43, kCssPaddingTop = 44, kCssPaddingBottom = 45,
    kCssPaddingLeft = 46, kCssPaddingRight = 47, kCssPadding = 48, kCssBorderLeftWidth = 49,
    kCssBorderRightWidth = 50, kCssBorderTopWidth = 51, kCssBorderBottomWidth = 52,
    kCssBorderLeftColor = 53, kCssBorderRightColor = 54, kCssBorderTopColor = 55,
    kCssBorderBottomColor = 56, kCssBorderLeftStyle = 57, kCssBorderRightStyle = 58,
    kCssBorderTopStyle = 59, kCssBorderBottomStyle = 60, kCssBorderLeft = 61,
    kCssBorderRight = 62, kCssBorderTop = 63, kCssBorderBottom = 64, kCssBorderColor = 65,
    kCssBorderWidth = 66, kCssBorderStyle = 67, kCssBorderColorLight = 68,
    kCssBorderColorDark = 69, kCssBorderColorAttr = 70, kCssBorderCollapse = 71, kCssBorder = 72,
    kCssLinkColor = 73, kCssVlinkColor = 74, kCssNumber = 75, kCssActive = 76,
    kCssActiveColor = 77, kCssFocus = 78, kCssLastStyle = 79,
    kCssAttrFirst = 80, kCssAttrStyle = 139, kCssAttrClass = 140, kCssAttrId = 107,
    kCssAttrBgcolor = 102, kCssAttrBackground = 103,
    kCssUnknown = 149,
    kCssExtraFirst = 150, kCssExtraEnd = 158,
};
constexpr int32_t kCssMaxRules = 250;
constexpr int32_t kCssStatementRoom = 4000;
constexpr int32_t kCssMaxImportDepth = 4;

const char* CssPropertyName(int32_t property); // "" for numbers without a name
int32_t CssPropertyId(const char* name, int32_t length); // 149 when missing

// The document style of a page (a handle word, 0 none): the previous one while the show context
// has not marked its sheets as changed, else a new one (the previous released).
uint32_t CssDocumentStyle(WBXMLDoc* doc, int32_t loadFlag, uint32_t previous, int32_t kind);
void CssStyleRelease(uint32_t style);
// An empty document style for the document (0 when memory runs out).
uint32_t CssStyleNew(WBXMLDoc* doc);
// Parses a sheet's text into the style's rules.
void CssParseSheet(WBXMLDoc* doc, uint32_t style, const char* text, int32_t length,
                   int32_t loadFlag);
// The rules the style holds, and how many sheets it has loaded (linked and imported).
int32_t CssRuleCount(uint32_t style);

// Whether the style holds rules for elements: without them only an element's attributes give
// values (an element without attributes has none).
bool CssStyleHasElementRules(uint32_t style);

// The element's value for the property: a new text handle (the caller's) or 0. `ancestors`
// holds the open elements' layout snapshots, the nearest last.
uint32_t CssGetElementProperty(WBXMLDoc* doc, int32_t element, uint32_t style, MemList ancestors,
                               int32_t property);
// The same with the ancestors given as element references, nearest last.
uint32_t CssElementProperty(WBXMLDoc* doc, int32_t element, uint32_t style,
                            const int32_t* ancestors, int32_t count, int32_t property);
// The same value copied into out (room bytes, cut to fit): 1 when there is one, else 0 and
// out empty. No handle is made.
int32_t CssGetElementPropertyText(WBXMLDoc* doc, int32_t element, uint32_t style, MemList ancestors,
                                  int32_t property, char* out, int32_t room);
int32_t CssElementPropertyText(WBXMLDoc* doc, int32_t element, uint32_t style, const int32_t* ancestors,
                               int32_t count, int32_t property, char* out, int32_t room);
uint32_t CssGetAttributeProperty(WBXMLDoc* doc, int32_t element, int32_t property);
bool CssAttributeFallbackAllowed(int32_t property, const char* name);
uint32_t CssAttributeFallback(int32_t element, const char* name, int32_t property,
                              WBXMLDoc* doc);
int32_t CssElementCode(WBXMLDoc* doc, int32_t element);

// Saved pages: the linked sheets' URLs and a sheet's imports and images, as a handle holding
// NUL-separated URLs ending in an empty one (0 none); the first import of a sheet.
uint32_t CssCollectLinkedSheets(WBXMLDoc* doc);
uint32_t CssCollectImports(uint32_t sheetText, uint32_t baseUrl);
uint32_t CssFirstImport(uint32_t sheetText);
// A sheet arrived: its first import is asked for, the sheets are marked changed and, with no
// sheet requests left, the page is laid out again.
void CssLoadImportedSheet(uint32_t sheetText);

// Test hooks: document-style releases counted since the last reset.
int32_t css_style_release_count();
void css_style_release_count_reset();
