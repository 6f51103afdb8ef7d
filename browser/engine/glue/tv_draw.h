// The drawing glue the engine calls: each operation forwards to the page view's painter (the
// measuring ones to a painter without a canvas when there is no page view), every painter call
// that draws inside an exception frame so that a failure in the canvas stays there. Text is
// split at soft hyphens (U+00AD), which are neither measured nor drawn. The engine's text
// attributes become painter styles through the engine's font table: entry 0 the default font
// at the skin's text size for "ui:font.text-size", entry 1 the fixed-width font, then the named
// families the device has.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/glue/tv_painter.h"

class NqView;

// The drawing target (null clears it): the page view (a TVPageView, or any view in tests that
// do not scroll) and its painter.
void TVDrawSetPageView(NqView* view, TVPainter* painter);
TVPainter* TVDrawPainter(); // the page view's painter, else one without a canvas or view
NqView* TVDrawPageView();

// The layout's font family record (name and base size).
using TVFontFamily = FontFamily;
// The table and its count, built again when the skin changed or the fonts were forgotten.
const TVFontFamily* TVDrawGetDefaultFont(int32_t* count);
void TVDrawForgetFonts(); // "ui:font.text-size" changed
// The painter style of an engine text attribute.
TVStyle TVStyleFromAttr(const TextAttr* attr);
// While a layout runs, the measures of short texts are kept and answered again for the same
// text, painter and style (a layout measures the same words many times: cells in each pass,
// line heights); a new page view, forgotten fonts and the end of the outermost layout drop them.
void TVDrawMeasureCacheBegin();
void TVDrawMeasureCacheEnd();

void TVDrawText(const char* text, int32_t length, const TextAttr* attr, int32_t x, int32_t y,
                int32_t extra);
void TVDrawTextSelected(const char* text, int32_t length, const TextAttr* attr, int32_t x, int32_t y);
void TVDrawCaret(int32_t x, int32_t y, const TextAttr* attr);
void TVDrawGetFontMetrics(const TextAttr* attr, int16_t* zero, int16_t* height, int16_t* ascent);
void TVDrawBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t color);
void TVDrawSpecial(int32_t type, uint32_t flags, int32_t x, int32_t y);
void TVDrawSpecialSize(int32_t type, int16_t* width, int16_t* height, int16_t* zero);
void TVDrawControlMetrics(int32_t type, int16_t* a, int16_t* b);
void TVDrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t themed);
// data: a handle of raw "CF" picture bytes. False when refused.
bool TVDrawRawImage(int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcX, int32_t srcY,
                    uint32_t data);
void TVDrawFillRect(uint32_t ignored, uint32_t color, int32_t x, int32_t y, int32_t w, int32_t h);
void TVDrawClip(int32_t x, int32_t y, int32_t w, int32_t h);
void TVDrawRestore();
void TVDrawInvalidateRect(int32_t x, int32_t y, int32_t w, int32_t h);
// The engine's scroll state to the page view (nothing without one).
void TVDrawScrollChanged(int16_t total, int16_t position, int16_t visible);
void TVDrawZeroPair(int16_t* a, int16_t* b);
void TVDrawNoOp(...);
void TVDebugPrint(const char* text);
void TVDebugFlush();
uint32_t TVDrawListHook(uint32_t value, ...);
void TVDrawListEnd();
uint32_t TVUiEventFilter(uint32_t value, ...);
// A decoded picture drawn into the rectangle on the page view's canvas (the image's draw result);
// the image contexts alive (for the tests).
// On the page view an animated picture plays (looping) once resumed, from its first draw or
// from the resume when it was drawn before, each new frame marking its rectangle; pause and
// resume stop and restart its clock.
int32_t ICImageDraw(uint32_t instance, int32_t x, int32_t y, int32_t w, int32_t h);
// A background picture over a box: tiles of its natural size from the destination's top left
// (mode 0 both ways, 1 one row, 2 one column, 4 one tile; 3 stretched over the destination),
// clipped to the part from the anchor to the destination's end that lies in the box. 0 when
// something was drawn.
int32_t ICImageDrawWhole(uint32_t instance, uint32_t mode, int32_t x, int32_t y, int32_t w,
                         int32_t h, int32_t anchorX, int32_t anchorY, int32_t boxX, int32_t boxY,
                         int32_t boxW, int32_t boxH);
void ICImagePause(uint32_t instance);
// The resume marks the picture playing: 1 when it set a paused (or never started) animation
// going, 0 when there was nothing to resume now (playing already, or not drawn yet: it then
// plays from its first draw).
int32_t ICImageResume(uint32_t instance);
int32_t ICImageContextCount();
// Painter calls that an exception left (for the tests).
int32_t TVDrawDroppedCount();
// The draw list's painter of the page view (texts, pictures and their placeholders, rules,
// fields and buttons through the calls above), for DrawListSetPainter.
const DrawListPainter* TVDrawListPainter();
