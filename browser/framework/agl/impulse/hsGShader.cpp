// The shader base: local matrix, flattening and the alpha rows.
#include "browser/framework/agl/impulse/hsGShader.h"

#include "browser/framework/agl/impulse/hsGBitmap.h"

hsGShader::hsGShader() : hsGEffect(0) {
    fLocalMatrix.Reset();
}

hsGShader::hsGShader(const uint8_t** cursor, hsGFixed targetSize) : hsGEffect(cursor, targetSize) {
    for (int32_t i = 0; i < 9; i++)
        fLocalMatrix.fMat[i] = hsGFixed(hsGEffectGet32(*cursor + 4 * i));
    *cursor += 36;
}

int32_t hsGShader::Flatten(uint8_t* buffer) const {
    int32_t n = hsGEffect::Flatten(buffer);
    if (buffer)
        for (int32_t i = 0; i < 9; i++)
            hsGEffectPut32(buffer + n + 4 * i, uint32_t(fLocalMatrix.fMat[i]));
    return n + 36;
}

bool hsGShader::SetContext(const hsGBitmap&, const hsGAttribute&, const hsGMatrix*) {
    return true;
}

void hsGShader::ShadeRow(int32_t, int32_t, uint32_t[], int32_t) {}

void hsGShader::ShadeAlpha(int32_t x, int32_t y, uint8_t alpha[], int32_t count) {
    if (IsOpaque()) {
        for (int32_t i = 0; i < count; i++)
            alpha[i] = 0xFF;
        return;
    }
    uint32_t buffer[32];
    while (count > 0) {
        int32_t n = count < 32 ? count : 32;
        ShadeRow(x, y, buffer, n);
        for (int32_t i = 0; i < n; i++)
            alpha[i] = uint8_t(hsGGetA32(buffer[i]));
        alpha += n;
        x += n;
        count -= n;
    }
}

void hsGShader::SetLocalMatrix(const hsGMatrix* m) {
    if (m)
        fLocalMatrix = *m;
    else
        fLocalMatrix.Reset();
}
