// com.veltra.camera.Camera natives (stack convention): open and close, the viewfinder's start
// and stop (one viewfinder in the system), the refresh of the object's copy of the record, the
// viewfinder rectangle, capture format and zoom, the single-value operations, overlays,
// dispatch flags and the capture event. Every native that reaches the record checks it first.
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/camera/camera_natives.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/errors/errors.h"

namespace {

LockWord viewfinder_lock;
u8 viewfinder_runs;
u32 viewfinder_owner;

u32* fields(u32 self) {
    return native_fields(native_object(self));
}

CamDevice* peer(u32 self) {
    return viewfinder_getPeer(native_object(self));
}

u32* flag(u32* p, bool value) {
    return native_return(p, value ? 1 : 0);
}

} // namespace

Semaphore* camera_capture_event;

NATIVE_METHOD("com/veltra/camera/Camera", "bind", "()V", camNative_bind) {
    u32* w = fields(p[0]);
    w[kCamRecord] = ptr_word(&camera_device);
    w[kCamDevice] = camera_device.device;
    return p;
}

NATIVE_METHOD("com/veltra/camera/Camera", "open", "()V", camNative_open) {
    u32* w = fields(p[0]);
    if (w[kCamOpen]) return p;
    if (w[kCamDevice]) deviceOpen(word_ptr<Device>(w[kCamDevice]));
    if (CamDevice* c = peer(p[0])) {
        w[kCamOpen] = (c->flags_a & CAM_A_POWERED) ? 1 : 0;
        // A sensor that did not come up leaves the device closed.
        if (!w[kCamOpen] && w[kCamDevice]) deviceClose(word_ptr<Device>(w[kCamDevice]));
    } else if (w[kCamDevice]) {
        deviceClose(word_ptr<Device>(w[kCamDevice]));
    }
    return p;
}

NATIVE_METHOD("com/veltra/camera/Camera", "close", "()V", camNative_close) {
    u32* w = fields(p[0]);
    if (!w[kCamOpen]) return p;
    if (w[kCamDevice]) deviceClose(word_ptr<Device>(w[kCamDevice]));
    w[kCamOpen] = 0;
    return p;
}

NATIVE_METHOD("com/veltra/camera/Camera", "startViewfinder", "()V", camNative_startViewfinder) {
    u32* w = fields(p[0]);
    lock_acquire(&viewfinder_lock);
    if (viewfinder_runs) {
        if (viewfinder_owner != w[kCamOwner]) w[kCamViewfinderRunning] = 0;
    } else if (CamDevice* c = peer(p[0])) {
        viewfinder_runs = 1;
        viewfinder_owner = w[kCamOwner];
        w[kCamViewfinderRunning] = 1;
        if (camdispatch_start(c)) {
            const CamSize* f =
                camera_viewfinder_format(c, c->controls[CAM_VIEWFINDER_SIZE].default_index);
            u16 rect[4] = {u16(f ? f->width : 0), u16(f ? f->height : 0), 0, 0};
            camera_set_rect(c, rect);
        } else {
            viewfinder_runs = 0;
            viewfinder_owner = 0;
            w[kCamViewfinderRunning] = 0;
        }
    }
    lock_release(&viewfinder_lock);
    return p;
}

NATIVE_METHOD("com/veltra/camera/Camera", "stopViewfinder", "()V", camNative_stopViewfinder) {
    u32* w = fields(p[0]);
    lock_acquire(&viewfinder_lock);
    CamDevice* c = peer(p[0]);
    if (viewfinder_runs && viewfinder_owner == w[kCamOwner] && c) {
        camdispatch_stop(c);
        viewfinder_runs = 0;
        viewfinder_owner = 0;
        w[kCamViewfinderRunning] = 0;
    }
    lock_release(&viewfinder_lock);
    return p;
}

NATIVE_METHOD("com/veltra/camera/Camera", "refresh", "()V", camNative_refresh) {
    CamDevice* c = peer(p[0]);
    if (!c) return p;
    u32* w = fields(p[0]);
    u32 v[kCamRefreshWords];
    u32 n = 0;
    auto both = [&](u32 number) {
        const CamControl* s = camera_setting(c, number);
        v[n++] = s->default_index;
        v[n++] = s->current;
    };
    const CameraExtras& x = camera_extras;
    v[n++] = c->attribute_hook ? word_fn<u32(u32)>(c->attribute_hook)(ptr_word(c)) : 0;
    for (u32 s = 1; s <= 4; s++)
        both(s);
    v[n++] = u32(s32(x.ranged_min));
    v[n++] = u32(s32(x.ranged_max));
    v[n++] = u32(s32(x.ranged_default));
    v[n++] = u32(s32(x.ranged_current));
    for (u32 s = 5; s <= 7; s++)
        both(s);
    v[n++] = 0; // the second query
    v[n++] = c->flags_a & 1;
    v[n++] = c->ready ? c->ready(c) : 0;
    both(9);
    v[n++] = camera_setting(c, 10)->current;
    for (u32 bit = 1; bit <= 5; bit++)
        v[n++] = (c->flags_a >> bit) & 1;
    v[n++] = u32(-1004);
    v[n++] = x.max_zoom;
    both(11);
    v[n++] = x.second;
    for (u32 s = 12; s <= 16; s++)
        both(s);
    v[n++] = x.pair[0];
    v[n++] = x.pair[1];
    both(17);
    u32 kept = w[kCamRefresh + n]; // the field these natives leave alone
    v[n++] = kept;
    v[n++] = c->flags_b & 1;
    for (u32 i = 0; i < n; i++)
        w[kCamRefresh + i] = v[i];
    u16 rect[4];
    camera_get_rect(c, rect);
    w[kCamViewfinderRect] = rect[2];
    w[kCamViewfinderRect + 1] = rect[3];
    w[kCamViewfinderRect + 2] = rect[0];
    w[kCamViewfinderRect + 3] = rect[1];
    const CamSize* f = camera_viewfinder_format(c, c->controls[CAM_VIEWFINDER_SIZE].current);
    w[kCamViewfinderFormatSize] = f ? f->width : 0;
    w[kCamViewfinderFormatSize + 1] = f ? f->height : 0;
    return p;
}
static_assert(kCamRefresh + kCamRefreshWords == 68);

NATIVE_METHOD("com/veltra/camera/Camera", "setViewfinderPosition", "(II)V",
              camNative_setViewfinderPosition) {
    if (CamDevice* c = peer(p[0])) {
        u16 rect[4];
        camera_get_rect(c, rect);
        rect[2] = u16(p[1]);
        rect[3] = u16(p[2]);
        camera_set_rect(c, rect);
    }
    return p;
}

NATIVE_METHOD("com/veltra/camera/Camera", "setViewfinderSize", "(II)V",
              camNative_setViewfinderSize) {
    if (CamDevice* c = peer(p[0])) {
        u16 rect[4];
        camera_get_rect(c, rect);
        rect[0] = u16(p[1]);
        rect[1] = u16(p[2]);
        camera_set_rect(c, rect);
    }
    return p;
}

// The maximum zoom follows the chosen width (the widest format is zoom 100); a current zoom
// beyond what it allows falls back to the last allowed value. An index outside the table is
// refused and changes nothing.
NATIVE_METHOD("com/veltra/camera/Camera", "setCaptureFormat", "(I)Z", camNative_setCaptureFormat) {
    CamDevice* c = peer(p[0]);
    if (!c) return flag(p, false);
    const CamControl& formats = c->controls[CAM_STILL_SIZE];
    const CamSize* chosen = camera_capture_format(c, p[1]);
    const CamSize* last = formats.count ? camera_capture_format(c, formats.count - 1u) : nullptr;
    if (!chosen || !last || !chosen->width) return flag(p, false);
    camera_extras.max_zoom = u16(last->width * 100 / chosen->width);
    u32 allowed = camera_allowed_zooms(c, camera_extras.max_zoom);
    if (c->controls[CAM_SENSITIVITY].current >= allowed && allowed > 0)
        camera_setting_set(c, 11, allowed - 1);
    return flag(p, camera_setting_set(c, 2, p[1]));
}

NATIVE_METHOD("com/veltra/camera/Camera", "setZoom", "(I)Z", camNative_setZoom) {
    CamDevice* c = peer(p[0]);
    const CamControl* z = camera_setting(c, 11);
    if (!z || p[1] >= z->count || !z->values ||
        word_ptr<const s32>(z->values)[p[1]] > s32(camera_extras.max_zoom))
        return flag(p, false);
    return flag(p, camera_setting_set(c, 11, p[1]));
}

NATIVE_METHOD("com/veltra/camera/Camera", "setRangedValue", "(I)I", camNative_setRangedValue) {
    CamDevice* c = peer(p[0]);
    if (!c) return native_return(p, 0);
    CameraExtras& x = camera_extras;
    s32 v = s32(p[1]);
    lock_acquire(&c->lock);
    if (v >= x.ranged_min && v <= x.ranged_max) {
        x.ranged_current = s16(v);
        c->pending |= kCamChangeRanged;
    }
    s32 now = x.ranged_current;
    lock_release(&c->lock);
    return native_return(p, u32(now));
}

// Bit 4 of the first flag byte.
NATIVE_METHOD("com/veltra/camera/Camera", "setFlag", "(Z)Z", camNative_setFlag) {
    CamDevice* c = peer(p[0]);
    if (!c) return flag(p, false);
    lock_acquire(&c->lock);
    c->flags_a = u8(p[1] ? c->flags_a | 0x10 : c->flags_a & ~0x10);
    c->pending |= kCamChangeFlag;
    lock_release(&c->lock);
    return flag(p, true);
}

NATIVE_METHOD("com/veltra/camera/Camera", "setSoftwareViewfinder", "(I)V",
              camNative_setSoftwareViewfinder) {
    if (CamDevice* c = peer(p[0])) c->set_stream_mode(c, p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/camera/Camera", "setEffect", "(I)Z", camNative_setEffect) {
    return flag(p, camera_setting_set(peer(p[0]), 13, p[1]));
}

NATIVE_METHOD("com/veltra/camera/Camera", "reapplyEffect", "()V", camNative_reapplyEffect) {
    CamDevice* c = peer(p[0]);
    if (const CamControl* e = camera_setting(c, 13)) camera_setting_set(c, 13, e->default_index);
    return p;
}

NATIVE_METHOD("com/veltra/camera/Camera", "setOverlayCount", "(I)V", camNative_setOverlayCount) {
    if (CamDevice* c = peer(p[0])) camdispatch_set_attachment_count(c, s32(p[1]));
    return p;
}

// An overlay outside the table, without an image or placed outside 16-bit coordinates is
// refused.
NATIVE_METHOD("com/veltra/camera/Camera", "setOverlay", "(ILjava/lang/Object;III)V",
              camNative_setOverlay) {
    CamDevice* c = peer(p[0]);
    s32 i = s32(p[1]), x = s32(p[3]), y = s32(p[4]);
    if (!c || !c->dispatcher || i < 0 || i >= c->dispatcher->attachment_count) return p;
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return p;
    camdispatch_set_attachment(c, i, p[2], u16(x), u16(y), p[5]);
    return p;
}

NATIVE_METHOD("com/veltra/camera/Camera", "setDispatchFlags", "(ZI)V", camNative_setDispatchFlags) {
    if (CamDevice* c = peer(p[0])) camdispatch_select_attachments(c, p[1] ? 1 : 0, p[2]);
    return p;
}

NATIVE_METHOD("com/veltra/camera/Camera", "initCaptureEvent", "()V", camNative_initCaptureEvent) {
    if (!camera_capture_event) {
        Semaphore* s = sem_create();
        if (!is_error_ptr(s)) camera_capture_event = s;
    }
    return p;
}

NATIVE_METHOD("com/veltra/camera/Camera", "waitCaptureEvent", "()V", camNative_waitCaptureEvent) {
    if (camera_capture_event) sem_wait(camera_capture_event);
    return p;
}

NATIVE_METHOD("com/veltra/camera/Camera", "overlayCommit", "()V", camNative_overlayCommit) {
    return p;
}
NATIVE_METHOD("com/veltra/camera/Camera", "empty1", "()V", camNative_empty1) {
    return p;
}
NATIVE_METHOD("com/veltra/camera/Camera", "empty2", "()V", camNative_empty2) {
    return p;
}
NATIVE_METHOD("com/veltra/camera/Camera", "empty3", "()V", camNative_empty3) {
    return p;
}
NATIVE_METHOD("com/veltra/camera/Camera", "empty4", "()V", camNative_empty4) {
    return p;
}
