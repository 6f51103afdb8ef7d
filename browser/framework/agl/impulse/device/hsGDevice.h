// The engine's drawing target: a stack of saved states (matrix and clip records), the public
// drawing entry points, and the protected operations a concrete device overrides. The base
// records clips as device-space rectangles and paths but draws nothing.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/impulse/hsGRefObject.h"
#include "browser/framework/agl/utils/hsGMatrix.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/nq_exceptions.h"

class hsGAttribute;

struct hsGClipPathNode : NqHeapObject {
    hsGClipPathNode* next = nullptr;
    hsPath path;
};

struct hsGDeviceState : NqHeapObject {
    enum : int16_t { kNoClipRect = -32768 };
    hsGDeviceState* previous = nullptr;
    hsGMatrix matrix;
    int16_t clipLeft = 0, clipTop = 0, clipRight = kNoClipRect, clipBottom = 0;
    hsGClipPathNode* clipPaths = nullptr;
    bool onHeap = false;

    bool HasClipRect() const { return clipRight != kNoClipRect; }
    void FreeClipPaths();
};

class hsGDevice : public hsGRefObject {
  public:
    enum : int32_t { kInlineStates = 32 };

    explicit hsGDevice(int32_t kind = 0);
    ~hsGDevice() override;

    virtual void Save();
    virtual void SaveLayer(const hsGRect* bounds, hsGAttribute* attr);
    // At save count 0 throws (kNqExceptionType, kAglErrBadState) and changes nothing.
    virtual void Restore();
    virtual void ReplayInto(hsGDevice* other, uint32_t flags);
    virtual void ClipRect(const hsGRect& r);
    virtual void ClipPath(const hsPath& path);
    virtual void Concat(const hsGMatrix& m);
    virtual hsGMatrix* GetTotalMatrix(hsGMatrix* out);
    virtual void DrawPaint(hsGAttribute* attr);
    virtual void DrawLine(const hsGPoint& p0, const hsGPoint& p1, hsGAttribute* attr);
    virtual void DrawRect(const hsGRect& r, hsGAttribute* attr);
    // count rectangles, each filled with its own colour as DrawRect would after the attribute's
    // SetColor: the attribute is left with the colour of the last one drawn.
    void DrawRects(int32_t count, const hsGRect rects[], const hsGColor colours[], hsGAttribute* attr);
    virtual void DrawOval(const hsGRect& r, hsGAttribute* attr);
    virtual void DrawRoundRect(const hsGRect& r, hsGFixed rx, hsGFixed ry, hsGAttribute* attr);
    virtual void DrawPath(const hsPath& path, hsGAttribute* attr);
    virtual void DrawBitmap(const hsGBitmap& bitmap, hsGFixed x, hsGFixed y, hsGAttribute* attr);
    virtual void DrawText(int32_t byteLength, const void* text, hsGFixed x, hsGFixed y, hsGAttribute* attr);
    virtual void DrawPosText(int32_t byteLength, const void* text, const hsGPoint positions[],
                             const hsGPoint rotations[], hsGAttribute* attr);
    virtual bool GetLocalClipBounds(hsGRect* out);
    virtual bool IntersectLocalClip(hsGRect* r);

    int32_t GetSaveCount() const { return fSaveCount; }
    int32_t Kind() const { return fKind; }
    // Below the save count n throws (kNqExceptionType, kAglErrBadState).
    void RestoreToCount(int32_t n);
    void Translate(hsGFixed dx, hsGFixed dy);
    void Scale(hsGFixed sx, hsGFixed sy, hsGFixed px, hsGFixed py);
    void Rotate(hsGFixed degrees, hsGFixed px, hsGFixed py);
    void RotateSinCos(hsGFixed cosV, hsGFixed sinV, hsGFixed px, hsGFixed py);
    void Skew(hsGFixed kx, hsGFixed ky, hsGFixed px, hsGFixed py);
    void DrawColor(const hsGColor* colour);
    void DrawColor(uint16_t a, uint16_t r, uint16_t g, uint16_t b);
    bool GetInverseMatrix(hsGMatrix* out);
    void MapPoints(int32_t count, const hsGPoint src[], hsGPoint dst[]);
    bool InverseMapPoints(int32_t count, const hsGPoint src[], hsGPoint dst[]);
    bool MapRect(const hsGRect& src, hsGRect* dst);
    bool InverseMapRect(const hsGRect& src, hsGRect* dst);

    const hsGDeviceState* TopState() const { return fTop; }
    const hsGDeviceState* InlineState(int32_t i) const { return &fStates[i]; }

  protected:
    virtual void OnDrawPaint(hsGAttribute* attr);
    virtual void OnDrawLine(const hsGPoint& p0, const hsGPoint& p1, hsGAttribute* attr);
    virtual void OnDrawRect(const hsGRect& r, hsGAttribute* attr);
    // Only non-empty rectangles reach it.
    virtual void OnDrawRects(int32_t count, const hsGRect rects[], const hsGColor colours[],
                             hsGAttribute* attr);
    virtual void OnDrawOval(const hsGRect& r, hsGAttribute* attr);
    virtual void OnDrawRoundRect(const hsGRect& r, hsGFixed rx, hsGFixed ry, hsGAttribute* attr);
    virtual void OnDrawPath(const hsPath& path, hsGAttribute* attr);
    virtual void OnDrawBitmap(const hsGBitmap& bitmap, hsGFixed x, hsGFixed y, hsGAttribute* attr);
    virtual void OnDrawText(int32_t byteLength, const void* text, hsGFixed x, hsGFixed y, hsGAttribute* attr);
    virtual void OnDrawPosText(int32_t byteLength, const void* text, const hsGPoint positions[],
                               const hsGPoint rotations[], hsGAttribute* attr);

    hsGDeviceState* fTop;

  private:
    int32_t fKind;
    int32_t fSaveCount = 0;
    hsGDeviceState fStates[kInlineStates];
};

// Releases a reference object when the scope ends or an exception passes.
template <typename T> class hsGAutoUnref : public NqStackCleanup {
  public:
    explicit hsGAutoUnref(T* obj) : fObj(obj) {}
    ~hsGAutoUnref() override {
        if (fObj) fObj->Release();
    }
    T* get() const { return fObj; }

  private:
    T* fObj;
};
