// The natives of the 16-bit colour renderer (RGB565 targets, the foreground colour with its alpha).
#include "native/com/veltra/grl/renderer_calls.h"
#include "native/stub_preamble.h"

NATIVE_METHOD("com/veltra/grl/Renderer16", "span", "(III)V", r16_span) {
    return call_span(p, fbr_16_span);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "line", "(IIIII)V", r16_line) {
    return call_line(p, fbr_16_line);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "rect", "(IIIII)V", r16_rect) {
    return call_rect(p, fbr_16_fillrect_pattern);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "polygon", "([I[IIIIII)V", r16_polygon) {
    return call_polygon(p, fbr_16_polygon);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "triangle", "(IIIIII)V", r16_triangle) {
    return call_six(p, fbr_16_triangle);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "arc", "(IIIIII)V", r16_arc) {
    return call_six(p, fbr_16_arc);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "ellipseArc", "(IIIIIII)V", r16_ellipseArc) {
    return call_ellipse(p, fbr_16_ellipse_arc);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "chars",
              "(Lcom/veltra/grl/freetype/FreeTypeSize;[CIIIIZIZ)V", r16_chars) {
    return call_chars(p, fbr_16_text);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "string",
              "(Lcom/veltra/grl/freetype/FreeTypeSize;Ljava/lang/String;IIZIZ)V", r16_string) {
    return call_string(p, fbr_16_text);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "blitMask1", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16_blitMask1) {
    return call_blit(p, fbr_16_blitMask1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "blitBitmap1", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16_blitBitmap1) {
    return call_blit(p, fbr_16_blitBitmap1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "blitIndexed8", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16_blitIndexed8) {
    return call_blit(p, fbr_16_blitIndexed8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "blitMask8", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16_blitMask8) {
    return call_blit(p, fbr_16_blitMask8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "blitS16", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16_blitS16) {
    return call_blit(p, fbr_16_16_blit, 2);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "blitS16Key", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16_blitS16Key) {
    return call_blit(p, fbr_16_16_blitTransRectangular, 2);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "blitS32Alpha", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16_blitS32Alpha) {
    return call_blit(p, fbr_16_blitS32Alpha, 4);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "blitS32Key", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16_blitS32Key) {
    return call_blit(p, fbr_16_blitS32Key, 4);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "yuv",
              "(Lcom/veltra/grl/Bitmap;Lcom/veltra/grl/Bitmap;Lcom/veltra/grl/Bitmap;[SIII)V",
              r16_yuv) {
    return call_yuv(p);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "scaledBitmap1", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16_scaledBitmap1) {
    return call_scaled(p, fbr_16_scaledBitmap1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "scaledIndexed8", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16_scaledIndexed8) {
    return call_scaled(p, fbr_16_scaledIndexed8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "scaledMask8", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16_scaledMask8) {
    return call_scaled(p, fbr_16_scaledMask8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "scaledS16Key", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16_scaledS16Key) {
    return call_scaled(p, fbr_16_scaledS16Key, 2);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "scaledS32Key", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16_scaledS32Key) {
    return call_scaled(p, fbr_16_scaledS32Key, 4);
}

NATIVE_METHOD("com/veltra/grl/Renderer16", "scaledS32Alpha", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16_scaledS32Alpha) {
    return call_scaled(p, fbr_16_scaledS32Alpha, 4);
}
