// The natives of the 32-bit ARGB renderer (targets with an alpha channel).
#include "native/com/veltra/grl/renderer_calls.h"
#include "native/stub_preamble.h"

NATIVE_METHOD("com/veltra/grl/Renderer32", "span", "(III)V", r32_span) {
    return call_span(p, fbr_32_span);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "line", "(IIIII)V", r32_line) {
    return call_line(p, fbr_32_line);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "rect", "(IIIII)V", r32_rect) {
    return call_rect(p, fbr_32_fillrect_pattern);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "polygon", "([I[IIIIII)V", r32_polygon) {
    return call_polygon(p, fbr_32_polygon);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "triangle", "(IIIIII)V", r32_triangle) {
    return call_six(p, fbr_32_triangle);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "arc", "(IIIIII)V", r32_arc) {
    return call_six(p, fbr_32_arc);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "ellipseArc", "(IIIIIII)V", r32_ellipseArc) {
    return call_ellipse(p, fbr_32_ellipse_arc);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "chars",
              "(Lcom/veltra/grl/freetype/FreeTypeSize;[CIIIIZIZ)V", r32_chars) {
    return call_chars(p, fbr_32_text);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "string",
              "(Lcom/veltra/grl/freetype/FreeTypeSize;Ljava/lang/String;IIZIZ)V", r32_string) {
    return call_string(p, fbr_32_text);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "blitMask1", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32_blitMask1) {
    return call_blit(p, fbr_32_blitMask1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "blitBitmap1", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32_blitBitmap1) {
    return call_blit(p, fbr_32_blitBitmap1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "blitIndexed8", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32_blitIndexed8) {
    return call_blit(p, fbr_32_blitIndexed8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "blitMask8", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32_blitMask8) {
    return call_blit(p, fbr_32_blitMask8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "blitS16Key", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32_blitS16Key) {
    return call_blit(p, fbr_32_blitS16Key, 2);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "blitS32Alpha", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32_blitS32Alpha) {
    return call_blit(p, fbr_32_blitS32Alpha, 4);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "blitS32Key", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32_blitS32Key) {
    return call_blit(p, fbr_32_blitS32Key, 4);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "scaledBitmap1", "([SLcom/veltra/grl/Bitmap;[S)V",
              r32_scaledBitmap1) {
    return call_scaled(p, fbr_32_scaledBitmap1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "scaledIndexed8", "([SLcom/veltra/grl/Bitmap;[S)V",
              r32_scaledIndexed8) {
    return call_scaled(p, fbr_32_scaledIndexed8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "scaledMask8", "([SLcom/veltra/grl/Bitmap;[S)V",
              r32_scaledMask8) {
    return call_scaled(p, fbr_32_scaledMask8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "scaledS16Key", "([SLcom/veltra/grl/Bitmap;[S)V",
              r32_scaledS16Key) {
    return call_scaled(p, fbr_32_scaledS16Key, 2);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "scaledS32Key", "([SLcom/veltra/grl/Bitmap;[S)V",
              r32_scaledS32Key) {
    return call_scaled(p, fbr_32_scaledS32Key, 4);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "scaledS32Alpha", "([SLcom/veltra/grl/Bitmap;[S)V",
              r32_scaledS32Alpha) {
    return call_scaled(p, fbr_32_scaledS32Alpha, 4);
}
