// The natives of the 16-bit XOR renderer (RGB565 targets, exclusive-or with the XOR colour).
#include "native/com/veltra/grl/renderer_calls.h"
#include "native/stub_preamble.h"

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "span", "(III)V", r16x_span) {
    return call_span(p, fbr_16x_span);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "line", "(IIIII)V", r16x_line) {
    return call_line(p, fbr_16x_line);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "rect", "(IIIII)V", r16x_rect) {
    return call_rect(p, fbr_16x_fillrect_pattern);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "polygon", "([I[IIIIII)V", r16x_polygon) {
    return call_polygon(p, fbr_16x_polygon);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "triangle", "(IIIIII)V", r16x_triangle) {
    return call_six(p, fbr_16x_triangle);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "arc", "(IIIIII)V", r16x_arc) {
    return call_six(p, fbr_16x_arc);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "ellipseArc", "(IIIIIII)V", r16x_ellipseArc) {
    return call_ellipse(p, fbr_16x_ellipse_arc);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "chars",
              "(Lcom/veltra/grl/freetype/FreeTypeSize;[CIIIIZIZ)V", r16x_chars) {
    return call_chars(p, fbr_16x_text);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "string",
              "(Lcom/veltra/grl/freetype/FreeTypeSize;Ljava/lang/String;IIZIZ)V", r16x_string) {
    return call_string(p, fbr_16x_text);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "blitMask1", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16x_blitMask1) {
    return call_blit(p, fbr_16x_blitMask1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "blitBitmap1", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16x_blitBitmap1) {
    return call_blit(p, fbr_16x_blitBitmap1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "blitIndexed8", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16x_blitIndexed8) {
    return call_blit(p, fbr_16x_blitIndexed8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "blitMask8", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16x_blitMask8) {
    return call_blit(p, fbr_16x_blitMask8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "blitS16", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16x_blitS16) {
    return call_blit(p, fbr_16x_blitS16, 2);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "blitS16Key", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16x_blitS16Key) {
    return call_blit(p, fbr_16x_blitS16Key, 2);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "blitS32Alpha", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16x_blitS32Alpha) {
    return call_blit(p, fbr_16x_blitS32Alpha, 4);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "blitS32Key", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16x_blitS32Key) {
    return call_blit(p, fbr_16x_blitS32Key, 4);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "scaledBitmap1", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16x_scaledBitmap1) {
    return call_scaled(p, fbr_16x_scaledBitmap1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "scaledIndexed8", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16x_scaledIndexed8) {
    return call_scaled(p, fbr_16x_scaledIndexed8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "scaledMask8", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16x_scaledMask8) {
    return call_scaled(p, fbr_16x_scaledMask8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "scaledS16Key", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16x_scaledS16Key) {
    return call_scaled(p, fbr_16x_scaledS16Key, 2);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "scaledS32Key", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16x_scaledS32Key) {
    return call_scaled(p, fbr_16x_scaledS32Key, 4);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Xor", "scaledS32Alpha", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16x_scaledS32Alpha) {
    return call_scaled(p, fbr_16x_scaledS32Alpha, 4);
}
