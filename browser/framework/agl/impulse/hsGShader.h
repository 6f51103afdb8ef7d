// The shader base: a flattenable effect with a local matrix that produces premultiplied 32-bit
// source colours (and their alphas) for a row, told the device, attribute and matrix before a
// drawing. The bitmap and gradient shaders derive from it.
#pragma once

#include <cstdint>

#include "browser/framework/agl/effects/hsGEffect.h"
#include "browser/framework/agl/utils/hsGMatrix.h"

class hsGAttribute;
class hsGBitmap;
class hsGBlitter;

class hsGShader : public hsGEffect {
  public:
    hsGShader();
    // Reads the base part and the local matrix.
    hsGShader(const uint8_t** cursor, hsGFixed targetSize);

    // The base part followed by the 36-byte local matrix.
    int32_t Flatten(uint8_t* buffer) const override;
    // Told the device, attribute and matrix (null for the identity) before a drawing; false when
    // the shader cannot draw under them.
    virtual bool SetContext(const hsGBitmap& device, const hsGAttribute& attr, const hsGMatrix* matrix);
    virtual bool IsOpaque() const { return false; }
    // count premultiplied colours of row y from x.
    virtual void ShadeRow(int32_t x, int32_t y, uint32_t colors[], int32_t count);
    // count alphas of row y from x.
    virtual void ShadeAlpha(int32_t x, int32_t y, uint8_t alpha[], int32_t count);
    // null for the identity.
    void SetLocalMatrix(const hsGMatrix* m);
    const hsGMatrix& LocalMatrix() const { return fLocalMatrix; }
    // A blitter of the shader's own, or null.
    virtual hsGBlitter* CreateBlitter(const hsGBitmap&, const hsGAttribute&, const hsGMatrix*, int32_t maskType) {
        (void)maskType;
        return nullptr;
    }

  protected:
    hsGMatrix fLocalMatrix;
};
