// What the layout engine uses of the engine core (style lookups, the engine's memory budget),
// of the WML interface manager and the glue (text measuring, resources, title, soft keys, card
// notices) and of the UI toolkit. layout_neighbours_standin.cpp gives each its least form until
// those land; its test hooks are at the end.
#pragma once

#include <cstdint>

#include "browser/engine/browser/services/browser_services.h"
#include "browser/engine/browser/tasks/tasks.h" // the deck readers
#include "browser/engine/css/css.h"
#include "browser/engine/framework/content/content_types.h" // content type names and flags
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/engine/uitext/uitext_glue.h" // TVGetResource: the engine's texts

struct WBXMLDoc;
struct MemList;
struct LayoutState;
struct LayoutNode;
struct NqMID;

// Property numbers of the style lookup: 0-79 the style properties of browser/engine/css/css.h,
// 80-148 element attributes, 150 and up attributes of replaced elements.
enum : int32_t {
    kPropColor = kCssColor,
    kPropClear = kCssClear,
    kPropBackgroundColor = kCssBackgroundColor,
    kPropFontWeight = kCssFontWeight,
    kPropMarginTop = kCssMarginTop,
    kPropMarginRight = kCssMarginRight,
    kPropMarginBottom = kCssMarginBottom,
    kPropMarginLeft = kCssMarginLeft,
    kPropWidth = kCssWidth,
    kPropHeight = kCssHeight,
    kPropAccessKey = kCssWapAccessKey,
    kPropInputRequired = kCssInputRequired,
    kPropInputFormat = kCssInputFormat,
    kPropInputMode = kCssInputMode,
    kPropNavKey = kCssNavKey,
    kPropDisplay = kCssDisplay,
    kPropWhiteSpace = kCssWhiteSpace,
    kPropListStyleType = kCssListStyleType,
    kPropListStylePosition = kCssListStylePosition,
    kPropVerticalAlign = kCssVerticalAlign,
    kPropTextIndent = kCssTextIndent,
    kPropTextAlign = kCssTextAlign,
    kPropFloat = kCssFloat,
    kPropLineHeight = kCssLineHeight,
    kPropPaddingTop = kCssPaddingTop,
    kPropPaddingBottom = kCssPaddingBottom,
    kPropPaddingLeft = kCssPaddingLeft,
    kPropPaddingRight = kCssPaddingRight,
    kPropBorderLeftWidth = kCssBorderLeftWidth,
    kPropBorderRightWidth = kCssBorderRightWidth,
    kPropBorderTopWidth = kCssBorderTopWidth,
    kPropBorderBottomWidth = kCssBorderBottomWidth,
    kPropBorderLeftColor = kCssBorderLeftColor,
    kPropBorderRightColor = kCssBorderRightColor,
    kPropBorderTopColor = kCssBorderTopColor,
    kPropBorderBottomColor = kCssBorderBottomColor,
    kPropBorderLeftStyle = kCssBorderLeftStyle,
    kPropBorderRightStyle = kCssBorderRightStyle,
    kPropBorderTopStyle = kCssBorderTopStyle,
    kPropBorderBottomStyle = kCssBorderBottomStyle,
    kPropBorderColor = kCssBorderColorAttr,
    kPropBorderCollapse = kCssBorderCollapse,
    kPropBorder = kCssBorder,
    // Attributes.
    kPropMode = 81,
    kPropLabel = 82,
    kPropValue = 83,
    kPropStart = 85,
    kPropLoop = 90,
    kPropScrollAmount = 91,
    kPropScrollDelay = 92,
    kPropBehavior = 93,
    kPropDirection = 94,
    kPropFace = 86,
    kPropDir = 95,
    kPropAlt = 96,
    kPropHref = 97,
    kPropLink = 98,
    kPropVlink = 99,
    kPropAlink = 100,
    kPropText = 101,
    kPropFormat = 104,
    kPropName = 105,
    kPropId = kCssAttrId,
    kPropSize = 112,
    kPropReadonly = 113,
    kPropDisabled = 114,
    kPropMaxlength = 115,
    kPropTitle = 116,
    kPropType = 117,
    kPropMethod = 118,
    kPropEmptyok = 120,
    kPropChecked = 121,
    kPropSelected = 122,
    kPropRows = 123,
    kPropCols = 124,
    kPropRowspan = 125,
    kPropColspan = 126,
    kPropCellSpacing = 127,
    kPropCellPadding = 128,
    kPropClearAttr = 129,
    kPropAlign = 130,
    kPropAccessKeyAttr = 133,
    kPropMultiple = 134,
    kPropLocalSrc = 135,
    kPropSrc = 136,
    kPropStandby = 137,
    kPropIstyle = 138,
    kPropWwwInput = 141,
    kPropDeclare = 143,
    kPropBegin = 144,
    kPropEnd = 145,
    kPropDur = 146,
    kPropNowrap = 147,
    kPropHspace = kCssExtraFirst,
    kPropVspace = 151,
    kPropData = 152,
    kPropCodebase = 153,
    kPropClassId = 154,
    kPropCodeType = 155,
    kPropArchive = 156,
    kPropAutoPlay = 157,
};

// Style lookups (CssGetElementProperty, CssDocumentStyle, CssStyleRelease) are the style
// module's.

// The engine's memory budget (browser/engine/mem), over word handles too.

// Glue: the font family table (entry 0 the default text font, entry 1 the fixed-pitch font,
// then the further families), text measuring in a font, resources, title, notices.
struct FontFamily {
    const char* name;
    int16_t baseSize;
};
const FontFamily* TVDrawGetDefaultFont(int32_t* count);
// The pixel size the painter draws a text attribute at.
int16_t TVDrawTextSize(const TextAttr* attr);
void TVDrawMeasureText(const char* text, int32_t length, const TextAttr* attr, int16_t* width,
                       int16_t* ascent, int16_t* descent);
void TVDrawGetViewSize(int16_t* width, int16_t* height);
void TVDrawInvalidateRect(int32_t x, int32_t y, int32_t w, int32_t h);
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
// Lays the shown card of the context out again (its objects' data arrived).
void UICardRelayout(uint32_t context);
uint32_t UIGetTopContextIfAny(); // the context of the top window, or 0
int32_t UIInterruptPending();
void SoftKeysFromDocument(WBXMLDoc* doc, uint32_t elements, int32_t count, uint32_t* table,
                          int32_t fetchAllowed);
void SoftKeysBindElement(LayoutNode* node, LayoutState* state, uint32_t* table, uint32_t elements);
void UISoftKeysClear(uint32_t* table); // releases the entries of a soft-key table
// BrowserMarqueeLimit and BrowserHandleCommandKey are the engine core's (browser_services.h).

// The WML interface manager: a UI timer of the card window running; a repaint of the card; a
// key reported consumed to the glue (engine_glue.h); an item's action (activation 3, or the list's own action
// for index -1).
int32_t UITimerPending();
void UIRequestRepaint();
void UIItemAction(DrawList* list, int32_t index, int32_t action);
// Access keys after the walk (layout_keys.cpp): named targets resolved, the table copied to
// the list.
void LayoutResolveAccessKeys(DrawList* list, LayoutState* state);

// --- pictures, objects, plug-ins (engine core and glue) -------------------------------------------
// The settings a layout reads ("browser:disable.images" ...): true when present and not "0".
int32_t LayoutSettingOn(const char* key);
// A picture's source record: URL and icon handles, the content type, a fourth word.
struct ImageSource {
    uint32_t url;
    uint32_t icon;
    uint8_t contentType;
    uint8_t pad[3];
    uint32_t word;
};
static_assert(sizeof(ImageSource) == 16);
// Starts or reuses the load of a picture; takes over the URL reference. The picture's data
// handle (owned by the record) or 0, and a status: 0-2 loaded, 3 requested, 4 no URL, 8 not
// fetched (fetchNow off), 9-12 shown with their own icons.
uint32_t BrowserLoadImage(uint32_t url, uint32_t icon, int32_t fetchNow, int32_t forceReload,
                          ImageSource* source, uint32_t window, int32_t* status,
                          const char* tagName, int32_t extra);
void ImageSourceFree(ImageSource* source);
// The deck readers of pictures and objects (BrowserGetSourceUrl, BrowserGetAltText,
// BrowserGetObjectLabel, BrowserGetSpaceAttrs) are the engine core's (browser/tasks/tasks.h).
// An object's "data" URL resolved against its "codebase" (or the page base), or 0
// (uiobject.cpp).
uint32_t ObjectGetSourceUrl(WBXMLDoc* doc, const char* base, int32_t element);
// The base URL of the page being laid out ("" none).
const char* LayoutBaseUrl();
// A built-in icon's picture by number, else by name (the glue's icon names): a new handle, 0
// when there is none (layout_box.cpp).
uint32_t LayoutIconImage(const char* name, int32_t number, int32_t load, int32_t extra);
// The size of a painter icon kind (0 x 0 for a kind without an icon).
void TVDrawGetIconSize(int32_t kind, int32_t flags, int16_t* width, int16_t* height,
                       int16_t* baseline);
// Decoded instances of a picture: at width x height (-1, -1 natural), 0 when it does not decode.
uint32_t ICImageCreate(uint32_t picture, int16_t width, int16_t height, const char* mimeType);
void ICImageGetSize(uint32_t instance, uint32_t picture, int16_t* width, int16_t* height,
                    const char* mimeType);
void ICImageRelease(uint32_t instance);
uint32_t TVWidgetColorForFlags(uint32_t flags);
// The glue's progress size hook: sets both sizes to 0, returns room.
int16_t TVProgressSize(int16_t room, int16_t* width, int16_t* height);
// The widget hook of a do element's widget children: 0 for every child.
int32_t LayoutWidgetHook(LayoutNode* child, LayoutState* state);

// Object records are the plug-in host's (browser/engine/plugin/plugin.h, fugu/uiobject.h).
// Parses an element's access-key list into free slots (layout_keys.cpp): alternatives
// separated by ',', each a blank-separated set of the keys "0"-"9", "*" and "#"; the first
// alternative whose keys are all free is bound. A binding of a link to "#ID" of this page names
// its target by ID (resolved after the walk), any other binds the element.
void AccessKeyParse(LayoutNode* node, LayoutState* state, const char* keys);
// The slot of a key ("0"-"9" 0-9, "*" 10, "#" 11; -1 other), and the setting of a free slot to
// a name (one more reference) or an element; false for a taken or bad slot, true in test mode
// without a change.
int32_t AccessKeySlot(char key);
struct LayoutAccessKeys;
bool AccessKeySet(int32_t slot, LayoutAccessKeys* keys, uint32_t name, uint32_t element,
                  bool testOnly);
// The height of the icon row above a nested list that shows icons (mode 3): built-in icon 500's
// height as its picture decodes, plus a margin of 3 above and below (drawlist_view.cpp).
int16_t LayoutIconRowHeight();

// --- the stand-in's test hooks ---------------------------------------------------------------
// The engine budget: after `blocks` more tracked handles the engine counts as low (-1: never;
// 0: low at once). It holds the real budget's blocks that are not to be used.
void layout_standin_set_budget(int32_t blocks);
int32_t layout_standin_tracked(); // tracked handles alive (the budget's used blocks)
int32_t layout_standin_style_releases();
void layout_standin_reset();
void layout_standin_set_base(const char* url);
int32_t layout_standin_plugin_records(); // plug-in records alive (the plug-in host's count)
