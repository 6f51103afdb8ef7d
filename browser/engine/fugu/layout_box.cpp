// Element boxes from their style properties (see layout_box.h).
#include "browser/engine/fugu/layout_box.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/glue/tv_icons.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

int16_t clamp(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

bool prop(const LayoutState* s, int32_t desc, int32_t p, char* out, int32_t room) {
    return LayoutProperty(s, desc, p, out, room);
}

// A border style: -1 unknown, 0 off ("none", "hidden"), 1 solid kinds, 2 dotted, 3 dashed.
int32_t border_style(const char* v) {
    if (!strcasecmp(v, "none") || !strcasecmp(v, "hidden")) return 0;
    if (!strcasecmp(v, "dotted")) return 2;
    if (!strcasecmp(v, "dashed")) return 3;
    static const char* const kSolid[] = {"solid", "double", "groove", "ridge", "inset", "outset"};
    for (const char* k : kSolid)
        if (!strcasecmp(v, k)) return 1;
    return -1;
}

// A border width: keywords thin 1, medium 2, thick 3, else a length; def when absent.
int16_t border_width(const LayoutState* s, int32_t desc, int32_t p, int16_t def, int16_t ref) {
    char v[32];
    if (!prop(s, desc, p, v, sizeof v)) return def;
    if (!strcasecmp(v, "thin")) return 1;
    if (!strcasecmp(v, "medium")) return 2;
    if (!strcasecmp(v, "thick")) return 3;
    int32_t present;
    int16_t w = ReadLength(s, desc, p, def, ref, nullptr, &present);
    return w < 0 ? 0 : w;
}

struct Side {
    int32_t index;
    int32_t style, width, color;
};
// The order the sides are read in: bottom, top, left, right.
const Side kSides[4] = {
    {kSideB, kPropBorderBottomStyle, kPropBorderBottomWidth, kPropBorderBottomColor},
    {kSideT, kPropBorderTopStyle, kPropBorderTopWidth, kPropBorderTopColor},
    {kSideL, kPropBorderLeftStyle, kPropBorderLeftWidth, kPropBorderLeftColor},
    {kSideR, kPropBorderRightStyle, kPropBorderRightWidth, kPropBorderRightColor},
};

// Each side's style and width; `defaults` (or 0) give a missing width; 1 when a side has one.
bool side_borders(const LayoutState* s, int32_t desc, ElementBox* box, const int16_t* defaults,
                  int16_t ref) {
    bool any = false;
    for (const Side& side : kSides) {
        char v[32];
        if (!prop(s, desc, side.style, v, sizeof v)) continue;
        int32_t st = border_style(v);
        if (st < 0) continue;
        box->borderStyle[side.index] = uint32_t(st);
        if (st == 0) {
            box->borderWidth[side.index] = 0;
            continue;
        }
        int16_t def = defaults && defaults[side.index] ? defaults[side.index] : 2;
        box->borderWidth[side.index] = border_width(s, desc, side.width, def, ref);
        any = true;
    }
    return any;
}

uint32_t color_of(const LayoutState* s, int32_t desc, int32_t p, uint32_t def, bool* found) {
    char v[64];
    *found = prop(s, desc, p, v, sizeof v);
    return *found ? LayoutParseColor(v, def) : def;
}

void background_colour(const LayoutState* s, int32_t desc, ElementBox* box) {
    bool found;
    uint32_t bg = color_of(s, desc, kPropBackgroundColor, 0, &found);
    if (!found) bg = color_of(s, desc, kCssAttrFirst + 22 /* bgcolor */, 0, &found);
    if (found) {
        box->background = bg;
        box->colourFlags |= 1;
    }
}

// The background picture: background-image, else the "background" attribute (a URL). True
// when either names one.
bool background_image(const LayoutNode* node, LayoutState* s, int32_t desc, ElementBox* box) {
    LayoutNode element = *node;
    element.desc = desc;
    ImageSource source;
    int32_t found = 0;
    uint32_t image = LayoutCssImage(&element, s, kCssBackgroundImage, &source, 0, &found);
    if (!found) {
        ImageSourceFree(&source);
        image = LayoutCssImage(&element, s, kCssAttrBackground, &source, 0, &found);
    }
    if (image) {
        if (box->image) GlueMemRelease(word_ptr<NqMID>(box->image));
        box->image = image;
        box->contentType = source.contentType;
    }
    ImageSourceFree(&source);
    return found != 0;
}

} // namespace

ElementBox* DrawableBox(Drawable* d) {
    if (!d || (d->type != kKindBackground && d->type != kKindSpan)) return nullptr;
    return reinterpret_cast<ElementBox*>(reinterpret_cast<uintptr_t>(d) + sizeof(Drawable));
}

void LayoutBoxRelease(ElementBox* box) {
    if (!box) return;
    if (box->context) ICImageRelease(box->context);
    if (box->image) GlueMemRelease(word_ptr<NqMID>(box->image));
    box->context = box->image = 0;
}

void LayoutSetBoxHeight(DrawList* list, int32_t index, int16_t bottom) {
    Drawable* d = DrawListLockItem(list, index);
    if (ElementBox* box = DrawableBox(d)) {
        int32_t h = int32_t(bottom) - d->y;
        if (h < box->height) h = box->height;
        d->height = clamp(h < 0 ? 0 : h);
        box->drawnHeight = d->height;
    }
    DrawListUnlockItem(list, index);
}

void LayoutRaiseBoxExtent(DrawList* list, int32_t index, int16_t value) {
    Drawable* d = DrawListLockItem(list, index);
    if (ElementBox* box = DrawableBox(d)) {
        if (box->height < value) box->height = value;
        if (d->height < value) d->height = value;
    }
    DrawListUnlockItem(list, index);
}

uint32_t LayoutIconImage(const char* name, int32_t number, int32_t, int32_t) {
    // A number names the icon; else the name maps through the glue's icon names.
    int32_t icon = number ? TVIconCheckNumber(number) : name ? TVIconIdFromName(name) : 0;
    return icon ? ptr_word(TVIconLoad(icon)) : 0;
}

uint32_t LayoutListStyleImage(const LayoutNode* node, LayoutState* s, int32_t useDefault,
                              int32_t icon, uint8_t* contentType) {
    ImageSource source;
    int32_t found = 0;
    uint32_t picture = LayoutCssImage(node, s, kCssListStyleImage, &source, 0, &found);
    if (contentType) *contentType = source.contentType;
    ImageSourceFree(&source);
    if (picture) return picture;
    if (icon) return LayoutIconImage(nullptr, icon, 0, 0);
    return useDefault ? LayoutIconImage(nullptr, 24, 0, 0) : 0;
}

bool LayoutIsInlineKind(uint8_t k) {
    switch (k) {
    case kKindText: case kKindSpan: case kKindA: case kKindAnchor: case kKindImg: case kKindFont:
    case kKindBr: case kKindSub: case kKindSup: case kKindQ: case kKindStrike: case kKindBlink:
    case kKindLabel: case kKindArea: case kKindFrame:
        return true;
    default: return k >= 50 && k <= 63;
    }
}

void LayoutTableBorders(const LayoutNode* table, int16_t available, const LayoutState* s,
                        TableDefaults* d) {
    char v[64];
    if (prop(s, table->desc, kPropBorderCollapse, v, sizeof v) && !strcasecmp(v, "collapse"))
        d->flags |= 4;
    if (d->flags & 4) return;
    int32_t present = 0;
    int16_t w = 0;
    if (prop(s, table->desc, kPropBorder, v, sizeof v)) {
        w = !strcasecmp(v, "thin") ? 1 : !strcasecmp(v, "medium") ? 2 : !strcasecmp(v, "thick") ? 3
            : ReadLength(s, table->desc, kPropBorder, 0, available, nullptr, &present);
        if (w < 0) w = 0;
        d->flags |= 1;
    }
    for (int16_t& x : d->width) x = w;
    bool found;
    uint32_t c = color_of(s, table->desc, kPropBorderColor, 0, &found);
    if (found && c) {
        d->color = c;
        d->flags |= 2;
        return;
    }
    uint32_t light = color_of(s, table->desc, kCssBorderColorLight, 0, &found);
    if (found) d->light = light;
    uint32_t dark = color_of(s, table->desc, kCssBorderColorDark, 0, &found);
    if (found) d->dark = dark;
}

int32_t LayoutCssImageRef(const char* value, int32_t property, char* out, int32_t room) {
    out[0] = 0;
    const char* open = strchr(value, '(');
    const char* first = value;
    while (*first == ' ') first++;
    int32_t firstLength = int32_t((open ? open : value + strlen(value)) - first);
    while (firstLength > 0 && first[firstLength - 1] == ' ') firstLength--;
    if (firstLength <= 0 && !open) return 0;
    int32_t form = 0;
    if (open && firstLength == 3 && !strncasecmp(first, "url", 3)) form = 1;
    else if (open && firstLength == 8 && !strncasecmp(first, "localsrc", 8)) form = 2;
    bool argument = property == kCssBackgroundImage || property == kCssListStyleImage ||
                    property == kCssNavKeyImage;
    if (!form || !argument) {
        snprintf(out, size_t(room), "%s", value);
        return 1;
    }
    const char* p = open + 1;
    while (*p == ' ') p++;
    char quote = (*p == '"' || *p == '\'') ? *p++ : 0;
    const char* end = p;
    while (*end && (quote ? !(*end == quote && end[-1] != '\\') : *end != ')')) end++;
    const char* stop = end;
    while (!quote && stop > p && stop[-1] == ' ') stop--;
    snprintf(out, size_t(room), "%.*s", int(stop - p), p);
    return form;
}

namespace {
// The page's window asks for its pictures whatever the images setting says.
bool images_allowed(const LayoutState* s) {
    const auto* w = s->window ? static_cast<const LayoutWindow*>(NqMidGetPtr(word_ptr<NqMID>(s->window)))
                              : nullptr;
    return w && (w->pictureFlags & kWindowAlwaysLoadPictures);
}
} // namespace

uint32_t LayoutCssImage(const LayoutNode* node, LayoutState* s, int32_t property,
                        ImageSource* source, int32_t force, int32_t* found) {
    memset(source, 0, sizeof *source);
    if (found) *found = 0;
    char v[1024];
    char arg[1024];
    if (!prop(s, node->desc, property, v, sizeof v)) return 0;
    int32_t form = LayoutCssImageRef(v, property, arg, sizeof arg);
    if (!form) return 0;
    if (found) *found = 1;
    if (form == 2) {
        if (uint32_t icon = LayoutIconImage(arg, 0, 0, 0)) return icon;
        if (property == kCssBackgroundImage) return 0;
    }
    if (!arg[0] || (!force && !images_allowed(s) && LayoutSettingOn("browser:disable.images")))
        return 0;
    NqMID* url = GlueMemNewFromBytes(arg, int32_t(strlen(arg)) + 1);
    if (!url) return 0;
    int32_t status = 4;
    uint32_t data = BrowserLoadImage(ptr_word(url), 0, (s->flagsB & kFlagsBOptionB) ? 1 : 0, 0,
                                     source, 0, &status, nullptr, 0);
    if (data) GlueMemRetain(word_ptr<NqMID>(data));
    return data;
}

int32_t LayoutComputeBox(const LayoutNode* node, LayoutState* s, ElementBox* box,
                         int16_t* margins, int16_t* paddings, int32_t block, int32_t metricsOnly,
                         int32_t loadImages, int16_t available, TableDefaults* table) {
    memset(box, 0, sizeof *box);
    for (int32_t i = 0; i < 4; i++) margins[i] = paddings[i] = 0;
    const uint8_t k = node->kind;
    const int32_t d = node->desc;
    if (k == kKindCaption || k == kKindTr) return 0;
    char v[256];
    bool found;
    bool cell = k == kKindTd || k == kKindTh;
    if (!metricsOnly) {
        if (k == kKindChannel) return 1; // an empty box
        if (k == kKindWmlItem) {
            s->textAttr.font = (s->textAttr.font & ~(kAttrSizeMask | kAttrBold)) | 8;
            box->background = 0xFFFFFF;
            box->colourFlags |= 1;
            for (int32_t i = 0; i < 4; i++) paddings[i] = 2;
            return 1;
        }
        background_colour(s, d, box);
        bool imageFound = false;
        if (loadImages) imageFound = background_image(node, s, d, box);
        if (cell && table) {
            for (int32_t i = 0; i < 4; i++) paddings[i] = table->cellPadding;
            if ((table->flags & 1) && table->width[0])
                for (int16_t& w : box->borderWidth) w = 1;
            for (uint32_t& c : box->borderColor) c = table->color;
            // A cell without its own background takes its row's.
            if (table->row && !(box->colourFlags & 1)) background_colour(s, table->row, box);
            if (table->row && loadImages && !imageFound) {
                LayoutNode row = *node;
                row.desc = table->row;
                row.kind = kKindTr;
                background_image(&row, s, table->row, box);
            }
        }
    }
    if (k == kKindTable && !metricsOnly && table) {
        uint32_t c = (table->flags & 2) ? table->color : kBorderColorNotGiven;
        for (uint32_t& x : box->borderColor) x = c;
        if (c == kBorderColorNotGiven) {
            box->borderColor[kSideT] = box->borderColor[kSideL] = table->light;
            box->borderColor[kSideB] = box->borderColor[kSideR] = table->dark;
        }
    }
    const bool inlineKind = LayoutIsInlineKind(k);
    if (!block && !metricsOnly) {
        if (box->image) {
            // The decoded instance of the picture; a picture that does not decode is dropped.
            box->context = ICImageCreate(box->image, -1, -1, ContentTypeToString(box->contentType));
            if (!box->context) {
                GlueMemRelease(word_ptr<NqMID>(box->image));
                box->image = 0;
            }
        }
        bool repeat = prop(s, d, kCssBackgroundRepeat, v, sizeof v);
        if (!repeat && cell && table && table->row)
            repeat = prop(s, table->row, kCssBackgroundRepeat, v, sizeof v);
        if (repeat)
            box->repeat = !strcasecmp(v, "repeat-x") ? 1 : !strcasecmp(v, "repeat-y") ? 2
                          : !strcasecmp(v, "no-repeat") ? 4 : !strcasecmp(v, "stretch") ? 3 : 0;
        if ((k == kKindRoot || k == kKindBody) && prop(s, d, kCssBackgroundAttachment, v, sizeof v) &&
            !strcasecmp(v, "fixed"))
            box->flags |= uint8_t(kBoxFixed | (k == kKindBody ? kBoxOnBody : kBoxOnRoot));
        if (!inlineKind && k != kKindTable && !cell) {
            uint32_t def = s->textAttr.color;
            uint32_t c = color_of(s, d, kPropColor, def, &found);
            for (uint32_t& x : box->borderColor) x = c;
            static const uint8_t kBits[4] = {2, 16, 4, 8}; // top, bottom, left, right
            for (const Side& side : kSides) {
                uint32_t sc = color_of(s, d, side.color, c, &found);
                if (found) {
                    box->borderColor[side.index] = sc;
                    box->colourFlags |= kBits[side.index];
                }
            }
            if (prop(s, d, kCssBackgroundPosition, v, sizeof v)) {
                int16_t fontHeight = 12;
                DrawAttCapMetrics(&s->textAttr, nullptr, &fontHeight, nullptr);
                const DrawAttContext context{nullptr, fontHeight};
                uint32_t flags = 0;
                box->position = DrawAttBackgroundPosition(v, &context, &flags);
                box->flags |= uint8_t(flags & 0x60);
            }
        }
    }
    int32_t present;
    if (inlineKind) {
        // Inline elements keep their background only.
    } else if (k == kKindTable) {
        TableDefaults none{};
        TableDefaults* t = table ? table : &none;
        if (t->flags & 4) {
            for (int16_t& w : t->width) w = 0;
        } else {
            bool any = side_borders(s, d, box, t->width, available);
            if (!any)
                for (int32_t i = 0; i < 4; i++) box->borderWidth[i] = t->width[i];
            for (int32_t i = 0; i < 4; i++) {
                if (box->borderStyle[i] == 0 && any && box->borderWidth[i] == 0) continue;
                t->width[i] = box->borderWidth[i];
            }
        }
    } else {
        static const int32_t kPad[4] = {kPropPaddingTop, kPropPaddingBottom, kPropPaddingLeft, kPropPaddingRight};
        static const int32_t kMargin[4] = {kPropMarginTop, kPropMarginBottom, kPropMarginLeft, kPropMarginRight};
        for (int32_t i = 0; i < 4; i++) {
            int16_t p = ReadLength(s, d, kPad[i], paddings[i], available, nullptr, &present);
            if (present) paddings[i] = p < 0 ? 0 : p;
            margins[i] = ReadLength(s, d, kMargin[i], 0, available, nullptr, &present);
        }
        if (!cell) {
            int16_t h = ReadLength(s, d, kPropHeight, 0, available, nullptr, &present);
            box->height = h < 0 ? 0 : h;
            int16_t w = ReadLength(s, d, kPropWidth, 0, available, nullptr, &present);
            if (w > 0 && w < available) {
                int16_t rest = int16_t(available - w);
                if (s->textAlign == 1) {
                    margins[kSideR] = clamp(margins[kSideR] + rest / 2);
                    margins[kSideL] = clamp(margins[kSideL] + rest - rest / 2);
                } else if (s->textAlign == 2) {
                    margins[kSideL] = clamp(margins[kSideL] + rest);
                } else {
                    margins[kSideR] = clamp(margins[kSideR] + rest);
                }
            }
            side_borders(s, d, box, nullptr, available);
        }
    }
    // Narrow lines: paddings go first, then margins, then the side borders.
    int32_t borders = box->borderWidth[kSideL] + box->borderWidth[kSideR];
    int32_t marg = margins[kSideL] + margins[kSideR];
    int32_t pads = paddings[kSideL] + paddings[kSideR];
    if (available < borders + marg + pads) {
        paddings[kSideL] = paddings[kSideR] = 0;
        if (available < borders + marg) {
            margins[kSideL] = margins[kSideR] = 0;
            if (available < borders) box->borderWidth[kSideL] = box->borderWidth[kSideR] = 0;
        }
    }
    if (box->colourFlags & 1) s->textAttr.background = box->background;
    bool border = false;
    for (int16_t w : box->borderWidth) border = border || w != 0;
    return (box->colourFlags & 1) || box->image || border || box->height ? 1 : 0;
}
