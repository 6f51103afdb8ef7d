// The natives of the 32-bit RGB renderer (targets whose top byte carries no alpha).
#include "native/com/veltra/grl/renderer_calls.h"
#include "native/stub_preamble.h"

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "span", "(III)V", r32rgb_span) {
    return call_span(p, fbr_32RGB_span);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "line", "(IIIII)V", r32rgb_line) {
    return call_line(p, fbr_32RGB_line);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "rect", "(IIIII)V", r32rgb_rect) {
    return call_rect(p, fbr_32RGB_fillrect_pattern);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "polygon", "([I[IIIIII)V", r32rgb_polygon) {
    return call_polygon(p, fbr_32RGB_polygon);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "triangle", "(IIIIII)V", r32rgb_triangle) {
    return call_six(p, fbr_32RGB_triangle);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "arc", "(IIIIII)V", r32rgb_arc) {
    return call_six(p, fbr_32RGB_arc);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "ellipseArc", "(IIIIIII)V", r32rgb_ellipseArc) {
    return call_ellipse(p, fbr_32RGB_ellipse_arc);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "chars",
              "(Lcom/veltra/grl/freetype/FreeTypeSize;[CIIIIZIZ)V", r32rgb_chars) {
    return call_chars(p, fbr_32RGB_text);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "string",
              "(Lcom/veltra/grl/freetype/FreeTypeSize;Ljava/lang/String;IIZIZ)V", r32rgb_string) {
    return call_string(p, fbr_32RGB_text);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "blitMask1", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32rgb_blitMask1) {
    return call_blit(p, fbr_32RGB_blitMask1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "blitBitmap1", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32rgb_blitBitmap1) {
    return call_blit(p, fbr_32RGB_blitBitmap1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "blitIndexed8", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32rgb_blitIndexed8) {
    return call_blit(p, fbr_32RGB_blitIndexed8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "blitMask8", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32rgb_blitMask8) {
    return call_blit(p, fbr_32RGB_blitMask8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "blitS16Key", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32rgb_blitS16Key) {
    return call_blit(p, fbr_32RGB_blitS16Key, 2);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "blitS32Alpha", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32rgb_blitS32Alpha) {
    return call_blit(p, fbr_32RGB_blitS32Alpha, 4);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "blitS32Key", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r32rgb_blitS32Key) {
    return call_blit(p, fbr_32RGB_32RGB_blitTransRectangular, 4);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "scaledBitmap1", "([SLcom/veltra/grl/Bitmap;[S)V",
              r32rgb_scaledBitmap1) {
    return call_scaled(p, fbr_32RGB_scaledBitmap1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "scaledIndexed8", "([SLcom/veltra/grl/Bitmap;[S)V",
              r32rgb_scaledIndexed8) {
    return call_scaled(p, fbr_32RGB_scaledIndexed8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "scaledMask8", "([SLcom/veltra/grl/Bitmap;[S)V",
              r32rgb_scaledMask8) {
    return call_scaled(p, fbr_32RGB_scaledMask8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "scaledS16Key", "([SLcom/veltra/grl/Bitmap;[S)V",
              r32rgb_scaledS16Key) {
    return call_scaled(p, fbr_32RGB_scaledS16Key, 2);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "scaledS32Key", "([SLcom/veltra/grl/Bitmap;[S)V",
              r32rgb_scaledS32Key) {
    return call_scaled(p, fbr_32RGB_scaledS32Key, 4);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "scaledS32Alpha", "([SLcom/veltra/grl/Bitmap;[S)V",
              r32rgb_scaledS32Alpha) {
    return call_scaled(p, fbr_32RGB_scaledS32Alpha, 4);
}
