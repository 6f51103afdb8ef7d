// Draw lists: the drawables of a laid-out card or page, in the order they were laid out, with
// the view they are laid out for, the page height, the soft-key table and the lists that text
// substitution and form fields read. Every drawable lives in a memory handle of its own; the
// list keeps their 32-bit handles in an array that grows by 32.
#pragma once

#include <cstdint>

// Text attributes: the font word (bits 0-3 the size class, 4 bold, 5 italic, 6 underline, 7-8
// hidden, 9 monospace, 10 keep white space), a flag word, colours.
struct TextAttr {
    uint32_t font;
    uint32_t flags;
    uint32_t color;
    uint32_t background;
    uint32_t linkColor;
};
static_assert(sizeof(TextAttr) == 20);
enum : uint32_t {
    kAttrSizeMask = 0xF, kAttrBold = 1 << 4, kAttrItalic = 1 << 5, kAttrUnderline = 1 << 6,
    kAttrHidden = 0x180, kAttrMono = 1 << 9, kAttrKeepSpace = 1 << 10,
};

// Drawing flags.
enum : uint16_t {
    kDrawFocusable = 1 << 0, kDrawLink = 1 << 1, kDrawReadOnly = 1 << 2, kDrawDisabled = 1 << 6,
    kDrawShyMark = 1 << 7, kDrawPassword = 1 << 8, kDrawLoading = 1 << 9,
};

// A drawable: the box header, then the data of its kind.
struct Drawable {
    uint32_t type; // the element kind
    uint8_t placement;
    uint8_t direction; // 1 ltr text, 2 rtl text, 4 ltr span, 8 rtl span
    uint16_t flags;
    int16_t x, y, width, height;
    int16_t leftLimit, spaceRight, rightLimit;
    uint16_t lineCount; // text: the lines it spans
    uint32_t element;   // descriptor
    uint32_t text;      // handle: display text, marker text, label
    TextAttr attr;
    uint32_t linkElement;
    int16_t lastLineWidth; // text: width of its last line
    int16_t firstLineX;    // text: x of its first line
    uint16_t inputModes;   // input: input-mode flags
    uint16_t maxLength;
    uint16_t size, rows, cols;
    int16_t parentIndex; // option: index of its select in the outer list
    uint32_t name;       // handle: field name
    uint32_t value;      // handle: field value
    uint32_t format;     // handle: input format
    uint32_t nested;     // select: its own DrawList handle
    uint8_t on;          // check box, radio, option
    uint8_t required;
    uint8_t selectMode; // select: 5 popup, 7 list
    uint8_t listOpen;   // select: its option list is open
    uint32_t plugin;
};

// Draw list flags.
enum : uint32_t {
    kDrawListTitleWanted = 0x40, kDrawListRunning = 0x80, kDrawListFocusPlaced = 0x100,
    kDrawListRelayout = 0x400, kDrawListTitleShown = 0x2000, kDrawListNonProgressive = 0x4000,
};

constexpr int32_t kSoftKeyEntries = 22;
constexpr int16_t kMaxPageHeight = 20000;

struct DrawList {
    uint16_t mode;
    int16_t current; // -1 none
    uint32_t flags;
    int16_t focus;  // -1 none
    uint16_t count; // drawables
    uint16_t capacity;
    int16_t viewX, viewY;
    int16_t width, height; // the view box
    int16_t pageHeight;    // at most 20000
    int16_t scrollY;
    int16_t rows; // select lists: visible rows
    uint32_t items; // handle: array of drawable handles
    uint32_t softKeys[kSoftKeyEntries];
    uint32_t variables;
    uint32_t fieldValues;
    uint32_t extra;
    uint32_t style;
    uint32_t savedState;
    uint32_t regions;
    uint32_t work; // 128-byte work block
    uint32_t listKind;
    uint32_t extraFlags;
    uint8_t presentation; // 1 normal, 2 single select
    uint8_t stopReported;
    uint8_t complete; // the last walk ran to the end
    uint8_t unused;
    uint32_t self; // the list's own handle
    // The page's access keys "0"-"9", "*", "#": 0 free, 1 a named target not found, else the
    // element's descriptor.
    uint32_t accessKeys[12];
};

struct LayoutRequest;
struct LayoutState;
struct LayoutNode;

// A new empty list for a view of width x height (0 on failure); DrawListFree releases it and
// every drawable in it.
DrawList* DrawListNew(int16_t width, int16_t height);
void DrawListFree(DrawList* list);
void DrawListClear(DrawList* list); // releases the drawables and the lists it holds
void DrawListBeginLayout(DrawList* list, uint16_t mode, const LayoutRequest* request,
                         uint32_t extraFlags);
void DrawListFinishLayout(DrawList* list, LayoutNode* node, LayoutState* state,
                          uint32_t savedState, int32_t focusSelect, int32_t noMove);
// Appends a drawable handle: its index, or -1 when the array cannot grow (the drawable is then
// freed).
int32_t DrawListAppend(DrawList* list, uint32_t drawable);
// Frees the drawables from index `count` on (a layout taking back what it added).
void DrawListTruncate(DrawList* list, int32_t count);
Drawable* DrawListLockItem(DrawList* list, int32_t index); // null outside
void DrawListUnlockItem(DrawList* list, int32_t index);
uint32_t DrawListLastKind(DrawList* list);
int16_t DrawListMaxRowHeight(DrawList* list);
void DrawListSetCurrent(DrawList* list, int32_t index, int32_t flag);
void DrawListResume(DrawList* list);
// The card's engine events: keys (type 1, the key code in the low byte), 46 view resized,
// 100 continue progressive layout, 103 refresh the current item, 104 scroll check. 1 handled,
// 0 not, 2 without a list, -1 for a clear key taken by an item in edit.
struct BrowserEvent;
int32_t DrawListHandleEvent(DrawList* list, const BrowserEvent* event, uint32_t context);
// An open option list's keys: nonzero when the select took the event.
int32_t SelectHandleEvent(Drawable* select, const BrowserEvent* event, int32_t* changed,
                          int32_t* closed, int32_t* chosen, int32_t* scrolled, uint32_t context);
// Drawables.
uint32_t DrawableNew(LayoutState* state, uint32_t kind, uint32_t extra); // 0 on failure
void DrawableFree(uint32_t drawable);
