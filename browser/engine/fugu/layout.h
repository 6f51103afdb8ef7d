// The layout engine: turns a compiled card or page (a WBXMLDoc) into the drawables of a draw
// list. LayoutDocument is the one entry; every layout routine receives the same LayoutState.
// The element walk keeps the open elements on the state's `ancestors` stack (one snapshot
// handle each), never on the C stack. Geometry is 16-bit signed pixels; handles and record
// words are 32-bit.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/uitext/uitext.h" // MemList: the stack of open elements

struct WBXMLDoc;
struct NqMID;

// One node of the document: a WBXML descriptor, its element kind, and whether a walk has
// entered its children.
struct LayoutNode {
    int32_t desc;
    uint8_t kind;
    uint8_t expanded;
    uint16_t unused;
};
static_assert(sizeof(LayoutNode) == 8);

// Element kinds (also the types of drawables).
enum : uint8_t {
    kKindNone = 0, kKindNbsp = 1, kKindShy = 2, kKindKeyGroup = 3, kKindDo = 5, kKindWidget = 6, kKindZoom = 7,
    kKindBr = 8, kKindHidden = 9, kKindHighlight = 10, kKindH1 = 11, kKindH6 = 16, kKindHr = 17,
    kKindP = 18,
    kKindPre = 19, kKindProgress = 20, kKindSpan = 21, kKindDiv = 22, kKindText = 23,
    kKindImg = 24, kKindForm = 25, kKindFieldset = 26, kKindFrame = 27, kKindArea = 28,
    kKindStrike = 29, kKindInput = 30, kKindButton = 31, kKindCheckbox = 32,
    kKindHiddenInput = 33, kKindHiddenSubmit = 34, kKindHiddenReset = 35, kKindRadio = 36,
    kKindReset = 37, kKindSubmit = 38, kKindFile = 39, kKindPhonenum = 40, kKindAnchor = 43,
    kKindA = 44, kKindRoot = 45, kKindBody = 46, kKindOther = 47, kKindBlink = 48,
    kKindMarquee = 49, kKindB = 50, kKindTt = 63, kKindAddress = 64, kKindSub = 65,
    kKindSup = 66, kKindFont = 67, kKindQ = 68, kKindBlockquote = 69, kKindUl = 70,
    kKindOl = 71, kKindSelect = 72, kKindDl = 73, kKindOptionList = 74, kKindDt = 75,
    kKindItem = 76, kKindOptgroup = 77, kKindTable = 78, kKindTr = 79, kKindTd = 80,
    kKindTh = 81, kKindCaption = 82, kKindTbody = 83, kKindCenter = 86, kKindButtonBox = 87,
    kKindTitle = 88, kKindObject = 89, kKindBgsound = 90, kKindWmlItem = 93,
    kKindWmlRoot = 94, kKindLabel = 102, kKindNoframes = 103, kKindAccessKey = 104,
    kKindFragment = 105,
};
constexpr int32_t kKindCount = 106;

// The caller's description of one layout.
struct LayoutRequest {
    uint16_t mode;
    int16_t width;
    int16_t height;
    uint16_t originY;
    uint32_t variables;       // handle: WML variable list, or 0
    uint32_t fieldValues;     // handle: name=value field values, or 0
    uint32_t savedState;      // handle of a LayoutSavedCard, or 0
    uint32_t window;          // handle of a LayoutWindow, or 0
    uint32_t styleSheet;      // one reference passes to the layout
    uint32_t extra;           // kept in the draw list
    uint32_t softKeyElements; // block of 22 descriptors, or 0
    uint32_t optionA;
    uint32_t optionB;
    uint32_t nestedFlags; // bit 0: the enclosing layout's no-field-values flag
    uint8_t continues;
    uint8_t enclosingNoWrap;
    uint16_t reuseBlocks; // a picture or style arrived: the list's blocks may be reused
    uint32_t listKind;
    uint32_t passValue;
};
static_assert(sizeof(LayoutRequest) == 60);

// The card window record a request names: bit 0 of titleFlags forbids the document title, bit 5
// of focusFlags allows focusing the select of a single-select card, bit 4 of soundFlags allows
// background sound.
// pictureFlags: bit 0 always load pictures, bit 1 force reload; pagePlugin: the plug-in
// record of a document that is itself plug-in content, or 0; resources: the page's resource
// list (page_resources.cpp), resourceCount entries.
struct LayoutWindow {
    uint32_t titleFlags;
    uint32_t focusFlags;
    uint32_t soundFlags;
    uint32_t pictureFlags;
    uint32_t pagePlugin;
    uint32_t resources;
    int32_t resourceCount;
    uint32_t objects; // handle of the window's ObjectOwner (uiobject.h), 0 none
};
enum : uint32_t { kWindowAlwaysLoadPictures = 1 << 0, kWindowForceReload = 1 << 1 };

// One loaded resource of a page (pictures, objects): its URL and label handles (one reference
// each; label 0 none), the size of its data (0 unknown) and the flag it was entered with (1 a
// decoded picture, 0 an object's content).
struct PageResource {
    uint32_t url;
    uint32_t text;
    int32_t size;
    int32_t flag;
};
// Enters a loaded resource in the window's list (window: a LayoutWindow handle; 0 ignored).
// A URL already listed keeps its entry: its size and flag take the new values, a missing label
// the new one. The handles are retained, not taken over.
void PageAddResource(uint32_t window, uint32_t url, uint32_t text, int32_t size, int32_t flag);
int32_t PageResourceCount(uint32_t window);
// Entry index of the list (copied out); false outside it.
bool PageResourceAt(uint32_t window, int32_t index, PageResource* out);
// Empties the list (a new page in the window); LayoutWindowFree also frees the record.
void PageResourcesClear(uint32_t window);
void LayoutWindowFree(uint32_t* window);

// The saved state of a card (from history, or kept across a relayout; drawvars.h builds it).
// It applies only to the card it was saved from: focus only when the control count is the same
// and the item at focusIndex is focusElement.
struct LayoutSavedCard {
    int16_t focusIndex;
    int16_t scrollY;
    uint32_t fieldValues; // handle: form-scoped values, or 0
    uint32_t undecoded;   // handle: elements whose pictures were not decoded, or 0
    uint32_t plugins;     // handle: plug-in records (one reference each), or 0
    uint8_t focusKind;    // 0 none, 1 first painted drawable, 2 focused item, 3 in edit
    uint8_t unused;
    uint16_t controls;     // form controls of the list it was saved from
    int16_t focusY;        // the focus item's y plus the list's offset
    int16_t unused2;
    uint32_t focusElement; // the focus item's element
    uint32_t pluginCount;
    uint32_t cardElement;  // the card (or page root) laid out; 0 any
    uint32_t cardValues;   // handle: plain variables of the card's controls, or 0
    uint32_t document;     // the document's fingerprint (DrawVarsDocumentKey)
};

// The access-key table: keys "0"-"9", "*", "#".
struct LayoutAccessKeys {
    uint32_t target[12];
    uint32_t name[12]; // handles, released after the walk
};

// Access-key tables (layout_keys.cpp): cleared, their name handles released, and merged (the
// source's bindings win; a slot bound to two different names is a fault, reported).
void AccessKeysClear(LayoutAccessKeys* keys);
void AccessKeysRelease(LayoutAccessKeys* keys);
void AccessKeysMerge(LayoutAccessKeys* to, const LayoutAccessKeys* from);
// Automatic access keys of numbered links: '1' to '9', then '0', then '1' again; a set
// skipNext holds the key once.
struct LayoutAutoKey {
    uint32_t key;
    uint16_t links;
    uint8_t skipNext;
    uint8_t unused;
};
void AccessKeyInit(LayoutAutoKey* keys);
void AccessKeyNext(LayoutAutoKey* keys);

// Widths of nested lists being measured (layout_measure.cpp): at most five levels; a deeper
// list measures as the fifth.
constexpr int32_t kListWidthLevels = 5;
struct ListWidthStack {
    int32_t depth;
    int32_t width[kListWidthLevels];
    int32_t max[kListWidthLevels];
};
void ListWidthPush(ListWidthStack* stack, int32_t indent, int32_t* current, int32_t* maxWidth);
// Ends a list (kinds 70-73) or an item of it (kKindItem).
void ListWidthPop(ListWidthStack* stack, int32_t indent, int32_t* current, int32_t* maxWidth,
                  uint8_t kind);
// Content of the current item measured: the level's width grows.
void ListWidthAdd(ListWidthStack* stack, int32_t width);

// The table bookkeeping of the state, the "box" stretch of a snapshot.
struct LayoutBox {
    int16_t borderTop, borderBottom, borderLeft, borderRight;
    int16_t marginTop, marginBottom, marginLeft, marginRight;
    int16_t paddingTop, paddingBottom, paddingLeft, paddingRight;
    uint16_t cellPadding, cellSpacing;
    int16_t curCol;
    uint16_t colCount;
    uint16_t measuredWidth;
    uint16_t unused;
    uint32_t colWidths; // handle: 16-bit column widths of the table being measured
    uint32_t pendingBox;
    uint8_t tableFlags;
    uint8_t pad[3];
};
static_assert(sizeof(LayoutBox) == 48);

// Flags A, B and C of the state.
enum : uint8_t {
    kFlagsAMeasuring = 1 << 1, kFlagsAAfterText = 1 << 3, kFlagsAPassValue = 1 << 6,
    kFlagsBBreakAnchor = 1 << 0, kFlagsBOptionB = 1 << 3, kFlagsBBothZero = 1 << 4,
    kFlagsBLargeImages = 1 << 5, kFlagsBDisabled = 1 << 6,
    kFlagsCShyAfterText = 1 << 0, kFlagsCFocusFirst = 1 << 1, kFlagsCStart = 1 << 2,
    kFlagsCNoCount = 1 << 3, kFlagsCSingleSelect = 1 << 4, kFlagsCNoFieldValues = 1 << 5,
};

// Item marker styles (the item style word).
enum : uint8_t {
    kItemDisc = 1, kItemCircle = 2, kItemSquare = 3, kItemDecimal = 4, kItemLowerAlpha = 5,
    kItemUpperAlpha = 6, kItemLowerRoman = 7, kItemUpperRoman = 8, kItemNone = 11,
    kItemOption = 17, kItemInside = 18,
};
// The options of a select laid out in the card show a check box each: its size and the room
// beside it before the option's text.
constexpr int16_t kOptionControlSize = 12, kOptionControlGap = 2;

// The per-call layout state.
// Marks a link colour the body gives (the layout state starts without any).
constexpr uint32_t kLinkColourGiven = 0x80000000;

struct LayoutState {
    uint32_t drawList; // DrawList handle, 0 while only measuring
    uint32_t doc;      // WBXMLDoc*
    uint32_t style;    // computed style sheet handle, or 0
    MemList ancestors; // LayoutSnapshot handles of the open elements
    uint16_t lineWidth;
    int16_t curY;
    TextAttr textAttr;
    LayoutNode curElement;
    LayoutBox box;
    uint32_t cellData[2]; // the cell being measured; the second word's low half is colspan
    int16_t lineInfo[12]; // [0] line height, [1] first item on the line, [2] items on it
    LayoutAccessKeys accessKeys;
    uint32_t marqueeElement;
    uint32_t linkElement;
    uint32_t controlElement;
    uint32_t passValue;
    uint32_t accessKeySource; // element whose access keys list items take
    uint32_t borderColor;
    uint32_t borderLight;
    uint32_t borderDark;
    int16_t lineStart;
    uint16_t marqueeFirst; // the first drawable inside the open marquee
    uint32_t noWrap;
    uint32_t textAlign;
    uint32_t verticalAlign;
    uint32_t itemStyle;
    uint32_t window;
    uint32_t variables;
    uint32_t fieldValues;
    uint32_t extra;
    uint32_t savedType;
    uint32_t savedState;
    uint32_t softKeyElements;
    uint32_t listMID;   // list level record of the open list
    uint32_t listImage; // marker image of the open list
    uint8_t flagsA, flagsB, flagsC;
    uint8_t preformatted;
    int16_t lineHeight;
    int16_t itemAreaWidth;
    int32_t itemCounter;
    uint8_t itemChar;
    uint8_t selectFlag;
    uint8_t listDepth;
    uint8_t interrupted;
    uint16_t leftEdge;
    uint16_t cellColumn, cellRow;
    int16_t textIndent;
    uint16_t pendingCellWidth;
    uint16_t rightEdge;
    uint16_t mode;
    int16_t elementItem;
    int16_t tableDepth;
    int16_t pendingHeight;
    uint16_t marqueeCount;
    uint8_t quoteDepth;
    uint8_t inTable;
    uint8_t cellsEntered;
    uint8_t cellOpen;
    uint8_t direction;
    uint8_t spanDirection;
    int16_t wrapCount; // while noWrap: boxes moved to the pen since the line began
    // The current link's pieces on the current line (LineLinkPiece), closed into a highlight.
    int16_t linkLeft, linkRight, linkTop;
    uint8_t linkPieces;
    uint8_t linkLine; // lines of the current link closed so far
    // The body's link, vlink and alink colours, each with kLinkColourGiven when the body gives it.
    uint32_t linkColours[3];
};
static_assert(sizeof(LayoutState) == 408);

// The layout context of one open element.
struct LayoutSnapshot {
    TextAttr textAttr;
    LayoutBox box;
    int32_t itemCounter;
    uint32_t linkElement;
    uint32_t listImage;
    LayoutNode node;
    uint32_t cellData[2];
    uint16_t leftEdge, rightEdge;
    int16_t lineStart;
    int16_t itemAreaWidth;
    int16_t textIndent;
    int16_t lineHeight;
    uint16_t pendingCellWidth;
    uint8_t selectFlag, itemChar;
    uint16_t accessKeyLow; // accessKeySource, low half
    int16_t pendingHeight;
    int16_t curY;
    uint8_t textAlign, verticalAlign;
    uint8_t itemStyle;
    uint8_t quoteDepth, cellOpen;
    uint8_t inTable, cellsEntered;
    uint8_t flagC2, flagA4, flagA5;
    uint8_t noWrap;
    uint8_t flagB6;
    uint16_t accessKeyHigh; // accessKeySource, high half
    uint32_t flagA0;
    uint8_t direction, spanDirection;
    uint8_t listDepth;
    uint8_t preformatted;
};
static_assert(sizeof(LayoutSnapshot) == 140);

// --- the entry and the walk ---------------------------------------------------------------------
// Lays a document out into drawList: 1, or 0 for mode 4 (nothing laid out).
int32_t LayoutDocument(DrawList* drawList, LayoutNode* node, WBXMLDoc* doc,
                       const LayoutRequest* request);
// The content of one element: 1 laid out or measured to the end, 0 stopped early (low memory,
// page height, interruption). lineWidth given: measure only.
int32_t LayoutElementContent(const LayoutNode* node, DrawList* drawList, LayoutState* state,
                             int16_t* lineWidth, int16_t* maxWidth, int32_t boxesOnly,
                             int16_t* passThrough);
void LayoutResetState();
// References on a laid-out card object kept for going back (a LayoutSavedCard in a handle): to
// the card's own handles and to the card.
void FuguObjectRetain(NqMID* card);
void FuguObjectRelease(NqMID* card);
// The engine-wide parent index: the draw-list index of the select whose options are laid out.
int16_t LayoutParentIndex();
void LayoutSetParentIndex(int16_t index);

// --- element start, inline step and end ----------------------------------------------------------
void BeginElement(DrawList* drawList, LayoutNode* node, LayoutState* state, int32_t flags);
void LayoutInlineElement(LayoutNode* node, DrawList* drawList, LayoutState* state);
int16_t LayoutItemWidth(LayoutNode* node, LayoutState* state);
void LayoutAccessKey(DrawList* drawList, LayoutNode* node, LayoutState* state);
void LayoutFragmentTargets(DrawList* drawList, LayoutState* state, LayoutNode* node);
void LayoutEndElement(uint32_t snapshot, LayoutNode* node, LayoutState* state, DrawList* drawList);

// --- drawables -----------------------------------------------------------------------------------
int16_t LayoutAddElement(LayoutState* state, LayoutNode* node, int16_t width, DrawList* drawList,
                         int32_t reserved, int16_t* widthOut);
void LayoutSelectOptions(uint32_t drawable, LayoutState* state, LayoutNode* node);
// The marker text of an item number in a style into out (room bytes, at least 2): its length.
int32_t LayoutItemMarker(int32_t number, uint8_t style, char* out, int32_t room);
// The input-mode flags of a "-zez-input-mode"/"mode" value (may be null) and an "istyle" number.
uint16_t LayoutInputModeFlags(const char* mode, int32_t istyle);

// --- width measuring and snapshots ---------------------------------------------------------------
int16_t ElementWidth(LayoutNode* node, WBXMLDoc* doc, uint8_t kind, uint8_t fontClass);
int16_t SelectOptionsWidth(LayoutNode* node, LayoutState* state, int32_t mode, int32_t restore);
int16_t ItemAreaWidth(LayoutNode* node, LayoutState* state);
uint32_t SaveLayoutSnapshot(DrawList* context, LayoutNode* node, LayoutState* state, int32_t mode);
// Puts the fields a snapshot holds back into the state (the element end's restore step).
void RestoreLayoutSnapshot(const LayoutSnapshot* snapshot, LayoutState* state);
