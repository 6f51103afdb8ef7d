// The viewfinder: com.veltra.camera.Viewfinder natives (stack convention) and the frame procedure
// that the camera's dispatch thread calls with every frame while the viewfinder is attached. A
// frame is drawn into its screen component's surface with the surface's first renderer, turned
// as the sensor is mounted, centred (or at the viewfinder rectangle), with the overlays over it,
// and pushed to the display; the surface's monitor is held while it draws.
#include "native/com/veltra/camera/camera_natives.h"
#include "native/com/veltra/camera/viewfinder_frame.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/screen_component.h"
#include "ruda/grl/surface/screen_update.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kViewfinderSlot = 5;
constexpr u32 kRgb565 = 6, kIndexed8 = 3, kArgb8888 = 11, kXrgb8888 = 12;
constexpr u32 kMostDepth = 64;

// A region of one rectangle, and a picture over a pixel buffer, as the blitters read them.
struct OneRect {
    s16 a[11];
    GrlRef ref;
    OneRect(s32 x, s32 y, s32 w, s32 h)
        : a{11,     0,          s16(x), s16(y), s16(x + w), s16(y + h),
            s16(y), s16(y + h), 1,      s16(x), s16(x + w)},
          ref{ptr_word(a), 11u << 5} {}
};

struct FramePicture {
    GrlImage image{};
    GrlRef pixels{};
    GrlColourModel key{0xFFFFFFFFu, 0, 0};
    GrlRef key_ref{};
    OneRect bounds;
    FramePicture(const u16* data, s32 w, s32 h) : bounds(0, 0, w, h) {
        pixels = GrlRef{ptr_word(data), u32(w) * u32(h) << 5 | kTypeShort};
        key_ref = GrlRef{ptr_word(&key), 0};
        image.width = w;
        image.height = h;
        image.scanline = w;
        image.bounds = ptr_word(&bounds.ref);
        image.colour_model = ptr_word(&key_ref);
        image.format = kRgb565;
        image.pixels = ptr_word(&pixels);
    }
};

// Every component from this one up to its top-level component, the top included, must be shown.
bool chain_shown(u32 handle) {
    const ScreenComponent* comp = grl_deref<ScreenComponent>(handle);
    const ScreenComponent* c = comp;
    for (u32 depth = 0; depth < kMostDepth; depth++) {
        if (!screen_component_shown(c)) {
            stdio_printf("BROKE OUT ");
            return false;
        }
        if (handle == comp->top || !comp->top) return true;
        if (!c->parent) {
            stdio_printf("found nil Hparent");
            return false;
        }
        handle = c->parent;
        c = grl_deref<ScreenComponent>(handle);
        if (!c) {
            stdio_printf("found nil ");
            return false;
        }
    }
    return false; // a parent chain that never reaches its top
}

void draw_overlays(Fbr* fbr, s32 x, s32 y, s32 w, s32 h, CamAttachment* overlays, u32 count) {
    for (u32 i = 0; i < count; i++) {
        const CamAttachment& o = overlays[i];
        if (!o.first) break;
        GrlImage* image = grl_deref<GrlImage>(o.first);
        if (!image) break;
        s32 ox = s16(o.first_short), oy = s16(o.second_short);
        s32 ow = image->width, oh = image->height;
        if (ow > w - ox) ow = w - ox;
        if (oh > h - oy) oh = h - oy;
        if (ow <= 0 || oh <= 0 || ox < 0 || oy < 0) continue;
        OneRect region(0, 0, ow, oh);
        u32 at = grl_pack(x + ox, y + oy);
        switch (image->format) {
        case kIndexed8:
            fbr_16_blitIndexed8(fbr, image, ptr_word(&region.ref), at, 0);
            break;
        case kArgb8888:
            fbr_16_blitS32Alpha(fbr, image, ptr_word(&region.ref), at, 0);
            break;
        case kXrgb8888:
            fbr_16_blitS32Key(fbr, image, ptr_word(&region.ref), at, 0);
            break;
        case kRgb565: {
            GrlColourModel* key = grl_deref<GrlColourModel>(image->colour_model);
            if (key) key->word0 = o.second == 0xFFFFFFu ? 0xFFFFFFFFu : o.second;
            fbr_16_16_blitTransRectangular(fbr, image, ptr_word(&region.ref), at, 0);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

void viewf_buffer_proc(CamDevice*, CamFrame* frame, u32 viewfinder, CamAttachment* overlays,
                       u32 count) {
    if (!frame || !frame->pixels || !frame->format || !viewfinder) return;
    const auto* f = word_ptr<const CamSize>(frame->format);
    const u32* vf = word_ptr<u32>(word_ptr<GrlRef>(viewfinder)->data);
    const ObjHandle* camera_handle = native_object(vf[kVfCamera]);
    CamDevice* camera = viewfinder_getPeer(camera_handle);
    if (!camera) return;
    const u32* cam = native_fields(camera_handle);
    s32 w = s32(f->width), h = s32(f->height);
    u32 orientation = cam[kCamRefresh];
    bool by_rect = vf[kVfByRectangle] != 0;
    u16 rect[4] = {};
    if (by_rect) {
        camera_get_rect(camera, rect);
        if (w > rect[0]) w = rect[0];
        if (h > rect[1]) h = rect[1];
    }
    u32 hcomp = vf[kVfComponent];
    if (!hcomp) {
        stdio_printf("hcomp is NULL\n");
        return;
    }
    const ScreenComponent* comp = grl_deref<ScreenComponent>(hcomp);
    if (!comp) {
        stdio_printf("comp is NULL\n");
        return;
    }
    if (comp->hidden) return;
    if (!comp->surface || !comp->shown[0]) {
        stdio_printf("destination renderer null comp->mapped is %d\n", comp->shown[0]);
        return;
    }
    if (!chain_shown(hcomp)) return;
    const GrlImage* surface = grl_deref<GrlImage>(comp->surface);
    if (!surface) {
        stdio_printf("ViewFinder.c viewf_buffer_proc - no ds - destination surface\n");
        return;
    }
    Fbr* fbr = grl_surface_fbr(surface, 0);
    if (!fbr) {
        stdio_printf("renderer was null, surface = %d \n", comp->surface);
        return;
    }
    // Frames other than RGB565 are converted into a copy first.
    u16* copy = nullptr;
    const u16* pixels = nullptr;
    if (f->format == 4 && frame->size >= viewfinder_frame_bytes(4, f->width, f->height)) {
        pixels = word_ptr<const u16>(frame->pixels);
    } else if (u32 bytes = viewfinder_frame_bytes(f->format, f->width, f->height)) {
        copy = static_cast<u16*>(emalloc(bytes));
        if (is_error_ptr(copy)) copy = nullptr;
        if (copy && viewfinder_frame_565(word_ptr<const u8>(frame->pixels), frame->size, f->width,
                                         f->height, f->format, copy))
            pixels = copy;
    }
    volatile u32* monitor = grl_object_monitor(comp->surface);
    mon_enter(monitor);
    ViewfinderPlace at = viewfinder_place(orientation, w, h, comp->width, comp->height, by_rect,
                                          rect[2], rect[3], comp->origin_x, comp->origin_y);
    fbr->alpha = 255;
    if (pixels) {
        FramePicture picture(pixels, s32(f->width), s32(f->height));
        OneRect region(0, 0, w, h);
        fbr_16_16_blit(fbr, &picture.image, ptr_word(&region.ref), grl_pack(at.x, at.y), at.flags);
    }
    if (copy) efree(copy);
    if (cam[kCamOverlaysEnabled] && overlays)
        draw_overlays(fbr, at.left, at.top, at.width, at.height, overlays, count);
    grl_screen_update(surface, grl_deref<GrlDamage>(fbr->damage));
    mon_exit(monitor);
}

NATIVE_METHOD("com/veltra/camera/Viewfinder", "attach", "()Z", vfNative_attach) {
    u32* w = native_fields(native_object(p[0]));
    CamDevice* c = w[kVfCamera] ? viewfinder_getPeer(native_object(w[kVfCamera])) : nullptr;
    if (!c || !w[kVfComponent] || !grl_deref<ScreenComponent>(w[kVfComponent]))
        return native_return(p, 0);
    camdispatch_add_client(c, kViewfinderSlot, 1, viewf_buffer_proc, p[0], 1);
    return native_return(p, camdispatch_is_streaming(c) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/camera/Viewfinder", "detach", "()V", vfNative_detach) {
    u32* w = native_fields(native_object(p[0]));
    if (CamDevice* c = w[kVfCamera] ? viewfinder_getPeer(native_object(w[kVfCamera])) : nullptr)
        camdispatch_remove_client(c, kViewfinderSlot);
    return p;
}

NATIVE_METHOD("com/veltra/camera/Viewfinder", "clearComponent", "()Z", vfNative_clearComponent) {
    native_fields(native_object(p[0]))[kVfComponent] = 0;
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/camera/Viewfinder", "chooseFormat", "()V", vfNative_chooseFormat) {
    u32* w = native_fields(native_object(p[0]));
    CamDevice* c = w[kVfCamera] ? viewfinder_getPeer(native_object(w[kVfCamera])) : nullptr;
    if (!c) return p;
    const CamControl& s = c->controls[CAM_VIEWFINDER_SIZE];
    for (u32 i = 0; i < s.count; i++) {
        const CamSize* f = camera_viewfinder_format(c, i);
        if (f && (f->format == 4 || f->format == 8 || f->format == 7)) {
            camera_setting_set(c, 3, i);
            break;
        }
    }
    return p;
}
