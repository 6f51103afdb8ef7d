// Draw lists: the drawables of a laid-out card or page, in the order they were laid out, with
// the view they are laid out for, the page height, the soft-key table and the lists that text
// substitution and form fields read. Every drawable lives in a memory handle of its own; the
// list keeps their 32-bit handles in an array that grows by 32.
#pragma once

#include <cstdint>

// Text attributes: the font word (bits 0-3 the size class, 4 bold, 5 italic, 6 underline, 7-8
// hidden, 9 monospace, 10 keep white space, 15-17 the family's entry in the font table, 0 by
// the monospace bit, 18-25 a size in pixel steps of the family's base size plus 128 that
// replaces the class's (0 none)), a flag word, colours.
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
    kAttrFamilyShift = 15, kAttrFamilyMask = 0x7u << 15, kAttrStepShift = 18,
    kAttrStepMask = 0xFFu << 18,
};
// The size step field: kAttrStepZero is the family's base size, each unit a pixel about it.
constexpr int32_t kAttrStepZero = 128, kAttrStepMax = 127;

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
    // Form controls (drawvars.h).
    uint32_t form;          // the element of the XHTML form holding it, or 0
    uint32_t selectElement; // option: the element of its select
    uint16_t optionIndex;   // option: 1-based among its select's options
    uint8_t presentation;   // select and option: the select's presentation code
    uint8_t fieldFlags;     // text entry: kField* flags
    // Text runs (text_run.h): the run's display text (a DispText record in a handle: the text
    // as broken, with its line breaks) and where layout put each of its lines.
    uint32_t runText;  // handle: DispText
    uint32_t runLines; // handle: TextRunLine per line
    // Vertical alignment on its line (baseline 0, top 1, super 2, text-top 3, middle 4, sub 5,
    // text-bottom 6, bottom 7), taken from the layout state when the drawable is placed.
    uint8_t valign;
    uint8_t valignPad[3];
};

// Draw list flags.
enum : uint32_t {
    kDrawListAnimating = 0x20, // marquees, the focus ticker and image animations run
    kDrawListTitleWanted = 0x40, kDrawListRunning = 0x80, kDrawListFocusPlaced = 0x100,
    kDrawListRelayout = 0x400, kDrawListTitleShown = 0x2000, kDrawListNonProgressive = 0x4000,
};

constexpr int32_t kSoftKeyEntries = 22;
constexpr uint8_t kBlinkPhaseOn = 1, kBlinkPass = 2;
constexpr int16_t kMaxPageHeight = 20000;

// What a list keeps of its block regions and, during a relayout, of its previous layout
// (blockregion.h).
struct BlockRegions {
    uint32_t regions; // handle: the region array
    uint16_t numRegions, maxRegions;
    int16_t curRegion; // the innermost open region, -1 none
    uint16_t flags;    // bit 0 regions recorded
    // The previous layout being reused: its drawables (handles, 0 once moved or freed) and
    // its regions.
    uint32_t prevItems;
    uint16_t prevCount, prevNumRegions;
    uint32_t prevRegions;
    uint16_t nextPrev;         // the next previous region to look at
    uint16_t currentDrawIndex; // the first previous drawable not reused or discarded yet
    uint32_t document;         // the document key the regions were laid out from
    int16_t width;             // the view width they were laid out for
    uint16_t reused, fresh;    // blocks of this layout reused and laid out afresh
    uint16_t unused;
};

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
    uint8_t blinkPhase; // kBlinkPhaseOn: blinking drawables shown; kBlinkPass: a blink repaint
    uint32_t self; // the list's own handle
    // The page's access keys "0"-"9", "*", "#": 0 free, 1 a named target not found, else the
    // element's descriptor.
    uint32_t accessKeys[12];
    uint16_t frameStyle; // 0 for a page, the presentation code for a nested list
    // The card timer kept by DrawListSuspend: its time left in ms (0 none; 32 bits, a card's
    // timer may run minutes) and its context (a reference the list holds until the resume).
    int32_t savedTimer;
    uint32_t savedTimerContext;
    uint32_t anchors;    // handle: {element, name handle} per named target, or 0
    uint32_t fragment;   // handle: the fragment to show (the URL after '#'), or 0
    uint32_t rootElement; // the card or page element laid out
    // Selection and find in page (clip.h).
    struct {
        uint8_t state;   // 0 idle, 1 choosing the start, 2 extending, 3 found, 4 back at the first
        uint8_t strings; // 1 over text drawables, 0 inside the edited input
        uint16_t startCharLen, endCharLen;
        uint16_t unused;
        uint32_t find; // handle: the last search's text, or 0
        int16_t firstFound[2], selStart[2], selEnd[2]; // {drawable index, byte offset}
        int32_t clipMax;
        int32_t selLength; // the selected text's length plus one
    } clip;
    // The ticker (marquee.h): the line of the group shown, its horizontal offset in pixels (the
    // content moves left as it grows) and the passes done (4 after a reset: a new ticker waits).
    int16_t tickerLine, tickerOffset, tickerSteps;
    uint16_t tickerUnused;
    BlockRegions blocks;
    // Floats: the index of the list's first floating drawable (placement 3 or 4), -1 for none,
    // and the count of boxes made to float anywhere when it was last found. Appends keep the
    // index; a box made to float after it was appended changes the count, and the next question
    // looks for the index again. The float scans start there.
    int16_t firstFloat;
    uint32_t floatEpoch;
    // The word its maker passed to the layout (a popup's list: 2 the soft-key menu, 1 the
    // symbol table; 0 for a card): such a list offers "Dismiss" on its select key while nothing
    // has the focus, and nothing on its second key.
    uint32_t params;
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
struct WBXMLDoc;
// Puts the focus and the scroll back as a card state (a LayoutSavedCard handle) recorded
// them, when its card is laid out or shown again: onto the same element of a list of the same
// controls, the focused item at the same place in the view (the scroll clamped to the
// content); else the first focusable drawable takes the focus. True when restored.
bool DrawListRestorePosition(DrawList* list, uint32_t cardState, WBXMLDoc* doc);
// Appends a drawable handle: its index, or -1 when the array cannot grow (the drawable is then
// freed).
int32_t DrawListAppend(DrawList* list, uint32_t drawable);
// A box was made to float (placement 3 or 4), on `list` (null when its list is not known).
void DrawListNoteFloat(DrawList* list);
uint32_t DrawListFloatEpoch();
// The index of the list's first floating drawable, -1 when none floats.
int32_t DrawListFirstFloat(DrawList* list);
// The lowest bottom of the list's floats (0 without floats).
int32_t DrawListFloatsBottom(DrawList* list);
// The page's height once laid out down to y: the larger of y and the height it has, reaching
// down to the bottom of its floats (a picture floated at the page's end is all there to scroll
// to), at most 20000.
int32_t DrawListPageHeight(DrawList* list, int32_t y);
// Frees the drawables from index `count` on (a layout taking back what it added).
void DrawListTruncate(DrawList* list, int32_t count);
Drawable* DrawListLockItem(DrawList* list, int32_t index); // null outside
void DrawListUnlockItem(DrawList* list, int32_t index);
uint32_t DrawListLastKind(DrawList* list);
int16_t DrawListMaxRowHeight(DrawList* list);
void DrawListSetCurrent(DrawList* list, int32_t index, int32_t flag);
void DrawListResume(DrawList* list);
void DrawListSuspend(DrawList* list);
// A new computed style for the card's document (the old one released); both this and the
// resume post the redisplay request (engine event 100) unless flag 0x4000 is set.
struct WBXMLDoc;
void DrawListReloadStyle(DrawList* list, WBXMLDoc* doc);
// Painting (drawlist_paint.cpp). A full paint paints the backgrounds and spans in list order,
// then the other drawables in the view, the focused one last; `first` and `second` repaint
// those alone. Nothing is painted while painting is disabled (0x80) or without drawables.
void DrawListPaint(DrawList* list, int32_t first, int32_t second, const void* clip,
                   int32_t invalidateOnly);
// The frame of a list: the painter flags drawn (0 when none is drawn).
uint32_t DrawListPaintFrame(DrawList* list, int32_t focused, int32_t pressed, int32_t nested);
int16_t DrawListFrameThickness(uint16_t frameStyle);
// The fragment a paint jumps to until the focus has been placed (a copy is kept; null clears).
void DrawListSetFragment(DrawList* list, const char* name);
// Records a named target of the page (the layout calls it for each element with an id).
void DrawListAddAnchor(DrawList* list, uint32_t element, const char* name);
// The glue's painter as the draw list sees it: each drawable painted (focused set for the
// focus) or invalidated, and each frame drawn.
// A background or span drawable that holds a picture is handed on after its item: the box
// copy it keeps (picture, decoded instance, repeat mode, position, fixed flags).
struct ElementBox;
// `clip` narrows what is painted to a rectangle of the page (x and y in page pixels) until the
// matching `unclip`; clips nest. A painter without them paints marquees and tickers unclipped.
struct DrawListPainter {
    void (*item)(DrawList* list, int32_t index, int32_t focused, int32_t invalidateOnly);
    void (*frame)(DrawList* list, uint32_t flags);
    void (*picture)(DrawList* list, int32_t index, const ElementBox* box, int32_t invalidateOnly);
    // The scroll indicator: the content height, the scroll offset and the rows left below the
    // view (null: none).
    void (*scroll)(int32_t content, int32_t offset, int32_t range);
    void (*clip)(DrawList* list, int32_t x, int32_t y, int32_t w, int32_t h);
    void (*unclip)(DrawList* list);
};
void DrawListSetPainter(const DrawListPainter* painter);
// The scroll indicator updated after a full paint: the painter's scroll slot gets the page's
// height, the scroll offset and what is left below the view (at least 0); with flags 0x10 list
// flags 0x1 and 0x2 are cleared first.
void DrawListPaintScrollBar(DrawList* list, uint32_t flags);
// Blinking texts, pictures, objects and image buttons (of a blinking element): whether the
// drawable blinks, whether the one at index does, whether it is hidden in the list's current
// blink phase (shown while kBlinkPhaseOn is set, from the list's start), whether the list holds
// one. A blink tick (DrawListBlink) repaints only those.
bool DrawableBlinks(const Drawable* d);
bool DrawListItemBlinks(DrawList* list, int32_t index);
bool DrawListBlinkHidden(const DrawList* list, const Drawable* d);
int32_t DrawListHasBlinking(DrawList* list);
// The blink ticks of a list that holds blinking drawables stopped (they are shown, as nothing
// blinks while the list is covered); a list without any leaves another's ticks running. The
// next start of a blinking drawable (DrawableStart) starts them again.
void DrawListStopBlinking(DrawList* list);
const DrawListPainter* DrawListGetPainter(); // the installed painter, or null
// The card's engine events: keys (type 1, the key code in the low byte), 46 view resized,
// 100 continue progressive layout, 103 refresh the current item, 104 scroll check. 1 handled,
// 0 not, 2 without a list, -1 for a clear key taken by an item in edit.
struct BrowserEvent;
int32_t DrawListHandleEvent(DrawList* list, const BrowserEvent* event, uint32_t context);
// The handler of a card's selection, clipboard and find events as the glue installs it
// (ClipHandleEvent): it sees a card's events first, and one it takes is handled (1). Null: none.
using DrawListEventHook = bool (*)(DrawList* list, const BrowserEvent* event);
void DrawListSetEventHook(DrawListEventHook hook);
// A reset: the controls of `form` (not 0) take their page values again (text inputs their
// initial text, check boxes and radio buttons their initial state); others keep theirs. The
// number of controls reset.
int32_t DrawListResetForm(DrawList* list, uint32_t form, WBXMLDoc* doc);
// Places an opening select's option list in the view (its viewY): over the box and downward
// when the space below the box holds it (list height plus its frame of 2 a side), else from the
// view's top when it is at least as tall as the space above the box, else ending at the box's
// bottom.
void SelectPlaceOptions(DrawList* list, Drawable* select);
// An open option list's keys: nonzero when the select took the event.
int32_t SelectHandleEvent(Drawable* select, const BrowserEvent* event, int32_t* changed,
                          int32_t* closed, int32_t* chosen, int32_t* scrolled, uint32_t context);
// Drawables.
uint32_t DrawableNew(LayoutState* state, uint32_t kind, uint32_t extra); // 0 on failure
void DrawableFree(uint32_t drawable);
// List marker text (drawable_style.cpp): roman numerals (n / 1000 letters M, then the hundreds,
// tens and units) and bijective base-26 letters from `base`; one space for n <= 0. The length.
int32_t FormatRoman(char* buffer, int32_t n, int32_t lower);
int32_t FormatAlpha(char* buffer, int32_t n, char base);
// The marker kind of a list-style value (null: absent): 1 decimal, 2 lower roman, 3 upper
// roman, 4 lower alpha, 5 upper alpha, 6 a glyph (24 disc, 23 circle, 18 square, 173 none);
// "inherit" gives parentKind. Without a value the fallback (1 for 0); an unknown value 1, or
// the disc when the fallback is 6.
int32_t ListStyleKind(const char* value, int32_t fallback, int32_t parentKind, uint16_t* glyph,
                      int32_t* present, int32_t* inherited);
// A numeric property's value (null: absent): "loop" 0 for "0" and "infinite"; "-wap-marquee-loop"
// 1 when absent, 0 for "0", -1 for "infinite", 1 below 1; others their decimal value, 0 absent.
int32_t CssNumberOf(const char* property, const char* value, int32_t* present);
// A control's size: a "spin" of size 0 counts as 1.
int32_t InputSize(int32_t size, const char* type);
// The line count of a highlight (kind 10) or marquee (49); 0 for every other kind.
int32_t DrawableLineCount(const Drawable* d);
