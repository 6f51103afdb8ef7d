// The video output component: its frame records, the geometry set by the player handle, the
// drawing of frames through the graphics library's YUV 4:2:0 blitter and the commands.
#include "ruda/pvmedia/mio/video_output.h"

#include <cstring>

#include "kits/mediakit/kit_leave.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/surface/display.h"
#include "ruda/grl/surface/screen_update.h"
#include "ruda/pvmedia/mio/mio_kvp.h"

namespace {

// The last target size any video output was asked for.
u16 g_last_w, g_last_h;

const u8* end_marker() {
    return reinterpret_cast<const u8*>(uptr(VIDEO_END_MARKER));
}

bool occupied(const FrameRecord* r) {
    return r && r->frame != nullptr;
}

void empty(FrameRecord* r) {
    *r = FrameRecord{};
}

// One rectangle from (0, 0) to (w, h) as a clip region: count, reserved, bounds, one band with
// one span.
struct OneRect {
    s16 a[11];
    GrlRef ref;
    OneRect(s32 w, s32 h)
        : a{11, 0, 0, 0, s16(w), s16(h), 0, s16(h), 1, 0, s16(w)}, ref{ptr_word(a), 11u << 5} {}
};

} // namespace

VeltraVideoPlaybackPvmi::VeltraVideoPlaybackPvmi(KitAllocator* allocator)
    : MioComponent("VeltraVideoPlaybackPvmi", MioKind::Output, false, allocator) {
    FrameRecord* r[4];
    bool ok = true;
    for (auto& p : r) {
        p = static_cast<FrameRecord*>(allocator_->allocate(allocator_, sizeof(FrameRecord)));
        if (p) *p = FrameRecord{};
        ok = ok && p;
    }
    if (!ok) {
        for (auto* p : r)
            if (p) allocator_->release(allocator_, p);
        return;
    }
    current_ = r[0];
    previous_record_ = r[1];
    held_ = r[2];
    end_ = r[3];
    if (GrlDisplay* d = grl_primary_display; d && d->mode.width) {
        screen_w_ = d->mode.width;
        screen_h_ = d->mode.height;
    }
}

VeltraVideoPlaybackPvmi::~VeltraVideoPlaybackPvmi() {
    if (target_) {
        lock_acquire(&target_->lock);
        target_->owner = 0;
        lock_release(&target_->lock);
    }
    if (!current_) return;
    allocator_->release(allocator_, current_);
    allocator_->release(allocator_, previous_record_);
    if (held_->command_id == VIDEO_PRIVATE_COPY && held_->frame)
        allocator_->release(allocator_, held_->frame);
    allocator_->release(allocator_, held_);
    allocator_->release(allocator_, end_);
}

void VeltraVideoPlaybackPvmi::ResetTargetRequest() {
    g_last_w = g_last_h = 0;
}

void VeltraVideoPlaybackPvmi::attachDisplay(ScreenComponent* target, u32 mode) {
    target_ = target;
    display_mode_ = u16(mode);
    if (target) target->owner = ptr_word(this);
}

void VeltraVideoPlaybackPvmi::setPosition(s16 x, s16 y) {
    lock_acquire(&render_lock_);
    if (target_ && display_x_ && display_y_) target_->changed = 1;
    display_x_ = x;
    display_y_ = y;
    changed_ = 1;
    lock_release(&render_lock_);
}

void VeltraVideoPlaybackPvmi::setTargetSize(u16 width, u16 height) {
    lock_acquire(&render_lock_);
    if (width != g_last_w || height != g_last_h) {
        if (target_ && (g_last_w || g_last_h)) target_->changed = 1;
        g_last_w = width;
        g_last_h = height;
    }
    display_w_ = u16(width < screen_w_ ? width : screen_w_);
    display_h_ = u16(height < screen_h_ ? height : screen_h_);
    changed_ = 1;
    lock_release(&render_lock_);
}

void VeltraVideoPlaybackPvmi::setRotation(u16 degrees) {
    lock_acquire(&render_lock_);
    u16 r = degrees == 0 || degrees == 90 || degrees == 270 ? degrees : 90;
    if (r != requested_rotation_) {
        changed_ = 1;
        if (target_) target_->changed = 1;
    }
    requested_rotation_ = r;
    lock_release(&render_lock_);
}

// Frame and source sizes must be even, not 0 and within the screen's longer side (the frame may
// be drawn turned); a refused record is reported and nothing changes.
void VeltraVideoPlaybackPvmi::setParametersSync(void*, PvmiKvp* records, s32 count,
                                                PvmiKvp** failed) {
    static const char* const kKeys[] = {"x-pvmf/video/render/width", "x-pvmf/video/render/height",
                                        "x-pvmf/video/render/display_width",
                                        "x-pvmf/video/render/display_height"};
    u16* fields[] = {&frame_w_, &frame_h_, &source_w_, &source_h_};
    u32 limit = screen_w_ > screen_h_ ? screen_w_ : screen_h_;
    for (s32 i = 0; i < count; i++) {
        const char* key = word_ptr<const char>(records[i].key);
        for (u32 k = 0; k < 4; k++) {
            if (kit_mime_compare(key, kKeys[k]) != 1 || KvpClass(key) != 9) continue;
            u32 v = records[i].value[0];
            if (v == 0 || (v & 1) || v > limit) {
                if (failed) *failed = &records[i];
                break;
            }
            lock_acquire(&render_lock_);
            *fields[k] = u16(v);
            changed_ = 1;
            lock_release(&render_lock_);
            break;
        }
    }
}

u32 VeltraVideoPlaybackPvmi::writeAsync(u8 format_type, u32 format_index, const u8* data,
                                        u32 length, u32, const u32* timestamp, u32, void*) {
    if (state_ == MIO_ST_STOPPED) kit_leave(KIT_LEAVE_FAILED);
    u32 id = ptr_word(data) & 0x7FFFFFFFu;
    u32 stamp = timestamp ? *timestamp : 0;
    if (format_type == 3 && format_index == 3) {
        *end_ = FrameRecord{3, 3, end_marker(), const_cast<u8*>(data), length, id, stamp};
    } else {
        // A frame shorter than the frame size is refused: it would be read past its end.
        if (!data || length < FrameBytes()) kit_leave(KIT_LEAVE_FAILED);
        if (occupied(current_)) {
            // A frame displaced before it was drawn goes back to the node undrawn; one already
            // waiting there goes first, so the node gets every buffer back.
            if (occupied(previous_record_)) CompleteRecord(previous_record_);
            *previous_record_ = *current_;
        }
        *current_ =
            FrameRecord{format_type, format_index, data, const_cast<u8*>(data), length, id, stamp};
    }
    write_pending_ = 8;
    RunIfNotReady(0);
    return id;
}

void VeltraVideoPlaybackPvmi::CompleteRecord(FrameRecord* r) {
    if (peer_) peer_->writeComplete(MIO_SUCCESS, r->command_id, r->frame);
    empty(r);
}

void VeltraVideoPlaybackPvmi::ReleaseHeld() {
    if (!occupied(held_)) return;
    if (held_->command_id == VIDEO_PRIVATE_COPY)
        allocator_->release(allocator_, held_->frame);
    else if (peer_)
        peer_->writeComplete(MIO_SUCCESS, held_->command_id, held_->frame);
    empty(held_);
}

// The held record becomes a private copy of record's pixels (empty when there is no memory).
void VeltraVideoPlaybackPvmi::HoldCopyOf(FrameRecord* r) {
    u8* copy = static_cast<u8*>(allocator_->allocate(allocator_, r->length ? r->length : 1));
    if (copy) memcpy(copy, r->frame, r->length);
    u32 length = copy ? r->length : 0;
    FrameRecord kept = *r;
    if (r == held_) {
        if (peer_) peer_->writeComplete(MIO_SUCCESS, kept.command_id, kept.frame);
    } else {
        ReleaseHeld();
        CompleteRecord(r);
    }
    *held_ = FrameRecord{kept.format_type, kept.format_index,  kept.data,     copy,
                         length,           VIDEO_PRIVATE_COPY, kept.timestamp};
    if (!copy) empty(held_);
}

u32 VeltraVideoPlaybackPvmi::redrawHeld(u32 repaint) {
    if (state_ == MIO_ST_STOPPED) return 1;
    if (repaint) return occupied(held_) ? RenderFrame(held_) : 1;
    if (occupied(previous_record_)) CompleteRecord(previous_record_);
    u32 result = 1;
    if (occupied(current_)) result = RenderFrame(current_);
    if (occupied(current_) && end_->data != end_marker()) {
        ReleaseHeld();
        *held_ = *current_;
        empty(current_);
    } else if (end_->data == end_marker()) {
        if (occupied(current_))
            HoldCopyOf(current_);
        else if (occupied(held_) && held_->command_id != VIDEO_PRIVATE_COPY)
            HoldCopyOf(held_);
        if (peer_) peer_->writeComplete(MIO_SUCCESS, end_->command_id, end_->frame);
        empty(end_);
    }
    write_pending_ = 0;
    return result;
}

bool VeltraVideoPlaybackPvmi::Visible() const {
    if (!target_ || !target_->surface || target_->hidden) return false;
    const GrlImage* surface = grl_deref<GrlImage>(target_->surface);
    if (!surface || !grl_surface_fbr(surface, 0)) return false;
    const ScreenComponent* c = target_;
    for (u32 depth = 0; depth < 64; depth++) {
        if (!screen_component_shown(c)) return false;
        if (c->parent == target_->top || !c->parent) {
            const ScreenComponent* top = grl_deref<ScreenComponent>(target_->top);
            return !top || screen_component_shown(top);
        }
        c = grl_deref<ScreenComponent>(c->parent);
        if (!c) return false;
    }
    return false; // a parent chain that never reaches its top
}

u32 VeltraVideoPlaybackPvmi::RenderFrame(FrameRecord* record) {
    if (!Visible()) {
        if (record == current_) CompleteRecord(current_);
        write_pending_ = 0;
        return 1;
    }
    volatile u32* monitor = grl_object_monitor(target_->surface);
    mon_enter(monitor);
    lock_acquire(&render_lock_);
    const GrlImage* surface = grl_deref<GrlImage>(target_->surface);
    Fbr* fbr = grl_surface_fbr(surface, 0);
    u32 plane = u32(frame_w_) * frame_h_;
    // A frame shorter than the present frame size (the size changed after the write) is not
    // drawn: the blitter would read past it.
    if (record->length >= plane * 3 / 2) {
        const u8* Y = record->frame;
        const u8* U = Y + plane;
        const u8* V = U + (frame_w_ / 2) * frame_h_ / 2;
        if (changed_ || target_->changed) {
            changed_ = 0;
            target_->changed = 0;
            fbr_16_fillrect(fbr, target_->origin_x, target_->origin_y,
                            s32(grl_image_width(surface)), s32(grl_image_height(surface)));
            bool landscape = source_w_ > source_h_;
            bool whole = screen_w_ == u32(target_->width) && screen_h_ == u32(target_->height) &&
                         target_->origin_x == 0 && target_->origin_y == 0;
            effective_rotation_ = landscape && whole ? 270 : 0;
        }
        // Never more than the frame holds.
        s32 sw = source_w_ < frame_w_ ? source_w_ : frame_w_;
        s32 sh = source_h_ < frame_h_ ? source_h_ : frame_h_;
        bool turned = effective_rotation_ == 90 || effective_rotation_ == 270;
        s32 pw = turned ? sh : sw, ph = turned ? sw : sh;
        s32 x, y;
        if (display_mode_) {
            x = target_->origin_x + display_x_;
            y = target_->origin_y + display_y_;
        } else {
            x = target_->origin_x + (target_->width - pw) / 2;
            y = target_->origin_y + (target_->height - ph) / 2;
        }
        // The blitter's mirrored axes count back from the anchor itself, so the anchor is the
        // last column or row of the placed box.
        u32 flags = 0;
        switch (effective_rotation_) {
        case 180:
            flags = 3, x += sw - 1, y += sh - 1;
            break;
        case 90:
            flags = 6, x += sh - 1;
            break;
        case 270:
            flags = 5, y += sw - 1;
            break;
        default:
            break;
        }
        OneRect clip(sw, sh);
        last_flags_ = flags;
        last_position_ = grl_pack(x, y);
        fbr_16_yuv420_blit(fbr, Y, U, V, frame_w_, ptr_word(&clip.ref), last_position_, flags);
        grl_screen_update(surface, grl_deref<GrlDamage>(fbr->damage));
        drawn_++;
    }
    lock_release(&render_lock_);
    write_pending_ = 0;
    mon_exit(monitor);
    return 1;
}

void VeltraVideoPlaybackPvmi::Run() {
    if (write_pending_ == 8 && state_ != MIO_ST_STOPPED) redrawHeld(0);
    MioComponent::Run();
}

s32 VeltraVideoPlaybackPvmi::Perform(u32 requested) {
    switch (requested) {
    case MIO_ST_INIT_REQUESTED:
        state_ = MIO_ST_INITIALISED;
        break;
    case MIO_ST_START_REQUESTED:
        state_ = VIDEO_ST_STARTED;
        break;
    case MIO_ST_PAUSE_REQUESTED:
        state_ = MIO_ST_PAUSED;
        break;
    case MIO_ST_FLUSH_REQUESTED:
    case MIO_ST_DISCARD_REQUESTED:
        state_ = previous_;
        break;
    case MIO_ST_STOP_REQUESTED:
        state_ = MIO_ST_STOPPED;
        if (occupied(held_) && held_->command_id != VIDEO_PRIVATE_COPY &&
            held_->frame != previous_record_->frame && held_->frame != current_->frame)
            CompleteRecord(held_);
        if (occupied(current_)) CompleteRecord(current_);
        if (occupied(previous_record_)) CompleteRecord(previous_record_);
        if (end_->data == end_marker()) {
            if (peer_) peer_->writeComplete(MIO_SUCCESS, end_->command_id, end_->frame);
            empty(end_);
        }
        break;
    default:
        break;
    }
    return MIO_SUCCESS;
}
