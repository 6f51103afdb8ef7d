// The video output component: planar YUV 4:2:0 frames written by the output node are drawn
// into the drawing surface of a Java screen component (the display target) through the graphics
// library's blitter, centred or at a set place, turned by 270 degrees when a landscape video
// fills the portrait screen; the frame on screen stays borrowed from the node until the next
// one replaces it, and a private copy of the last frame is kept after the end of data so that
// a repaint can draw it again.
#pragma once

#include "ruda/grl/screen_component.h"
#include "ruda/pvmedia/mio/mio_component.h"

struct FrameRecord {
    u32 format_type;
    u32 format_index;
    const u8* data; // the write's data pointer, or the end-of-data marker
    u8* frame;      // the pixels; not null: the record is occupied
    u32 length;
    u32 command_id; // VIDEO_PRIVATE_COPY: the pixels are the component's own copy
    u32 timestamp;
};

constexpr u32 VIDEO_PRIVATE_COPY = 0xFFFFFFFFu;
constexpr u32 VIDEO_END_MARKER = 0xdeaddead;
constexpr u32 VIDEO_ST_STARTED = 7;

class VeltraVideoPlaybackPvmi : public MioComponent {
  public:
    explicit VeltraVideoPlaybackPvmi(KitAllocator* allocator = &kit_heap_allocator);
    ~VeltraVideoPlaybackPvmi() override;

    // For the player interface and handle.
    void attachDisplay(ScreenComponent* target, u32 mode);
    void setPosition(s16 x, s16 y);
    void setTargetSize(u16 width, u16 height);
    void setRotation(u16 degrees);
    u16 getVideoWidth() const { return source_w_; }
    u16 getVideoHeight() const { return source_h_; }
    s16 getPositionX() const { return display_x_; }
    s16 getPositionY() const { return display_y_; }
    u16 getTargetWidth() const { return display_w_; }
    u16 getTargetHeight() const { return display_h_; }
    u16 getRotation() const { return requested_rotation_; }
    // 0: the engine thread's drawing of a written frame; 1: a repaint of the held frame.
    u32 redrawHeld(u32 repaint);

    // Inspection.
    u16 FrameWidth() const { return frame_w_; }
    u16 FrameHeight() const { return frame_h_; }
    u16 EffectiveRotation() const { return effective_rotation_; }
    u32 LastFlags() const { return last_flags_; }
    u32 LastPosition() const { return last_position_; }
    u32 Drawn() const { return drawn_; }
    const FrameRecord* Held() const { return held_; }
    // Resets the process-wide last requested size (tests: each component as the first).
    static void ResetTargetRequest();

    bool ConstructionComplete() override { return current_ != nullptr; }
    bool CancelsDiscard() override { return true; }
    void setParametersSync(void* handle, PvmiKvp* records, s32 count, PvmiKvp** failed) override;
    u32 writeAsync(u8 format_type, u32 format_index, const u8* data, u32 length, u32 sequence,
                   const u32* timestamp, u32 flags, void* context) override;
    s32 Perform(u32 requested_state) override;
    void Run() override;

  private:
    bool Visible() const;
    u32 RenderFrame(FrameRecord* record);
    void CompleteRecord(FrameRecord* record);
    void ReleaseHeld();
    void HoldCopyOf(FrameRecord* record);
    u32 FrameBytes() const { return u32(frame_w_) * frame_h_ * 3 / 2; }

    ScreenComponent* target_ = nullptr;
    FrameRecord* current_ = nullptr;
    FrameRecord* previous_record_ = nullptr;
    FrameRecord* held_ = nullptr;
    FrameRecord* end_ = nullptr;
    LockWord render_lock_ = 0;
    u32 screen_w_ = 176, screen_h_ = 220;
    s16 display_x_ = 0, display_y_ = 0;
    u16 frame_w_ = 176, frame_h_ = 144;
    u16 source_w_ = 176, source_h_ = 144;
    u16 display_w_ = 176, display_h_ = 144;
    u16 display_mode_ = 0;
    u16 changed_ = 0;
    u16 requested_rotation_ = 90;
    u16 effective_rotation_ = 90;
    u32 write_pending_ = 0;
    u32 last_flags_ = 0, last_position_ = 0, drawn_ = 0;
};
