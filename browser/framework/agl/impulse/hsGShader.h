// The operations of a shader that the blitters and the attribute call: a shader produces
// premultiplied 32-bit source colours for a row. The shaders themselves (bitmap and gradient
// shaders) derive from this class.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGRefObject.h"

class hsGAttribute;
class hsGBitmap;
class hsGBlitter;
struct hsGMatrix;

class hsGShader : public hsGRefObject {
  public:
    // Told the device, attribute and matrix before a drawing.
    virtual bool SetContext(const hsGBitmap& device, const hsGAttribute& attr,
                            const hsGMatrix* matrix) = 0;
    // count premultiplied colours of row y from x.
    virtual void ShadeRow(int32_t x, int32_t y, uint32_t colors[], int32_t count) = 0;
    virtual bool IsOpaque() const = 0;
    // A blitter of the shader's own, or null.
    virtual hsGBlitter* CreateBlitter(const hsGBitmap&, const hsGAttribute&, const hsGMatrix*) {
        return nullptr;
    }
};
