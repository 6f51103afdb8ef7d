// The shapes of the renderer natives: each reads its argument slots (the renderer object first),
// checks the references and arrays it passes on, and makes one call into a renderer operation.
// Positions of blits and text are packed into one word; arrays with an offset reach the
// renderer as the address of that element; images as their field areas; regions and fonts as
// the references themselves.
#pragma once

#include "jvm/runtime/objhandle.h"
#include "ruda/grl/fbr/fbr.h"
#include "ruda/port/types.h"

using SpanOp = void (*)(Fbr*, s32, s32, s32);
using FiveOp = void (*)(Fbr*, s32, s32, s32, s32, u32);
using PolygonOp = void (*)(Fbr*, const s32*, const s32*, s32, s32, s32);
using SixOp = void (*)(Fbr*, s32, s32, s32, s32, s32, s32);
using EllipseOp = void (*)(Fbr*, s32, s32, s32, s32, s32, s32, u32);
using TextOp = void (*)(Fbr*, u32, const u16*, s32, u32, bool, u32, bool);
using BlitOp = u32 (*)(Fbr*, const GrlImage*, u32, u32, u32);
using ScaleOp = u32 (*)(Fbr*, u32, const GrlImage*, u32);

u32* call_span(u32* p, SpanOp op);
u32* call_line(u32* p, FiveOp op);
u32* call_rect(u32* p, FiveOp op);
u32* call_polygon(u32* p, PolygonOp op);
u32* call_six(u32* p, SixOp op);
u32* call_ellipse(u32* p, EllipseOp op);
u32* call_chars(u32* p, TextOp op);
u32* call_string(u32* p, TextOp op);
// element_bytes: the size of the pixel array elements that the operation reads.
u32* call_blit(u32* p, BlitOp op, u32 element_bytes);
u32* call_scaled(u32* p, ScaleOp op, u32 element_bytes);
u32* call_yuv(u32* p);

// Bytes of an array's elements (0 for arrays of references).
u32 array_element_bytes(const ObjHandle* array);

// The colour and base natives shared by the kinds. The base is 0 (nothing is drawn) while the
// target's pixels are not an array of the kind's pixel size.
u32* refresh_base(u32* p, u32 element_bytes);
u32 rgb565_of(u32 argb);
u32 widen_565(u32 pixel);
