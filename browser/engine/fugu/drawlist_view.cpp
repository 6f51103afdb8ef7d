// What the interface manager asks of a draw list on its timers and popups: the blink tick, one
// animation step of a drawable's image, the placing of a nested list's view on the screen by
// its position code, its height fitted to whole lines, the height of the icon row over a
// nested list and the width of the soft-key choice box.
#include "browser/engine/fugu/drawlist_view.h"

#include <cstring>

#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/drawlist_animate.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int16_t kFrameGap = 0;

int16_t non_negative(int32_t v) {
    return int16_t(v < 0 ? 0 : v);
}

// The size of built-in icon `number` as its picture decodes (0 x 0 when it does not).
void icon_size(int32_t number, int16_t* width, int16_t* height) {
    *width = *height = 0;
    if (uint32_t icon = LayoutIconImage(nullptr, number, 0, 0)) {
        ICImageGetSize(0, icon, width, height, "image/bmp");
        GlueMemRelease(word_ptr<NqMID>(icon));
    }
}

} // namespace

void DrawListBlink(DrawList* list) {
    if (!list) return;
    list->blinkPhase ^= kBlinkPhaseOn;
    list->blinkPhase |= kBlinkPass;
    DrawListPaint(list, -1, -1, nullptr, 1);
    list->blinkPhase &= uint8_t(~kBlinkPass);
}

void DrawListAnimateImage(DrawList* list, int32_t index) {
    if (!list || !(list->flags & kDrawListAnimating)) return;
    Drawable* d = DrawListLockItem(list, index);
    if (!d) return;
    uint32_t instance = DrawableImageContext(d);
    DrawListUnlockItem(list, index);
    if (instance) ICImageResume(instance); // the image's handler schedules its next frame
}

void DrawListInitView(DrawList* list, int16_t positionCode) {
    if (!list) return;
    int16_t screenW = 0, screenH = 0;
    TVDrawGetViewSize(&screenW, &screenH);
    const int32_t W = screenW, H = screenH, w = list->width, h = list->height;
    const int32_t f = DrawListFrameThickness(list->frameStyle) + kFrameGap;
    int32_t x = f, y = f;
    switch (positionCode) {
    case 2:
        x = W - w - f;
        break;
    case 3:
        y = H - h;
        break;
    case 4:
        x = W - w - f;
        y = H - h - f;
        break;
    case 5:
        y = f + LayoutIconRowHeight();
        break;
    case 6:
        x = (W - w) / 2;
        y = (H - h) / 2;
        break;
    case 8:
        x = (W - w) / 2;
        y = H - h - f;
        break;
    default:
        break; // 0, 1, 7 and 9 and above: at the frame's inner corner
    }
    list->viewX = non_negative(x);
    list->viewY = non_negative(y);
}

void DrawListFitLines(DrawList* list, int32_t lines) {
    if (!list || list->frameStyle == 0) return;
    constexpr int32_t kLineGap = 2;
    int32_t line = 0;
    if (list->frameStyle == 7) {
        for (int32_t i = 0; i < list->count; i++) {
            const Drawable* d = DrawListLockItem(list, i);
            if (d && d->type == kKindHighlight && d->height > line) line = d->height;
            DrawListUnlockItem(list, i);
        }
    } else {
        TextAttr attr;
        DrawAttrInit(kKindText, uint8_t(list->mode), &attr);
        line = DrawAttrLineHeight(&attr, 0);
    }
    int32_t pitch = line + kLineGap, view = list->height, content = list->pageHeight;
    if (lines > 0 && lines * pitch < view) {
        view = lines * pitch - kLineGap;
        content -= kLineGap;
    } else if (view >= content) {
        view = content;
    } else {
        view -= view % pitch + kLineGap;
    }
    list->height = non_negative(view);
    list->pageHeight = non_negative(content);
}

int16_t SoftKeyBoxWidth(int32_t style) {
    int32_t w;
    if (style == 6) {
        int16_t iw = 0, ih = 0;
        icon_size(527, &iw, &ih);
        w = iw + 6;
    } else {
        TextAttr attr;
        DrawAttrInit(kKindText, 4, &attr);
        int16_t label = 0;
        const char* text = TVGetResource(6677);
        TVDrawMeasureText(text, int32_t(strlen(text)), &attr, &label, nullptr, nullptr);
        w = 2 * DrawAttrLineHeight(&attr, 0);
        if (label > w) w = label;
    }
    w = (w + 1) & ~1;                      // an even width
    return int16_t(4 * w + 2 * 2 + 2 * 0); // four columns, the frame, no margin
}

int16_t LayoutIconRowHeight() {
    int16_t w = 0, h = 0;
    icon_size(500, &w, &h);
    return int16_t(h + 2 * 3); // the icon and its margins above and below
}

namespace {

constexpr int32_t kTextCancel = 21003, kTextDismiss = 21011, kTextEdit = 21013, kTextDone = 21014,
                  kTextPick = 21015, kTextUnpick = 21016, kTextSelect = 21017;
// The select key's label in each state of the selection and find (1 choosing the start, 2
// extending, 3 a match found, 4 back at the first match).
constexpr int32_t kClipTexts[4] = {21019, 21020, 21021, 21023};

NqMID* resource_text(int32_t number) {
    const char* t = TVGetResource(number);
    return t ? GlueMemNewFromBytes(t, int32_t(strlen(t)) + 1) : nullptr;
}

NqMID* text_copy(const char* t) {
    return GlueMemNewFromBytes(t, int32_t(strlen(t)) + 1);
}

// What the labels read of the focused drawable, copied while it is locked.
struct Focus {
    uint32_t type = 0, flags = 0, element = 0, ownText = 0, nested = 0, link = 0, record = 0;
    uint8_t on = 0, presentation = 0, open = 0;
    bool editing = false, onTitle = false;
};

// The list's drawable at `index` when it can take the focus.
bool focusable_at(DrawList* list, int32_t index, Focus* f) {
    if (!list || index < 0 || index >= list->count) return false;
    Drawable* d = DrawListLockItem(list, index);
    bool ok = d && (d->flags & kDrawFocusable);
    if (ok) {
        f->type = d->type;
        f->flags = d->flags;
        f->element = d->element;
        f->ownText = d->text;
        f->nested = d->type == kKindSelect ? d->nested : 0;
        f->link = d->linkElement;
        f->record = ObjectGetPluginInfo(d);
        f->on = d->on;
        f->presentation = d->presentation;
        f->open = d->listOpen;
        f->editing = (d->fieldFlags & kFieldEditing) != 0;
        f->onTitle = (list->flags & kDrawListTitleWanted) && index == 0;
    }
    DrawListUnlockItem(list, index);
    return ok;
}

// The option a select's open list shows as chosen: its focus, else its current option (the one
// the list opened on).
int32_t option_in_focus(const Drawable* select) {
    DrawList* options = select->nested ? word_ptr<DrawList>(select->nested) : nullptr;
    if (!options) return -1;
    return options->focus >= 0 ? options->focus : options->current;
}

// The element's "title" as a new string, null without one.
NqMID* element_title(WBXMLDoc* doc, uint32_t element) {
    char title[64];
    if (!doc || !element ||
        WBXMLGetAttributeByName(doc, WBXMLDesc(element), "title", title, sizeof title) <= 0 ||
        !title[0])
        return nullptr;
    return text_copy(title);
}

// An object whose content its instance draws as markup, or a running plug-in that shows no
// picture, offers an empty label (the instance takes the select key itself).
bool object_takes_keys(const Focus& f) {
    return f.record && (ObjectShowsMarkup(f.record) || ObjectShowsInstance(f.record));
}

} // namespace

namespace {

NqMID* label_at(DrawList* list, int32_t index, int32_t which, WBXMLDoc* doc);
int32_t icon_at(DrawList* list, int32_t index, WBXMLDoc* doc);

// An open select's label: its chosen option's.
NqMID* select_label(Drawable* select, int32_t which, WBXMLDoc* doc) {
    if (!select->listOpen) return which == 0 ? resource_text(kTextEdit) : nullptr;
    DrawList* options = select->nested ? word_ptr<DrawList>(select->nested) : nullptr;
    const int32_t option = option_in_focus(select);
    if (options && option >= 0 && option < options->count) {
        // The options of a select's list are its items (they take the focus as its current
        // option, without the focusable flag).
        Drawable* o = DrawListLockItem(options, option);
        const bool item = o && o->type == kKindItem;
        DrawListUnlockItem(options, option);
        if (item) return which == 0 ? resource_text(kTextPick) : nullptr;
        return label_at(options, option, which, doc);
    }
    return which != 0 ? text_copy("") : resource_text(kTextDismiss);
}

int32_t select_icon(Drawable* select, WBXMLDoc* doc) {
    if (!select->listOpen) return kSoftKeyIconSelect;
    DrawList* options = select->nested ? word_ptr<DrawList>(select->nested) : nullptr;
    const int32_t option = option_in_focus(select);
    if (!options || option < 0 || option >= options->count) return 0;
    Drawable* o = DrawListLockItem(options, option);
    const int32_t presentation = o && o->type == kKindItem ? o->presentation : -1;
    DrawListUnlockItem(options, option);
    if (presentation >= 0) return presentation == 9 ? kSoftKeyIconPick : kSoftKeyIconChoose;
    return icon_at(options, option, doc);
}

// The label of the drawable at `index` of the list, as the focus (rules of DrawListFocusLabel).
NqMID* label_at(DrawList* list, int32_t index, int32_t which, WBXMLDoc* doc) {
    if (!list || which < 0) return nullptr;
    Focus f;
    const bool has = focusable_at(list, index, &f);
    // A popup's list: "Dismiss" while nothing has the focus; its second key shows nothing.
    if (list->params && which == 0 && !has) return resource_text(kTextDismiss);
    if (list->params && which == 1) return text_copy("");
    // While text is being selected or found, the select key takes the next step and the second
    // key cancels.
    if (list->clip.state >= 1 && list->clip.state <= 4)
        return resource_text(which == 0 ? kClipTexts[list->clip.state - 1] : kTextCancel);
    // The focus's own label is the select key's alone: at the second key it would repeat it on
    // a key that runs the card's second soft key or opens their menu, never the focus.
    if (!has || which != 0) return nullptr;
    if (f.type == kKindImg) return text_copy("");
    if (f.type == kKindSelect && (f.open || f.presentation != 11)) {
        Drawable* d = DrawListLockItem(list, index);
        NqMID* label = d ? select_label(d, which, doc) : nullptr;
        DrawListUnlockItem(list, index);
        return label;
    }
    if (f.type != kKindInput && f.type != kKindObject)
        if (NqMID* title = element_title(doc, f.element)) return title;
    if (f.onTitle) return resource_text(kTextSelect);
    switch (f.type) {
    case kKindInput:
        return resource_text(f.editing ? kTextDone : kTextEdit);
    case kKindCheckbox:
        return resource_text(f.on ? kTextUnpick : kTextPick);
    case kKindRadio:
    case kKindItem:
        return resource_text(kTextPick);
    case kKindHighlight:
        if (!(f.flags & kDrawLink)) return nullptr;
        break;
    case kKindMarquee:
        return nullptr;
    case kKindObject:
        if (object_takes_keys(f)) return text_copy("");
        break;
    default:
        break;
    }
    if (list->mode == 4 && f.ownText) {
        NqMID* m = word_ptr<NqMID>(f.ownText);
        int32_t n = GlueGetMIDSize(m);
        const char* p = n > 0 ? static_cast<const char*>(GlueMemLockStable(m)) : nullptr;
        NqMID* copy = p && memchr(p, 0, size_t(n)) ? text_copy(p) : nullptr;
        if (p) GlueMemUnlock(m);
        if (copy) return copy;
    }
    return resource_text(kTextSelect);
}

// The icon of the drawable at `index` of the list, as the focus (rules of DrawListSoftKeyLabel).
int32_t icon_at(DrawList* list, int32_t index, WBXMLDoc* doc) {
    Focus f;
    if (!focusable_at(list, index, &f)) return 0;
    const bool edited = (f.type == kKindInput && f.editing) || (f.type == kKindSelect && f.open);
    if (!edited && f.type != kKindInput && f.type != kKindObject)
        if (NqMID* title = element_title(doc, f.element)) {
            GlueMemRelease(title); // the title is shown instead
            return 0;
        }
    if (f.onTitle) return kSoftKeyIconSelect;
    switch (f.type) {
    case kKindInput:
        return f.editing ? kSoftKeyIconSelect : kSoftKeyIconEdit;
    case kKindCheckbox:
        return kSoftKeyIconPick;
    case kKindSelect: {
        Drawable* d = DrawListLockItem(list, index);
        int32_t code = d ? select_icon(d, doc) : 0;
        DrawListUnlockItem(list, index);
        return code;
    }
    case kKindItem:
        return f.presentation == 9 ? kSoftKeyIconPick : kSoftKeyIconChoose;
    case kKindRadio:
        return kSoftKeyIconChoose;
    case kKindMarquee:
        return 0;
    case kKindImg:
        return f.link || (f.flags & kDrawLink) ? kSoftKeyIconSelect : 0;
    case kKindObject:
        if (f.record && ObjectTypeFlagged(f.record)) return kSoftKeyIconSelect;
        if (f.record && (ObjectShowsMarkup(f.record) ||
                         (ObjectIsPluginType(f.record) && !f.link && !(f.flags & kDrawLink))))
            return 0;
        return kSoftKeyIconSelect;
    default:
        return kSoftKeyIconSelect;
    }
}

} // namespace

NqMID* ListSelectLabel(Drawable* select, int32_t which, WBXMLDoc* doc) {
    return select && select->type == kKindSelect ? select_label(select, which, doc) : nullptr;
}

NqMID* DrawListFocusLabel(DrawList* list, int32_t which, WBXMLDoc* doc) {
    return list ? label_at(list, list->focus, which, doc) : nullptr;
}

int32_t ListSelectSoftKeyLabel(Drawable* select, WBXMLDoc* doc) {
    return select && select->type == kKindSelect ? select_icon(select, doc) : 0;
}

int32_t DrawListSoftKeyLabel(DrawList* list, int32_t key, WBXMLDoc* doc, int32_t enabled) {
    return enabled && key == 0 && list ? icon_at(list, list->focus, doc) : 0;
}
