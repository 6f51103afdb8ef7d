// Key-frame interpolation: a time in milliseconds becomes a vector of values between timed key
// frames. Every key frame carries the same number of 32-bit values and says how the stretch
// that ends at it is timed (linear, eased, a cubic timing curve of its own, or held). All
// arithmetic is 16.16 fixed point.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"

struct NqMID;

// A cubic timing curve from (0, 0) through B and C to (1, 1); the points in 16.16, 0..1.0.
struct NqTimingCurve {
    int32_t bx, by, cx, cy;
};

class NqInterpolator : public NqHeapObject {
  public:
    static constexpr int32_t kScalar1 = 0x10000;
    static constexpr int32_t kRepeatForever = 0x7FFFFFFF;
    // Timing of the stretch that ends at a key frame.
    enum Flags : uint8_t {
        kLinear_Flag = 0,
        kEaseIn_Flag = 1,
        kEaseOut_Flag = 2,
        kEaseInOut_Flag = 3,
        kHold_Flag = 4,
        kCurve_Flag = 8,
    };
    // Answers of evaluate.
    enum Result : int32_t { kNone_Result = 0, kSame_Result = 1, kChanged_Result = 2 };

    explicit NqInterpolator(uint16_t valueCount = 0);
    ~NqInterpolator();
    NqInterpolator(const NqInterpolator&) = delete;
    NqInterpolator& operator=(const NqInterpolator&) = delete;

    void setValueCount(uint16_t count);
    uint16_t getValueCount() const { return fValueCount; }
    uint16_t getKeyFrameCount() const { return fKeyFrameCount; }
    void removeAll();
    // A key frame at time with fValueCount values; an existing key frame at that time is
    // replaced. The second form times the stretch by the curve (flags kCurve_Flag); its points
    // are kept within 0..1.0.
    void addKeyFrame(uint32_t time, const int32_t values[], uint8_t flags);
    void addKeyFrame(uint32_t time, const int32_t values[], const NqTimingCurve& curve);
    // Moves the last of exactly two key frames to time (and the end time with it).
    void setEndTime(uint32_t time);
    void setRepeat(int32_t count, bool hold) {
        fRepeat = count;
        fHold = hold;
    }
    bool getRepeat(int32_t* count) const {
        if (count) *count = fRepeat;
        return fHold;
    }
    void resetLastTime() { fLastTime = 0; }
    // False without key frames; else the end time and, when asked, the first key time.
    bool getTimes(uint32_t* end, uint32_t* start = nullptr) const;
    int32_t repetitionAt(uint32_t time) const;
    // The values at time into values (when given): kNone_Result (nothing written), else
    // kChanged_Result when the normalised time differs from the last evaluation's.
    int32_t evaluate(uint32_t time, int32_t values[]);

    // The timing curve's y for x (16.16, clamped to 0..1.0).
    static int32_t EvalCurve(const NqTimingCurve& curve, int32_t x);

    // A key frame's record in the handle.
    struct KeyFrame;

  private:
    int32_t stride() const;
    KeyFrame* frameAt(uint8_t* base, int32_t index) const;
    KeyFrame* insertAt(uint32_t time);
    NqMID* fKeyFrames = nullptr;
    uint32_t fEndTime = 0;
    uint32_t fLastTime = 0;
    int32_t fRepeat = kScalar1;
    uint16_t fValueCount = 0;
    uint16_t fKeyFrameCount = 0;
    bool fHold = false;
};
