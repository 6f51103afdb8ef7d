// The drawables of leaf content: text, list markers, form controls and the placeholders of the
// kinds whose own layout comes later (pictures and objects take a placeholder box).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/drawable_texts.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

uint32_t text_handle(const char* text) {
    NqMID* m = GlueMemNewFromBytes(text, int32_t(strlen(text)) + 1);
    return m ? ptr_word(m) : 0;
}

int32_t int_property(const LayoutState* state, int32_t desc, int32_t property, int32_t def) {
    char v[32];
    if (!LayoutProperty(state, desc, property, v, sizeof v)) return def;
    char* end;
    long n = strtol(v, &end, 10);
    if (end == v) return def;
    if (n > 32767) n = 32767;
    if (n < -32768) n = -32768;
    return int32_t(n);
}

// Measuring: the width of the text on one line, blanks collapsed, none at the line's start
// (blank: the line is empty so far).
int16_t measured_width(const char* s, int32_t n, bool blank, const TextAttr* attr) {
    char buf[512];
    int32_t len = 0, total = 0;
    for (int32_t i = 0; i <= n; i++) {
        bool flush = i == n || len == int32_t(sizeof buf) - 1;
        if (!flush) {
            char c = s[i];
            bool sp = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            if (sp && blank) continue;
            blank = sp;
            buf[len++] = sp ? ' ' : c;
            continue;
        }
        int16_t w;
        TVDrawMeasureText(buf, len, attr, &w, nullptr, nullptr);
        total += w;
        len = 0;
        if (i < n) i--; // the character that did not fit goes into the next piece
    }
    return int16_t(total > 32767 ? 32767 : total);
}

// A box on the current line: wrapped when it does not fit, then placed.
void place_box(Drawable* d, LayoutState* state, int16_t w, int16_t h, bool onList) {
    if (!onList) {
        d->width = w;
        d->height = h;
        return;
    }
    LayoutWrapIfNeeded(d, state, w, int16_t(state->rightEdge));
    LayoutPlaceOnLine(d, state, w, h);
}

// A replaced box's size: on the list through the layout state, or measured (the box's size
// without moving the pen) through a copy of it.
void size_box(Drawable* d, LayoutState* state, LayoutNode* node, bool onList) {
    if (onList) {
        SizeObject(d, 0, state, node, nullptr, 0);
        return;
    }
    LayoutState copy = *state;
    copy.flagsA |= kFlagsAMeasuring;
    copy.drawList = 0;
    SizeObject(d, 0, &copy, node, nullptr, 0);
}

void input_control(Drawable* d, LayoutState* state, const LayoutNode* node, bool onList) {
    int32_t desc = node->desc;
    DrawAttrInit(kKindInput, 7, &d->attr);
    d->flags |= kDrawFocusable;
    char v[256];
    if (LayoutProperty(state, desc, kPropName, v, sizeof v)) d->name = text_handle(v);
    if (LayoutPropertyIs(state, desc, kPropReadonly, "readonly")) d->flags |= kDrawReadOnly;
    if (LayoutPropertyIs(state, desc, kPropType, "password")) d->flags |= kDrawPassword;
    d->maxLength = uint16_t(int_property(state, desc, kPropMaxlength, 0));
    d->size = uint16_t(int_property(state, desc, kPropSize, 0));
    d->rows = uint16_t(int_property(state, desc, kPropRows, 0));
    d->cols = uint16_t(int_property(state, desc, kPropCols, 0));
    if (LayoutProperty(state, desc, kPropInputFormat, v, sizeof v) ||
        LayoutProperty(state, desc, kPropFormat, v, sizeof v))
        d->format = text_handle(v);
    if (LayoutProperty(state, desc, kPropInputRequired, v, sizeof v))
        d->required = !strcasecmp(v, "true") ? 1 : 0;
    else if (LayoutProperty(state, desc, kPropEmptyok, v, sizeof v))
        d->required = !strcmp(v, "false") ? 1 : 0;
    uint16_t modes = 0;
    if (LayoutProperty(state, desc, kPropInputMode, v, sizeof v) ||
        LayoutProperty(state, desc, kPropMode, v, sizeof v))
        modes = LayoutInputModeFlags(v, 0);
    modes = uint16_t(modes | LayoutInputModeFlags(nullptr, int_property(state, desc, kPropIstyle, 0)));
    if (LayoutPropertyIs(state, desc, kPropWwwInput, "true")) modes |= 0x2000;
    d->inputModes = modes;
    d->form = LayoutFormKey(state);
    if (LayoutPropertyIs(state, desc, kPropType, "file")) d->fieldFlags |= kFieldFile;
    LayoutInitControl(d, state); // the variable, else the page's value or text
    int16_t w, h;
    TVDrawCreateImage(&d->attr, d->cols ? d->cols : d->size, d->rows, &w, &h);
    int32_t present;
    int16_t cw = ReadLength(state, desc, kPropWidth, w, int16_t(state->rightEdge), nullptr, &present);
    if (present) w = cw;
    int16_t ch = ReadLength(state, desc, kPropHeight, h, 0, nullptr, &present);
    if (present) h = ch;
    int32_t room = int32_t(state->rightEdge) - state->leftEdge;
    if (w > room && room > 0) w = int16_t(room);
    place_box(d, state, w, h, onList);
}

// The item's marker: ordered lists number it, other lists take a bullet, options none.
void item_data(Drawable* d, LayoutState* state, const LayoutNode* node, bool onList) {
    char marker[24];
    uint8_t style = uint8_t(state->itemStyle);
    if (style == kItemOption || style == kItemNone || !style) marker[0] = 0;
    else LayoutItemMarker(state->itemCounter, style, marker, sizeof marker);
    d->text = text_handle(marker);
    d->attr = state->textAttr;
    if (onList) d->parentIndex = LayoutParentIndex();
    // A marker picture (the item's list-style-image, else its list's) replaces the text.
    MarkerPart* part = GetMarkerData(d);
    if (part && style != kItemOption && style != kItemNone && style) {
        part->picture = LayoutListStyleImage(node, state, 0, 0, &part->contentType);
        int32_t n = MemListGetCount(&state->ancestors);
        if (!part->picture && n > 0) {
            LayoutNode list{LayoutSnapshotElement(ptr_word(MemListGetItem(&state->ancestors, n - 1))),
                            kKindUl, 0, 0};
            if (list.desc >= 0) part->picture = LayoutListStyleImage(&list, state, 0, 0, &part->contentType);
        }
    }
    d->on = (LayoutProperty(state, node->desc, kPropSelected, marker + 20, 4) ||
             LayoutProperty(state, node->desc, kPropChecked, marker + 20, 4))
                ? 1 : 0;
    const char* text = static_cast<const char*>(NqMidGetPtr(mid(d->text)));
    int16_t w = 0;
    int16_t h = DrawAttrLineHeight(&d->attr, 0);
    if (style == kItemOption && state->itemAreaWidth >= kOptionControlSize + kOptionControlGap) {
        // An option in the card: its check box.
        w = kOptionControlSize;
        if (kOptionControlSize > h) h = kOptionControlSize;
    } else if (part && part->picture) {
        int16_t pw = 0, ph = 0;
        ICImageGetSize(0, part->picture, &pw, &ph, ContentTypeToString(part->contentType));
        w = pw;
        if (ph > h) h = ph;
        // Decoded for painting once it stands on the list.
        if (onList && !(state->flagsA & kFlagsAMeasuring))
            part->context = ICImageCreate(part->picture, -1, -1, ContentTypeToString(part->contentType));
    } else {
        TVDrawMeasureText(text, int32_t(strlen(text)), &d->attr, &w, nullptr, nullptr);
    }
    d->width = w;
    d->height = h;
    if (onList) {
        d->x = int16_t(state->leftEdge);
        d->y = state->curY;
        if (h > state->lineInfo[0]) state->lineInfo[0] = h;
    }
}

} // namespace

int32_t LayoutItemMarker(int32_t number, uint8_t style, char* out, int32_t room) {
    if (!out || room < 2) return 0;
    if (number <= 0) {
        out[0] = ' ';
        out[1] = 0;
        return 1;
    }
    char digits[16];
    int32_t n = 0;
    switch (style) {
    case kItemDisc: case kItemCircle: case kItemSquare:
        return snprintf(out, size_t(room), "%s", style == kItemDisc ? "\xE2\x80\xA2" : style == kItemCircle ? "o" : "\xE2\x96\xAA") > 0 ? int32_t(strlen(out)) : 0;
    case kItemLowerAlpha:
    case kItemUpperAlpha:
        n = FormatAlpha(digits, number, style == kItemUpperAlpha ? 'A' : 'a');
        break;
    case kItemLowerRoman:
    case kItemUpperRoman:
        if (number <= 3999) {
            n = FormatRoman(digits, number, style == kItemLowerRoman);
            break;
        }
        [[fallthrough]]; // past the numerals' range: decimal
    default:
        n = snprintf(digits, sizeof digits, "%d", number);
        break;
    }
    if (n > room - 2) n = room - 2;
    memcpy(out, digits, size_t(n));
    out[n] = '.';
    out[n + 1] = 0;
    return n + 1;
}

uint16_t LayoutInputModeFlags(const char* mode, int32_t istyle) {
    uint16_t flags = 0;
    if (mode) {
        static const struct {
            const char* name;
            uint16_t flag;
            bool anyCase;
        } kModes[] = {
            {"word", 0x0004, false},     {"s", 0x0004, false},        {"hiragana", 0x0008, false},
            {"h", 0x0008, false},        {"hankakukana", 0x0010, false}, {"hk", 0x0010, false},
            {"numeric", 0x0020, false},  {"n", 0x0020, true},         {"alphabet", 0x0040, false},
            {"a", 0x0040, false},        {"katakana", 0x0200, false}, {"k", 0x0200, false},
            {"pinyin", 0x0400, false},   {"Aa", 0x0400, false},       {"bopomofo", 0x0800, false},
            {"A", 0x0800, false},        {"strokes", 0x1000, false},  {"t", 0x1000, true},
        };
        for (const auto& m : kModes)
            if (m.anyCase ? !strcasecmp(mode, m.name) : !strcmp(mode, m.name)) {
                flags = m.flag;
                break;
            }
    }
    switch (istyle) {
    case 1: flags |= 0x0008; break;
    case 2: flags |= 0x0010; break;
    case 3: flags |= 0x0040; break;
    case 4: flags |= 0x0020; break;
    default: break;
    }
    return flags;
}

int16_t LayoutAddElement(LayoutState* state, LayoutNode* node, int16_t width, DrawList* drawList,
                         int32_t, int16_t* widthOut) {
    uint8_t kind = node->kind;
    if (kind == kKindNbsp) kind = kKindText;
    if (kind == kKindText && !drawList) {
        // Measuring a text (each cell of a table is measured before it is laid out): only its
        // width is wanted, so no drawable is made to hold it.
        uint32_t text = node->kind == kKindNbsp ? text_handle(kNoBreakSpace)
                                                : LayoutNodeText(node, LayoutDoc(state), 0);
        const char* s = text ? static_cast<const char*>(NqMidGetPtr(mid(text))) : "";
        int16_t w = measured_width(s, int32_t(strlen(s)), state->lineWidth == 0, &state->textAttr);
        if (text) GlueMemRelease(mid(text));
        if (widthOut) *widthOut = w;
        return w;
    }
    uint32_t h = DrawableNew(state, kind == kKindHr ? uint8_t(kKindText) : kind, 0);
    if (!h) {
        if (widthOut) *widthOut = 0;
        return 0;
    }
    auto* d = static_cast<Drawable*>(NqMidGetPtr(mid(h)));
    d->element = uint32_t(node->desc);
    if (state->direction == 1 || state->direction == 2) d->direction |= state->direction;
    if (state->spanDirection == 1) d->direction |= 4;
    if (state->spanDirection == 2) d->direction |= 8;
    bool onList = drawList != nullptr;
    WBXMLDoc* doc = LayoutDoc(state);
    char label[256];
    bool appended = false;
    switch (kind) {
    case kKindImg: {
        d->linkElement = state->linkElement;
        d->leftLimit = int16_t(state->leftEdge);
        d->rightLimit = int16_t(state->rightEdge);
        size_box(d, state, node, onList);
        // A picture in a link is a piece of the link's group on its line (floats are not).
        if (onList && d->placement != 3 && d->placement != 4 && d->y == state->curY)
            LineLinkPiece(state, d->x, d->x + d->width);
        break;
    }
    case kKindInput:
        input_control(d, state, node, onList);
        break;
    case kKindButton: case kKindReset: case kKindSubmit: case kKindButtonBox: {
        d->attr = state->textAttr;
        if (!LayoutProperty(state, node->desc, kPropValue, label, sizeof label)) label[0] = 0;
        const char* shown = DefaultButtonLabel(kind, label, 0);
        d->text = text_handle(shown ? shown : "");
        d->form = LayoutFormKey(state);
        d->flags |= kDrawFocusable;
        d->linkElement = state->linkElement;
        d->leftLimit = int16_t(state->leftEdge);
        d->rightLimit = int16_t(state->rightEdge);
        // The face: the label in the widget frame, or an image input's picture.
        size_box(d, state, node, onList);
        break;
    }
    case kKindCheckbox: case kKindRadio: {
        d->flags |= kDrawFocusable;
        if (LayoutProperty(state, node->desc, kPropName, label, sizeof label)) d->name = text_handle(label);
        if (LayoutProperty(state, node->desc, kPropValue, label, sizeof label)) d->value = text_handle(label);
        d->form = LayoutFormKey(state);
        LayoutInitControl(d, state); // checked by its group variable, else by the page
        place_box(d, state, 12, 12, onList);
        break;
    }
    case kKindItem:
        item_data(d, state, node, onList);
        break;
    case kKindSelect: {
        d->flags |= kDrawFocusable;
        d->attr = state->textAttr;
        int16_t hh = int16_t(DrawAttrLineHeight(&d->attr, 0) + 4);
        d->width = width;
        d->height = hh;
        d->form = LayoutFormKey(state);
        if (onList) {
            state->controlElement = uint32_t(node->desc);
            LayoutSetParentIndex(int16_t(drawList->count)); // the index the select will have
            LayoutSelectOptions(h, state, node);
        }
        break;
    }
    case kKindHiddenInput: case kKindHiddenSubmit: case kKindHiddenReset:
        d->form = LayoutFormKey(state);
        if (LayoutProperty(state, node->desc, kPropName, label, sizeof label)) d->name = text_handle(label);
        if (LayoutProperty(state, node->desc, kPropValue, label, sizeof label)) d->value = text_handle(label);
        d->x = int16_t(state->leftEdge + state->lineWidth);
        d->y = state->curY;
        break;
    case kKindBgsound: case kKindAccessKey: case kKindFragment:
        d->x = int16_t(state->leftEdge + state->lineWidth);
        d->y = state->curY;
        break;
    case kKindObject: {
        d->leftLimit = int16_t(state->leftEdge);
        d->rightLimit = int16_t(state->rightEdge);
        // Without a data URL the object is neither prepared nor placed.
        uint32_t url = ObjectGetSourceUrl(doc, LayoutBaseUrl(), node->desc);
        if (!url) {
            DrawableFree(h);
            if (widthOut) *widthOut = 0;
            return 0;
        }
        GlueMemRelease(mid(url));
        if (onList) {
            LayoutObjectElement(d, state, node, 0);
        } else {
            LayoutState copy = *state;
            copy.flagsA |= kFlagsAMeasuring;
            copy.drawList = 0;
            LayoutObjectElement(d, &copy, node, 0);
        }
        break;
    }
    case kKindProgress:
        if (onList) LayoutProgress(d, state, node);
        break;
    default: {
        if (kind == kKindHr) NqAssertFailed("0", "src/tovaro/src/fugu/drawable", 1365);
        d->attr = state->textAttr;
        d->linkElement = state->linkElement;
        if (state->linkElement) d->flags |= kDrawLink; // its highlight takes the focus
        uint32_t text =
            node->kind == kKindNbsp ? text_handle(kNoBreakSpace) : LayoutNodeText(node, doc, 0);
        d->text = text;
        // Still while the list and the run allocate (the run reads it after they did), and
        // kept when a refused append frees the drawable.
        struct Held {
            NqMID* m;
            ~Held() {
                if (!m) return;
                GlueMemUnlock(m);
                GlueMemRelease(m);
            }
        } held{text ? mid(text) : nullptr};
        if (held.m) GlueMemRetain(held.m);
        const char* locked = held.m ? static_cast<const char*>(GlueMemLock(held.m)) : nullptr;
        const char* s = locked ? locked : "";
        int32_t n = int32_t(strlen(s));
        if (onList) {
            // In the list before its lines are placed: the highlights of a link's lines
            // follow it.
            if (DrawListAppend(drawList, h) < 0) return 0;
            appended = true;
            TextRunLayout(d, state, s, n);
        } else {
            d->width = measured_width(s, n, state->lineWidth == 0, &d->attr);
        }
        break;
    }
    }
    if ((state->flagsB & kFlagsBDisabled) ||
        LayoutPropertyIs(state, node->desc, kPropDisabled, "disabled")) {
        d->flags = uint16_t((d->flags & ~kDrawFocusable) | kDrawDisabled);
    }
    int16_t w = d->width;
    if (widthOut) *widthOut = w;
    if (onList) {
        if (!appended) DrawListAppend(drawList, h);
    } else {
        DrawableFree(h);
    }
    return w;
}

void LayoutSelectOptions(uint32_t drawable, LayoutState* state, LayoutNode* node) {
    auto* d = static_cast<Drawable*>(NqMidGetPtr(mid(drawable)));
    int32_t rows = int_property(state, node->desc, kPropSize, 0);
    if (rows <= 0) rows = InputSize(0, LayoutPropertyIs(state, node->desc, kPropType, "spin") ? "spin" : "");
    int16_t width = d->width;
    int32_t room = int32_t(state->rightEdge) - state->leftEdge;
    if (width > room) width = int16_t(room > 0 ? room : 0);
    LayoutWrapIfNeeded(d, state, width, int16_t(state->rightEdge));
    DrawList* nested = DrawListNew(width, 0);
    if (!nested) return;
    nested->rows = int16_t(rows > 10 ? 10 : rows);
    d->nested = ptr_word(nested);
    d->selectMode = rows == 0 ? 5 : 7;
    // Its presentation: a popup when it shows no rows, else by its type, method and multiple.
    d->presentation = uint8_t(LayoutSelectPresentation(node, state, 0, rows == 0 ? 1 : 0, 0));
    LayoutRequest r{};
    r.mode = d->selectMode;
    r.width = width;
    r.originY = uint16_t(state->curY);
    r.variables = state->variables;
    r.fieldValues = state->fieldValues;
    r.window = state->window;
    if (state->style) GlueMemRetain(mid(state->style));
    r.styleSheet = state->style;
    r.optionA = (state->flagsB & kFlagsBOptionB) ? 0 : 1;
    r.optionB = (state->flagsB & kFlagsBBothZero) ? 0 : 1;
    r.nestedFlags = (state->flagsC & kFlagsCNoFieldValues) ? 1 : 0;
    r.continues = 1;
    r.listKind = 2;
    r.passValue = state->passValue;
    LayoutNode list = *node;
    list.kind = kKindOptionList;
    LayoutDocument(nested, &list, LayoutDoc(state), &r);
    int16_t height = rows == 0 ? DrawListMaxRowHeight(nested) : nested->pageHeight;
    // The options' initial selection; the current option is the first one that is on.
    LayoutInitSelect(d, state, 0); // a multiple select lays its options out in the card's list
    DrawListSetCurrent(nested, nested->current, 0);
    LayoutPlaceOnLine(d, state, width, int16_t(height + 4));
}
