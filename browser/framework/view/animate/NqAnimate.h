// Timer-driven animations. NqAnimate posts itself a "timer" event every interval while it runs,
// works out the elapsed time within its duration and hands it to apply; it counts repetitions
// and can release itself when it ends. The view animations drive a target view through a
// key-frame interpolator: a move, a move with a resize, a fade and a wipe behind a growing clip.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/graphics/NqGeometry.h"
#include "browser/framework/view/animate/NqInterpolator.h"

class NqView;

class NqAnimate : public NqEventSink {
  public:
    enum : uint8_t { kAutoRelease = 1 };
    // Steps never come closer than this, whatever interval is asked (ms).
    static constexpr int32_t kTimerFloor = 10;

    NqAnimate();
    ~NqAnimate() override;
    bool HandleEvent(NqEvent* event) override;

    virtual void setFlags(uint8_t flags);
    virtual void start();
    virtual void stop();
    // n with bit 15 set runs endlessly; 0 stops the animation.
    virtual void setRepeatCount(uint16_t n);
    virtual void setInterval(int32_t ms);
    virtual void setDuration(int32_t ms);
    virtual void tick();
    virtual void apply(uint32_t elapsed);

    uint8_t getFlags() const { return uint8_t(fAnimFlags & 0xFF); }
    void setAutoRelease(bool on);
    bool isRunning() const { return (fAnimFlags & kRunning) != 0; }
    int32_t getDuration() const { return int32_t(fDuration); }
    int32_t getRepeatCount() const { return fRepeatCount; }

  protected:
    static constexpr uint16_t kRunning = 0x100;
    uint32_t fStartTime = 0;
    uint32_t fInterval = 0;
    uint32_t fDuration = 0;
    int16_t fRepeatCount = 1;
    int16_t fRepeatsDone = 0;
    uint16_t fAnimFlags = 0;
    uint32_t fTimer = 0;
};

// The base of the animations with a target view, of which it holds one reference.
class NqViewAnimate : public NqAnimate {
  public:
    explicit NqViewAnimate(NqView* view);
    ~NqViewAnimate() override;
    void setTarget(NqView* view);
    NqView* getTarget() const { return fView; }

  protected:
    NqView* fView = nullptr;
};

// Moves the view from its location to (x, y) (16.16).
class NqMoveAnimate : public NqViewAnimate {
  public:
    NqMoveAnimate(NqView* view, int32_t x, int32_t y, uint8_t timing);
    void apply(uint32_t elapsed) override;

  private:
    NqInterpolator fInterp{2};
};

// Moves and resizes the view from its frame to the point and size (16.16).
class NqBoundsAnimate : public NqViewAnimate {
  public:
    NqBoundsAnimate(NqView* view, const NqPoint& point, int32_t width, int32_t height,
                    uint8_t timing);
    void setDuration(int32_t ms) override;
    void apply(uint32_t elapsed) override;

  private:
    NqInterpolator fInterp{4};
};

// Shows the view with an alpha going from one value to another (0-255).
class NqFadeAnimate : public NqViewAnimate {
  public:
    NqFadeAnimate(NqView* view, uint8_t from, uint8_t to, uint8_t timing);
    void apply(uint32_t elapsed) override;
    // The alpha of the last step.
    uint8_t getAlpha() const { return fAlpha; }

  private:
    NqInterpolator fInterp{1};
    uint8_t fAlpha;
};

// Reveals the view behind a clip rectangle that grows from its left edge (direction 0) or its
// right edge (direction 1).
class NqWipeAnimate : public NqViewAnimate {
  public:
    NqWipeAnimate(NqView* view, uint8_t direction);
    void start() override;
    void apply(uint32_t elapsed) override;

  private:
    NqInterpolator fInterp{1};
    int32_t fLastEdge = 0;
    uint8_t fDirection;
};
