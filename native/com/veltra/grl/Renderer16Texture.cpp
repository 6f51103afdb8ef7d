// The natives of the 16-bit texture renderer (RGB565 targets, the texels of a texture picture).
#include "native/com/veltra/grl/renderer_calls.h"
#include "native/stub_preamble.h"

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "span", "(III)V", r16t_span) {
    return call_span(p, fbr_16t_span);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "line", "(IIIII)V", r16t_line) {
    return call_line(p, fbr_16t_line);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "rect", "(IIIII)V", r16t_rect) {
    return call_rect(p, fbr_16t_fillrect_pattern);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "polygon", "([I[IIIIII)V", r16t_polygon) {
    return call_polygon(p, fbr_16t_polygon);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "triangle", "(IIIIII)V", r16t_triangle) {
    return call_six(p, fbr_16t_triangle);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "arc", "(IIIIII)V", r16t_arc) {
    return call_six(p, fbr_16t_arc);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "ellipseArc", "(IIIIIII)V", r16t_ellipseArc) {
    return call_ellipse(p, fbr_16t_ellipse_arc);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "chars",
              "(Lcom/veltra/grl/freetype/FreeTypeSize;[CIIIIZIZ)V", r16t_chars) {
    return call_chars(p, fbr_16t_text);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "string",
              "(Lcom/veltra/grl/freetype/FreeTypeSize;Ljava/lang/String;IIZIZ)V", r16t_string) {
    return call_string(p, fbr_16t_text);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "blitMask1", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16t_blitMask1) {
    return call_blit(p, fbr_16t_blitMask1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "blitBitmap1", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16t_blitBitmap1) {
    return call_blit(p, fbr_16t_blitBitmap1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "blitMask8", "(Lcom/veltra/grl/Bitmap;[SIII)V",
              r16t_blitMask8) {
    return call_blit(p, fbr_16t_blitMask8, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "scaledBitmap1", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16t_scaledBitmap1) {
    return call_scaled(p, fbr_16t_scaledBitmap1, 1);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "scaledMask8", "([SLcom/veltra/grl/Bitmap;[S)V",
              r16t_scaledMask8) {
    return call_scaled(p, fbr_16t_scaledMask8, 1);
}
