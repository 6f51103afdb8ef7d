// Replaced elements and small boxes: the image part of picture, object and button boxes,
// SizeObject (picture, CSS box, content size, placeholder, placement), the object boxes of
// uiobject, and the rules, group separators, progress boxes and do buttons of drawable.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"

// Sides of the box readers, in this order.
enum : int32_t { kSideTop = 0, kSideBottom = 1, kSideLeft = 2, kSideRight = 3 };

// Box flags of the image part.
enum : uint8_t { kBoxOnePixelFrame = 1 << 2, kBoxBackground = 1 << 4 };
// Header flags used here.
enum : uint16_t { kDrawSuppressed = 1 << 10, kDrawSeparator = 1 << 11 };

// The image part of kinds 24, 31, 37, 38, 87 and 89 (after the header).
struct ImagePart {
    uint32_t imageMID; // the picture (a built-in icon or fetched data), 0 none
    int16_t margin[4];
    int16_t padding[4];
    int16_t lineIndex; // while noWrap: 1 + the wrap count when placed
    int16_t labelHeight;
    uint32_t context; // the decoded instance at the box's size
    int16_t borderWidth[4];
    uint32_t borderStyle[4]; // 0 none, 1 solid, 2 dotted, 3 dashed
    uint32_t borderColor[4];
    uint8_t boxFlags;
    uint8_t borderColorFlags; // bit 1 top, 2 left, 3 right, 4 bottom
    uint8_t loadState;
    uint8_t iconKind; // the placeholder's icon, 0 none
    uint32_t background;
    uint32_t pluginInfo;
    uint32_t frameColor;
    int16_t iconWidth, iconHeight;
};

// The object part of kind 89 (after the image part).
struct ObjectPart {
    uint32_t anchor;
    TextAttr attrCopy;
    uint32_t cleared;
    uint8_t inLink;
    uint8_t showAsImage;
    uint8_t loadState;
    uint8_t prepared; // references on pluginInfo this box holds (one per preparation)
    uint32_t pluginInfo;
};

// The part of a rule (kind 17) and of a progress box (kind 20).
struct RulePart {
    uint32_t color;
    uint32_t word;
};
struct ProgressPart {
    uint32_t id; // handle of the element's id, or 0
};
// The part of a list item (kind 76): the picture its marker shows (list-style-image).
struct MarkerPart {
    uint32_t picture; // a reference to the picture's data, or 0
    uint8_t contentType;
    uint8_t pad[3];
    uint32_t context; // the picture decoded for painting (laid out on a list), or 0
};

// The bytes a drawable of a kind takes after its header.
int32_t DrawableTailSize(uint32_t kind);
// The parts (the image part of any other kind is reported and returned anyway; null when the
// drawable has none).
ImagePart* GetImageData_(Drawable* box);
ObjectPart* GetObjectData(Drawable* box);
RulePart* GetRuleData(Drawable* box);
ProgressPart* GetProgressData(Drawable* box);
MarkerPart* GetMarkerData(Drawable* box);
// Releases what the parts hold (the picture, the decoded instance, plug-in records, the id).
void DrawableReleaseParts(Drawable* box);
// Drops every reference the box holds on its plug-in record and clears the slot.
void DrawableReleasePlugin(Drawable* box);

// The fixed constants of the box: the line gap and the gap between icon and label.
constexpr int16_t kLineGap = 2;
constexpr int16_t kIconTextGap = 2;
constexpr int32_t kMaxObjectBox = 2000;

// Sizes and places a replaced element's box on the current line; always 0. box, or boxHandle
// locked for the call; element may be null (no fetch, every style value absent, margins take
// defaultSpace); readyOut (optional) 1 when the picture is a built-in icon.
int16_t SizeObject(Drawable* box, uint32_t boxHandle, LayoutState* state, LayoutNode* element,
                   uint8_t* readyOut, int16_t defaultSpace);
// Fits a box into the layout area less 2 x frame: every horizontal extent scaled by one ratio
// (a non-zero extent keeps at least 1); with content the height and vertical extents too.
void LayoutFitBoxToWidth(const LayoutState* state, ImagePart* part, int16_t* width, int16_t extra,
                         int16_t* height, int16_t frame, int32_t content);

// Object boxes: 0 when the object has no data URL (nothing done), else SizeObjectElement's.
int16_t LayoutObjectElement(Drawable* box, LayoutState* state, LayoutNode* element,
                            int32_t reuse);
int16_t SizeObjectElement(Drawable* box, LayoutState* state, LayoutNode* element);

// Rules, separators, progress boxes, do elements.
void LayoutHorizontalRule(DrawList* drawList, LayoutState* state, LayoutNode* element,
                          int32_t withinLine);
void LayoutGroupSeparator(DrawList* drawList, LayoutNode* element, LayoutState* state,
                          int32_t withLabel);
int16_t LayoutProgress(Drawable* box, LayoutState* state, LayoutNode* element);
int32_t LayoutDoElement(LayoutNode* element, DrawList* drawList, LayoutState* state);

// Floats beside line y: the widths the left and right floats take from the edges and the
// bottom of the lowest of them (0 without floats).
void DrawListFloatExtents(DrawList* list, const LayoutState* state, int16_t y, int16_t* leftW,
                          int16_t* rightW, int16_t* bottom);
// The room floats take beside line y from what flows beside them (text, inline boxes): their
// widths with the line gap on each side that has floats.
inline void DrawListFloatRoom(DrawList* list, const LayoutState* state, int16_t y, int16_t* leftW,
                              int16_t* rightW, int16_t* bottom) {
    DrawListFloatExtents(list, state, y, leftW, rightW, bottom);
    if (*leftW > 0 && *leftW < 32767 - kLineGap) *leftW = int16_t(*leftW + kLineGap);
    if (*rightW > 0 && *rightW < 32767 - kLineGap) *rightW = int16_t(*rightW + kLineGap);
}
// The y below the floats that an element's "clear" (CSS, else the attribute) names; 0 none.
int16_t LayoutClearHeight(const LayoutState* state, const LayoutNode* element);
