// SizeObject: a replaced element (picture, object, button face) as one sized, placed box. It
// obtains the picture (a built-in icon or a fetch, honouring the "disable" settings), reads
// the CSS box, sizes the content (natural size, aspect scaling, fitting the layout area, the
// 2000-pixel ceiling), sizes a placeholder of status icon and label when there is no usable
// picture, and places the box inline, beside floats or as a float.
#include "browser/engine/fugu/key_group.h"
#include "browser/engine/fugu/sizeobj.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/marquee.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

// A part in the bytes that follow a drawable's header (DrawableNew allocates them by kind).
template <typename T> T* tail(Drawable* box, size_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(box) + sizeof(Drawable) + offset);
}

int16_t sat16(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// A size read from CSS: negative values saturate to 0.
int16_t size_of(int16_t v) {
    return v < 0 ? 0 : v;
}

bool is_picture_kind(uint32_t k) {
    return k == kKindImg || k == kKindObject;
}

const LayoutWindow* window_of(const LayoutState* state) {
    return state->window ? static_cast<const LayoutWindow*>(NqMidGetPtr(mid(state->window)))
                         : nullptr;
}

bool always_load(const LayoutState* state) {
    const LayoutWindow* w = window_of(state);
    return w && (w->pictureFlags & kWindowAlwaysLoadPictures);
}

bool force_reload(const LayoutState* state) {
    const LayoutWindow* w = window_of(state);
    return w && (w->pictureFlags & kWindowForceReload);
}

// The first img child of a button element (its face), or the element itself.
int32_t picture_element(const LayoutState* state, const LayoutNode* element) {
    if (element->kind != kKindButtonBox) return element->desc;
    WBXMLDoc* doc = LayoutDoc(state);
    if (!WBXMLDescHasContent(element->desc)) return 0;
    for (WBXMLDesc c = WBXMLFirstChild(doc, element->desc); WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c))
        if (WBXMLDescKind(c) == kWBXMLElement && !strcasecmp(LayoutTagName(doc, c), "img"))
            return c;
    return 0;
}

// The load state and plug-in slot in use: the object part's for objects. Callers hold a box
// with an image part.
[[gnu::noinline]] uint8_t& load_state(Drawable* box) {
    if (ObjectPart* op = GetObjectData(box)) return op->loadState;
    return tail<ImagePart>(box, 0)->loadState;
}

[[gnu::noinline]] uint32_t& plugin_slot(Drawable* box) {
    if (ObjectPart* op = GetObjectData(box)) return op->pluginInfo;
    return tail<ImagePart>(box, 0)->pluginInfo;
}

PluginInfo* plugin(uint32_t record) {
    return PluginInfoGet(record);
}

// The plug-in record of plug-in content: the box's, one kept in the saved card, or a new one.
void plugin_content(Drawable* box, LayoutState* state, uint32_t picture, uint32_t url,
                    const ImageSource* source, const char* mimeType) {
    uint32_t& slot = plugin_slot(box);
    if (!slot) {
        slot = ObjectFindPluginInfo(state->savedState, box->element, url);
        if (slot && GetObjectData(box)) GetObjectData(box)->prepared = 1;
    }
    if (!slot) {
        uint32_t record = ObjectNewPluginInfo(0);
        if (!record) {
            // Reported; the box goes on without a record (a placeholder).
            NqAssertFailed("pluginInfoMID", "src/tovaro/src/fugu/sizeobj", 1064);
            return;
        }
        PluginInfo* p = plugin(record);
        p->element = box->element;
        p->state = 3;
        const PluginOps* ops = PluginOpsForTypeText(mimeType);
        p->plugin = ops ? ptr_word(ops) : 0;
        if (mimeType && *mimeType) {
            NqMID* m = GlueMemNewFromBytes(mimeType, int32_t(strlen(mimeType)) + 1);
            p->typeMID = m ? ptr_word(m) : 0;
        }
        if (url) {
            GlueMemRetain(mid(url));
            p->srcMID = url;
        }
        slot = record;
        if (ObjectPart* op = GetObjectData(box)) op->prepared = 1;
    }
    PluginInfo* p = plugin(slot);
    const char* had = p->typeMID ? static_cast<const char*>(NqMidGetPtr(mid(p->typeMID))) : nullptr;
    if (!p->handle && mimeType && *mimeType && !(had && !strcmp(had, mimeType))) {
        // The type that came decides the table, not the one the page declared.
        NqMID* m = GlueMemNewFromBytes(mimeType, int32_t(strlen(mimeType)) + 1);
        p = plugin(slot);
        if (p->typeMID) GlueMemRelease(mid(p->typeMID));
        p->typeMID = m ? ptr_word(m) : 0;
        const PluginOps* ops = PluginOpsForTypeText(mimeType);
        p->plugin = ops ? ptr_word(ops) : 0;
        p->state = 3;
    }
    if (p->handle) {
        box->flags |= kDrawFocusable;
    } else if (p->state == 3) {
        if (ObjectStartInstance(slot, mid(picture))) {
            box->flags |= kDrawFocusable;
        } else {
            DrawableReleasePlugin(box); // released once; the slot holds nothing after
            return;
        }
    }
    if (source->url) PageAddResource(state->window, source->url, box->text, 0, 0);
}

// Step 2: the picture (a handle with one reference for the box, or 0); *mimeOut its type.
uint32_t obtain_picture(Drawable* box, uint32_t boxHandle, LayoutState* state,
                        const LayoutNode* element, uint8_t* readyOut, char* mimeOut,
                        int32_t mimeRoom, uint32_t* urlOut) {
    if (boxHandle) GlueMemUnlock(mid(boxHandle)); // the box may move around the fetch
    ImageSource source;
    memset(&source, 0, sizeof source);
    uint32_t picture = 0;
    uint32_t url = 0;
    int32_t from = picture_element(state, element);
    char name[256];
    bool builtIn = false;
    if (from && LayoutProperty(state, from, kPropLocalSrc, name, sizeof name)) {
        source.icon = LayoutIconImage(name, 0, 1, 0);
        if (source.icon) picture = source.icon, builtIn = true;
    }
    if (!picture && from && LayoutProperty(state, from, kPropData, name, sizeof name) &&
        !strncmp(name, "pict:", 5)) {
        source.icon = LayoutIconImage(name, 0, 1, 0);
        if (source.icon) picture = source.icon, builtIn = true;
    }
    if (boxHandle) box = static_cast<Drawable*>(GlueMemLock(mid(boxHandle)));
    if (builtIn && readyOut) *readyOut = 1;
    if (!builtIn && from &&
        !(state->window && !always_load(state) && LayoutSettingOn("browser:disable.images"))) {
        WBXMLDoc* doc = LayoutDoc(state);
        url = box->type == kKindObject ? ObjectGetSourceUrl(doc, LayoutBaseUrl(), from)
                                       : ptr_word(BrowserGetSourceUrl(doc, LayoutBaseUrl(), from));
        if (url) GlueMemRetain(mid(url)); // held to the end of the call
        bool loadPictures = (state->flagsB & kFlagsBOptionB) != 0;
        int32_t status = 4;
        if (boxHandle) GlueMemUnlock(mid(boxHandle));
        picture = BrowserLoadImage(url, 0, loadPictures, loadPictures && force_reload(state),
                                   &source, state->window, &status, LayoutTagName(doc, from), 0);
        if (boxHandle) box = static_cast<Drawable*>(GlueMemLock(mid(boxHandle)));
        uint8_t ls;
        switch (status) {
        case 9: ls = 5; break;
        case 10: ls = 6; break;
        case 11: ls = 7; break;
        case 12: ls = 8; break;
        case 0: case 1: case 2: ls = 1; break;
        default: ls = 3; break;
        }
        load_state(box) = ls;
        if (ls >= 5) picture = 0;
        uint32_t flags = ContentTypeGetFlags(source.contentType);
        if (picture && box->type == kKindImg && !(flags & 0x4)) {
            load_state(box) = 3;
            picture = 0;
        }
        if (picture) {
            bool disabled = ((flags & 0x4) && LayoutSettingOn("browser:disable.images")) ||
                            ((flags & 0x8) && LayoutSettingOn("browser:disable.sound"));
            if (!(disabled && !always_load(state))) {
                if (flags & 0x1000)
                    plugin_content(box, state, picture, url, &source,
                                   ContentTypeToString(source.contentType));
                BrowserConfigSetBool("tmp:ui.looped", 0, 0);
                PluginInfo* p = plugin(plugin_slot(box));
                if (p && p->handle) picture = 0; // the plug-in draws
            }
        }
    }
    if (picture) GlueMemRetain(mid(picture));
    snprintf(mimeOut, size_t(mimeRoom), "%s", ContentTypeToString(source.contentType));
    ImageSourceFree(&source);
    *urlOut = url;
    return picture;
}

// Step 3: margins, paddings, borders, colours of the element (defaults without one).
void read_css_box(Drawable* box, ImagePart* ip, LayoutState* state, const LayoutNode* element,
                  int16_t reference, int16_t defaultSpace) {
    int16_t hspace = defaultSpace, vspace = defaultSpace;
    int32_t desc = element ? element->desc : 0;
    if (element) {
        int16_t vw, vh;
        TVDrawGetViewSize(&vw, &vh);
        int32_t h = 0, v = 0;
        BrowserGetSpaceAttrs(LayoutDoc(state), desc, vw, vh, &h, &v);
        hspace = int16_t(h);
        vspace = int16_t(v);
    }
    auto length = [&](int32_t property, int16_t def) -> int16_t {
        if (!element) return def;
        int32_t present;
        int16_t v = ReadLength(state, desc, property, def, reference, nullptr, &present);
        return present ? size_of(v) : def;
    };
    ip->margin[kSideBottom] = length(kPropMarginBottom, vspace);
    ip->margin[kSideTop] = length(kPropMarginTop, vspace);
    ip->margin[kSideLeft] = length(kPropMarginLeft, hspace);
    ip->margin[kSideRight] = length(kPropMarginRight, hspace);
    ip->padding[kSideTop] = length(kPropPaddingTop, 0);
    ip->padding[kSideBottom] = length(kPropPaddingBottom, 0);
    ip->padding[kSideLeft] = length(kPropPaddingLeft, 0);
    ip->padding[kSideRight] = length(kPropPaddingRight, 0);
    bool bordered[4] = {false, false, false, false};
    int16_t shorthand = 0;
    if (element) {
        int32_t present;
        shorthand = size_of(ReadLength(state, desc, kPropBorder, 0, reference, nullptr, &present));
    }
    for (bool& b : bordered) b = shorthand != 0;
    for (uint32_t& s : ip->borderStyle) s = shorthand ? 1 : 0;
    static const struct {
        int32_t side, style, color, width;
    } kSides[4] = {{kSideBottom, kPropBorderBottomStyle, kPropBorderBottomColor, kPropBorderBottomWidth},
                   {kSideTop, kPropBorderTopStyle, kPropBorderTopColor, kPropBorderTopWidth},
                   {kSideRight, kPropBorderRightStyle, kPropBorderRightColor, kPropBorderRightWidth},
                   {kSideLeft, kPropBorderLeftStyle, kPropBorderLeftColor, kPropBorderLeftWidth}};
    char v[64];
    for (const auto& s : kSides) {
        if (!element || !LayoutProperty(state, desc, s.style, v, sizeof v)) continue;
        if (!strcasecmp(v, "solid") || !strcasecmp(v, "double") || !strcasecmp(v, "groove") ||
            !strcasecmp(v, "inset") || !strcasecmp(v, "outset") || !strcasecmp(v, "ridge")) {
            bordered[s.side] = true, ip->borderStyle[s.side] = 1;
        } else if (!strcasecmp(v, "hidden") || !strcasecmp(v, "none")) {
            bordered[s.side] = false, ip->borderStyle[s.side] = 0;
        } else if (!strcasecmp(v, "dotted")) {
            bordered[s.side] = true, ip->borderStyle[s.side] = 2;
        } else if (!strcasecmp(v, "dashed")) {
            bordered[s.side] = true, ip->borderStyle[s.side] = 3;
        }
    }
    uint32_t color = 0;
    if (element && LayoutProperty(state, desc, kPropColor, v, sizeof v)) color = LayoutParseColor(v, 0);
    static const uint8_t kColorFlag[4] = {1 << 1, 1 << 4, 1 << 2, 1 << 3};
    for (const auto& s : kSides) {
        ip->borderWidth[s.side] = 0;
        if (!bordered[s.side]) continue;
        ip->borderColor[s.side] = color;
        if (LayoutProperty(state, desc, s.color, v, sizeof v) && strcasecmp(v, "transparent")) {
            ip->borderColor[s.side] = LayoutParseColor(v, color);
            ip->borderColorFlags |= kColorFlag[s.side];
        }
        int16_t w = 2;
        bool given = false;
        if (LayoutProperty(state, desc, s.width, v, sizeof v)) {
            if (!strcasecmp(v, "thin")) w = 1, given = true;
            else if (!strcasecmp(v, "medium")) w = 2, given = true;
            else if (!strcasecmp(v, "thick")) w = 3, given = true;
            else {
                int32_t present;
                int16_t r = ReadLength(state, desc, s.width, 2, reference, nullptr, &present);
                if (present) w = size_of(r), given = true;
            }
        }
        if (!given && shorthand) w = shorthand;
        ip->borderWidth[s.side] = w;
    }
    if (element && LayoutProperty(state, desc, kPropBackgroundColor, v, sizeof v) &&
        strcasecmp(v, "transparent")) {
        ip->background = LayoutParseColor(v, 0xFFFFFF);
        ip->boxFlags |= kBoxBackground;
    }
    if (is_picture_kind(box->type)) {
        DrawAttrInit(box->type, uint8_t(state->textAttr.font & kAttrSizeMask), &box->attr);
        box->attr.color = state->textAttr.color;
        box->attr.flags |= state->textAttr.flags & kStyleBlink; // in a blinking element
    }
}

int32_t h_extras(const ImagePart* ip) {
    return ip->margin[kSideLeft] + ip->margin[kSideRight] + ip->borderWidth[kSideLeft] +
           ip->borderWidth[kSideRight] + ip->padding[kSideLeft] + ip->padding[kSideRight];
}

int32_t v_extras(const ImagePart* ip) {
    return ip->margin[kSideTop] + ip->margin[kSideBottom] + ip->borderWidth[kSideTop] +
           ip->borderWidth[kSideBottom] + ip->padding[kSideTop] + ip->padding[kSideBottom];
}

bool listed_in_saved_type(const LayoutState* state, uint32_t element) {
    if (!state->savedType) return false;
    NqMID* m = mid(state->savedType);
    int32_t n = NqMidGetSize(m) / 4;
    const auto* descs = static_cast<const uint32_t*>(NqMidGetPtr(m));
    for (int32_t i = n - 1; i >= 0; i--)
        if (descs[i] == element) return true;
    return false;
}

// The lines a label takes in a width: words wrapped, a word wider than the line cut.
int16_t label_height(const char* text, const TextAttr* attr, int32_t width, int16_t lineH,
                     int16_t maxH) {
    if (!text || !*text) return 0;
    int16_t textW;
    TVDrawMeasureText(text, int32_t(strlen(text)), attr, &textW, nullptr, nullptr);
    int32_t lines = 1;
    if (width > 0 && textW > width) lines = (textW + width - 1) / width;
    int32_t h = lines * lineH + (lines - 1) * kLineGap;
    return int16_t(h > maxH ? maxH : h);
}

// Step 7: placement on the line.
void place_on_line(Drawable* box, LayoutState* state, const LayoutNode* element, int16_t width,
                   int16_t height);

// Step 7 with the box's own vertical alignment on its line.
void place(Drawable* box, LayoutState* state, const LayoutNode* element, int16_t width,
           int16_t height) {
    uint32_t valign = state->verticalAlign;
    if (element) {
        LayoutReadVerticalAlign(state, element, &valign);
        // Its "clear": below the floats it names first.
        const int16_t below = state->noWrap ? 0 : LayoutClearHeight(state, element);
        if (below > state->curY) LineBreak(LayoutList(state), state, below, 1, 0, 0, 0);
    }
    place_on_line(box, state, element, width, height);
    box->valign = uint8_t(valign);
}

void place_on_line(Drawable* box, LayoutState* state, const LayoutNode* element, int16_t width,
                   int16_t height) {
    DrawList* list = LayoutList(state);
    int16_t limits = sat16(box->rightLimit - box->leftLimit);
    if (state->noWrap == 0 && element && !(state->flagsA & (1 << 4))) {
        uint8_t placement = box->placement;
        char v[16];
        bool picture = is_picture_kind(box->type);
        if (LayoutProperty(state, element->desc, kPropTextAlign, v, sizeof v) ||
            LayoutProperty(state, element->desc, kPropAlign, v, sizeof v)) {
            if (!strcasecmp(v, "left")) placement = picture ? 3 : 0;
            else if (!strcasecmp(v, "center") || !strcasecmp(v, "middle")) placement = 1;
            else if (!strcasecmp(v, "right")) placement = picture ? 4 : 2;
        }
        if (picture && LayoutProperty(state, element->desc, kPropFloat, v, sizeof v)) {
            if (!strcmp(v, "left")) placement = 3;
            else if (!strcmp(v, "right")) placement = 4;
        }
        box->placement = placement;
        if (placement == 3 || placement == 4) {
            DrawListNoteFloat(list);
            uint32_t lastKind = DrawListLastKind(list);
            int16_t leftW, rightW, bottom;
            DrawListFloatExtents(list, state, state->curY, &leftW, &rightW, &bottom);
            bool floats = leftW || rightW;
            if (!((lastKind == kKindImg || state->lineWidth == 0) && floats)) {
                bool breakLine = placement == 3 ||
                                 state->leftEdge + state->lineWidth + leftW + width > state->rightEdge;
                if (breakLine) {
                    if (lastKind == kKindText || !bottom) LineBreak(list, state, 0, 0, 0, 0, 0);
                    else LineBreak(list, state, bottom, 0, 0, 0, 0);
                    DrawListFloatExtents(list, state, state->curY, &leftW, &rightW, &bottom);
                }
            }
            int32_t x, y = state->curY;
            if (placement == 4) {
                x = int32_t(state->rightEdge) - width - rightW;
                if (x < state->leftEdge) {
                    LineBreak(list, state, bottom, 0, 0, 0, 0);
                    x = int32_t(state->rightEdge) - width;
                    y = state->curY;
                }
            } else {
                x = state->leftEdge + leftW;
                if (leftW + width > state->rightEdge - state->leftEdge) {
                    LineBreak(list, state, bottom, 0, 0, 0, 0);
                    x = state->leftEdge;
                    y = state->curY;
                }
            }
            box->x = sat16(x);
            box->y = int16_t(y);
            box->width = width;
            box->height = height;
            return;
        }
        // Inline, beside the floats of the line (the line gap between).
        int16_t leftW, rightW, bottom;
        DrawListFloatRoom(list, state, state->curY, &leftW, &rightW, &bottom);
        if (leftW || rightW) {
            if (state->lineWidth && box->rightLimit <= state->leftEdge + state->lineWidth + leftW +
                                                         rightW + width) {
                LineBreak(list, state, 0, 0, 0, 0, 0);
                DrawListFloatRoom(list, state, state->curY, &leftW, &rightW, &bottom);
            }
            LayoutPlaceOnLine(box, state, width, height);
            int32_t shift = placement == 0 ? leftW : placement == 1 ? leftW / 2 : 0;
            box->x = sat16(box->x + shift);
            return;
        }
        LayoutWrapIfNeeded(box, state, width, box->rightLimit);
        LayoutPlaceOnLine(box, state, width, height);
        return;
    }
    if (state->noWrap) {
        if (state->lineWidth + width > limits) {
            state->lineWidth = 0;
            if (state->wrapCount < 32767) state->wrapCount++;
        }
        if (ImagePart* ip = GetImageData_(box)) ip->lineIndex = sat16(state->wrapCount + 1);
    }
    LayoutPlaceOnLine(box, state, width, height);
}

} // namespace

int32_t DrawableTailSize(uint32_t kind) {
    switch (kind) {
    case kKindImg: case kKindButton: case kKindReset: case kKindSubmit: case kKindButtonBox:
        return int32_t(sizeof(ImagePart));
    case kKindObject: return int32_t(sizeof(ImagePart) + sizeof(ObjectPart));
    case kKindHr: return int32_t(sizeof(RulePart));
    case kKindProgress: return int32_t(sizeof(ProgressPart));
    case kKindBackground: case kKindSpan: return int32_t(sizeof(ElementBox));
    case kKindKeyGroup: return int32_t(sizeof(KeyGroupData));
    case kKindItem: return int32_t(sizeof(MarkerPart));
    case kKindMarquee: return int32_t(sizeof(MarqueePart));
    default: return 0;
    }
}

ImagePart* GetImageData_(Drawable* box) {
    if (!box) return nullptr;
    switch (box->type) {
    case kKindImg: case kKindButton: case kKindReset: case kKindSubmit: case kKindButtonBox:
    case kKindObject:
        return tail<ImagePart>(box, 0);
    default:
        NqAssertFailed("!\"wrong type\"", "src/tovaro/src/fugu/drawable", 0);
        return nullptr; // no part was allocated for it
    }
}

ObjectPart* GetObjectData(Drawable* box) {
    if (!box || box->type != kKindObject) return nullptr;
    return tail<ObjectPart>(box, sizeof(ImagePart));
}

RulePart* GetRuleData(Drawable* box) {
    return box && box->type == kKindHr ? tail<RulePart>(box, 0) : nullptr;
}

MarkerPart* GetMarkerData(Drawable* box) {
    return box && box->type == kKindItem ? tail<MarkerPart>(box, 0) : nullptr;
}

ProgressPart* GetProgressData(Drawable* box) {
    return box && box->type == kKindProgress ? tail<ProgressPart>(box, 0) : nullptr;
}

void DrawableReleaseParts(Drawable* box) {
    if (DrawableTailSize(box->type) == 0) return;
    if (box->type == kKindHr || box->type == kKindKeyGroup) return; // nothing they own
    if (box->type == kKindMarquee) { // its pending step goes with it
        MarqueePart* m = GetMarqueeData(box);
        if (m->timer) TimerCancel(m->timer);
        m->timer = 0;
        return;
    }
    if (ElementBox* back = DrawableBox(box)) {
        LayoutBoxRelease(back);
        return;
    }
    if (MarkerPart* marker = GetMarkerData(box)) {
        if (marker->context) ICImageRelease(marker->context);
        if (marker->picture) GlueMemRelease(mid(marker->picture));
        marker->picture = marker->context = 0;
        return;
    }
    if (box->type == kKindProgress) {
        ProgressPart* p = GetProgressData(box);
        if (p->id) GlueMemRelease(mid(p->id));
        p->id = 0;
        return;
    }
    ImagePart* ip = GetImageData_(box);
    if (ip->imageMID) GlueMemRelease(mid(ip->imageMID));
    ip->imageMID = 0;
    if (ip->context) ICImageRelease(ip->context);
    ip->context = 0;
    DrawableReleasePlugin(box);
}

void DrawableReleasePlugin(Drawable* box) {
    ImagePart* ip = GetImageData_(box);
    if (ObjectPart* op = GetObjectData(box)) {
        if (op->pluginInfo) {
            int32_t n = op->prepared ? op->prepared : 1;
            for (int32_t i = 0; i < n; i++) PluginInfoRelease(mid(op->pluginInfo));
        }
        op->pluginInfo = 0;
        op->prepared = 0;
    }
    if (ip && ip->pluginInfo) PluginInfoRelease(mid(ip->pluginInfo));
    if (ip) ip->pluginInfo = 0;
}

void LayoutFitBoxToWidth(const LayoutState* state, ImagePart* ip, int16_t* width, int16_t extra,
                         int16_t* height, int16_t frame, int32_t content) {
    int32_t area = int32_t(state->rightEdge) - state->leftEdge - 2 * frame;
    if (area < 0) area = 0;
    int32_t overhead = h_extras(ip);
    int32_t total = *width + extra + overhead;
    if (total <= area || total <= 0) return;
    // One ratio, area / total, for every extent (kept exact rather than rounded to 16.16, so
    // that a box as wide as the area comes out exactly as wide).
    auto scaled = [&](int16_t v) -> int64_t { return int64_t(v) * area / total; };
    auto scale = [&](int16_t v) -> int16_t {
        if (v <= 0) return v;
        int64_t r = scaled(v);
        return int16_t(r < 1 ? 1 : r);
    };
    if (!content && overhead >= area) {
        // Even the margins, borders and paddings do not fit: they collapse, the width takes
        // what is left.
        for (int16_t* v : {&ip->margin[kSideLeft], &ip->margin[kSideRight], &ip->padding[kSideLeft],
                           &ip->padding[kSideRight], &ip->borderWidth[kSideLeft],
                           &ip->borderWidth[kSideRight]})
            *v = *v > 0 ? 1 : 0;
        int32_t rest = area - extra - h_extras(ip);
        *width = int16_t(rest < 0 ? 0 : rest);
        return;
    }
    *width = scale(*width);
    for (int16_t* v : {&ip->margin[kSideLeft], &ip->margin[kSideRight], &ip->padding[kSideLeft],
                       &ip->padding[kSideRight], &ip->borderWidth[kSideLeft],
                       &ip->borderWidth[kSideRight]})
        *v = scale(*v);
    if (!content) return;
    int16_t old = *height;
    *height = scale(*height);
    if (old > 0 && scaled(old) == 0) *height = old < 2 ? old : 2;
    for (int16_t* v : {&ip->margin[kSideTop], &ip->margin[kSideBottom], &ip->padding[kSideTop],
                       &ip->padding[kSideBottom], &ip->borderWidth[kSideTop],
                       &ip->borderWidth[kSideBottom]})
        *v = scale(*v);
}

int16_t SizeObject(Drawable* box, uint32_t boxHandle, LayoutState* state, LayoutNode* element,
                   uint8_t* readyOut, int16_t defaultSpace) {
    if (boxHandle) box = static_cast<Drawable*>(GlueMemLock(mid(boxHandle)));
    if (readyOut) *readyOut = 0;
    if (!box || !GetImageData_(box)) {
        if (boxHandle) GlueMemUnlock(mid(boxHandle));
        return 0;
    }
    // Step 1.
    int16_t available = sat16(int32_t(state->rightEdge) - state->leftEdge);
    int32_t widthGiven = 0, heightGiven = 0;
    int16_t width = 0, height = 0;
    if (element) {
        width = size_of(ReadLength(state, element->desc, kPropWidth, 0, available, nullptr, &widthGiven));
        height = size_of(ReadLength(state, element->desc, kPropHeight, 0, available, nullptr, &heightGiven));
    }
    if (!widthGiven) width = 0;
    if (!heightGiven) height = 0;
    int16_t reference = widthGiven ? width : available;
    const bool textual = !is_picture_kind(box->type);
    // Step 2.
    uint32_t picture = 0, url = 0;
    char mimeType[64] = "";
    ObjectPart* op = GetObjectData(box);
    if (element && element->desc && (!op || op->showAsImage)) {
        picture = obtain_picture(box, boxHandle, state, element, readyOut, mimeType,
                                 sizeof mimeType, &url);
        if (boxHandle) box = static_cast<Drawable*>(NqMidGetPtr(mid(boxHandle)));
        op = GetObjectData(box);
    }
    ImagePart* ip = GetImageData_(box);
    // The box's reference moves to the new picture (the same handle again included).
    if (ip->imageMID) GlueMemRelease(mid(ip->imageMID));
    ip->imageMID = picture;
    // Step 3.
    const int16_t frameW = textual ? 2 : 0, frameH = textual ? 2 : 0;
    read_css_box(box, ip, state, element, reference, defaultSpace);
    if (box->type == kKindImg && !box->text && element)
        box->text = ptr_word(BrowserGetAltText(LayoutDoc(state), element->desc));
    const int16_t lineH = DrawAttrLineHeight(&box->attr, 0);
    const int16_t labelLimit = int16_t((lineH + kLineGap) * 4);
    if (box->rightLimit <= box->leftLimit) {
        box->leftLimit = int16_t(state->leftEdge);
        box->rightLimit = int16_t(state->rightEdge);
    }
    const int16_t limits = sat16(box->rightLimit - box->leftLimit);
    // Step 4.
    PluginInfo* p = plugin(plugin_slot(box));
    uint32_t contentFlags = ContentTypeGetFlags(ContentTypeFromString(mimeType));
    // A text object shown inline by the plug-in host is content too: its lines give the size.
    const bool text = p && p->handle && PluginOpsOf(p) == &kPluginTextOps;
    bool content = picture || (p && p->handle && ((contentFlags & (0x20 | 0x1000)) || text));
    bool suppressed = false;
    int32_t hExtra = 0, vExtra = 0;
    if (content && (!p || ObjectIsVisible(plugin_slot(box)))) {
        int16_t nw = 0, nh = 0;
        if (picture) ICImageGetSize(0, picture, &nw, &nh, mimeType);
        else ObjectGetSize(plugin_slot(box), &nw, &nh, available);
        if (!widthGiven && !heightGiven) {
            width = nw, height = nh;
        } else if (!widthGiven) {
            width = nh > 0 && nw > 0 ? sat16(int32_t(nw) * height / nh) : 0;
            if (nw <= 0 || nh <= 0) height = 0;
        } else if (!heightGiven) {
            height = nw > 0 && nh > 0 ? sat16(int32_t(nh) * width / nw) : 0;
            if (nw <= 0 || nh <= 0) width = 0;
        }
        if (nw <= 0 || nh <= 0) width = height = 0;
        LayoutFitBoxToWidth(state, ip, &width, 0, &height, 0, 1);
        hExtra = h_extras(ip) + 2 * frameW;
        vExtra = v_extras(ip) + 2 * frameH;
        if (width + hExtra > kMaxObjectBox || height + vExtra > kMaxObjectBox) {
            // Too large to keep: an empty placeholder, the picture released.
            width = height = 0;
            if (ip->imageMID) GlueMemRelease(mid(ip->imageMID));
            ip->imageMID = picture = 0;
            content = false;
            hExtra = vExtra = 0;
            widthGiven = heightGiven = 0;
        } else if (!(state->flagsA & kFlagsAMeasuring) && picture) {
            uint32_t instance = 0;
            if (listed_in_saved_type(state, box->element)) {
                box->flags |= kDrawSuppressed;
            } else {
                instance = ICImageCreate(picture, width, height, mimeType);
            }
            if (!instance) {
                suppressed = true;
                GlueMemRelease(mid(ip->imageMID));
                ip->imageMID = picture = 0;
            } else if (url) {
                PageAddResource(state->window, url, box->text, NqMidGetSize(mid(picture)), 1);
            }
            if (ip->context) ICImageRelease(ip->context);
            ip->context = instance;
            if (suppressed) {
                width = height = 0;
                content = false;
                hExtra = vExtra = 0;
            }
        }
        if (content && load_state(box) == 3) width = height = 0;
    } else {
        content = false;
    }
    // Step 5: the placeholder.
    int16_t frame = 0, iconW = 0, iconH = 0;
    if (!content && is_picture_kind(box->type)) {
        bool noBorder = !ip->borderWidth[0] && !ip->borderWidth[1] && !ip->borderWidth[2] &&
                        !ip->borderWidth[3];
        if (noBorder) ip->boxFlags |= kBoxOnePixelFrame, frame = 1;
        frame++;
        bool loading = (state->flagsB & kFlagsBOptionB) != 0;
        uint8_t& ls = load_state(box);
        uint8_t icon;
        if (box->type == kKindImg && (suppressed || ls == 4)) ls = 4, icon = 18;
        else if (ls >= 5 && ls <= 8) icon = uint8_t(19 + ls - 5);
        else if (box->type == kKindImg) icon = loading ? 13 : 12;
        else icon = loading ? 15 : 14;
        if (icon == 13 || icon == 15) box->flags |= kDrawLoading;
        ip->iconKind = icon;
        TVDrawGetIconSize(icon, 0, &iconW, &iconH, nullptr);
        ip->iconWidth = iconW, ip->iconHeight = iconH;
    }
    // Step 6: label and final size.
    if (!content) {
        int32_t hExtra2 = h_extras(ip) + 2 * frameW;
        const char* label = box->text ? static_cast<const char*>(NqMidGetPtr(mid(box->text))) : "";
        int16_t textW = 0;
        TVDrawMeasureText(label, int32_t(strlen(label)), &box->attr, &textW, nullptr, nullptr);
        if (iconW && textW) iconW = int16_t(iconW + kIconTextGap);
        if (!iconW && !textW) textW = lineH;
        bool squeezed = false;
        int32_t need = widthGiven ? width + hExtra2 : hExtra2 + iconW + textW + 2 * frame;
        if (need > limits) {
            LayoutFitBoxToWidth(state, ip, &width, int16_t(iconW + textW + 2 * frame), &height,
                                frame, 0);
            hExtra2 = h_extras(ip) + 2 * frameW;
            squeezed = true;
        }
        if (width == 0) width = sat16(hExtra2 + textW + iconW + 2 * frame);
        else width = sat16(width + hExtra2);
        int16_t maxH = heightGiven && height < labelLimit ? height : labelLimit;
        int32_t room = width - iconW - hExtra2 - 2 * frame;
        int16_t labelH = label_height(label, &box->attr, room, lineH, maxH);
        ip->labelHeight = labelH;
        auto raise = [&](int16_t h) -> int16_t {
            if (iconH > h) h = iconH;
            else if (h < lineH) h = lineH;
            return sat16(h + 2 * frame);
        };
        if (height == 0) height = raise(labelH);
        else if (heightGiven && !picture && labelH > height) height = raise(labelH);
        else if (squeezed) {
            int16_t cap = int16_t((lineH + kLineGap) * 8);
            height = sat16((height > cap ? cap : height) + 2 * frame);
        }
        height = sat16(height + v_extras(ip) + 2 * frameH);
    } else {
        width = sat16(width + hExtra);
        height = sat16(height + vExtra);
    }
    // Step 7.
    place(box, state, element, width, height);
    // Step 8.
    if (url) GlueMemRelease(mid(url));
    if (boxHandle) GlueMemUnlock(mid(boxHandle));
    return 0;
}
