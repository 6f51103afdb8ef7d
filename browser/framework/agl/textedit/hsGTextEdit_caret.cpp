// The text-edit engine's caret: moves and deletions by MoveCaret, words, and the caret and
// selection drawn by the caret painter.
#include "browser/framework/agl/impulse/device/hsGDevice.h"
#include "browser/framework/agl/textedit/hsGTextEdit.h"
#include "browser/framework/agl/utils/path/hsPath.h"

namespace {

constexpr hsGFixed kPixel = 0x10000;

} // namespace

bool hsGTextEdit::MoveCaret(int32_t direction, uint32_t flags) {
    int32_t anchor, end;
    int32_t length = GetSelection(&anchor, &end);
    int32_t lo = anchor < end ? anchor : end, hi = anchor < end ? end : anchor;
    int32_t textLength = Length();
    bool extend = flags & kExtend_MoveFlag;
    int32_t newAnchor = anchor, newEnd = end;
    auto place = [&](int32_t at) { newAnchor = newEnd = at; };
    switch (direction) {
    case kBack_Move:
        if (extend)
            newEnd = end - fBytesPerChar < 0 ? 0 : end - fBytesPerChar;
        else if (length)
            place(lo);
        else
            place(lo - fBytesPerChar < 0 ? 0 : lo - fBytesPerChar);
        break;
    case kForward_Move:
        if (extend)
            newEnd = end + fBytesPerChar > textLength ? textLength : end + fBytesPerChar;
        else if (length)
            place(hi);
        else
            place(lo + fBytesPerChar > textLength ? textLength : lo + fBytesPerChar);
        break;
    case kLineUp_Move:
    case kLineDown_Move: {
        hsGPoint p;
        hsGFixed ascent, descent;
        fData->fLines.CaretPoint(end, &p, &ascent, &descent, nullptr, -1);
        hsGFixed y = direction == kLineUp_Move ? p.y - ascent - kPixel : p.y + descent + kPixel;
        int32_t target = fData->fLines.HitTest(p.x, y, nullptr);
        if (extend)
            newEnd = target;
        else if (length)
            place(direction == kLineUp_Move ? lo : hi);
        else
            place(target);
        break;
    }
    case kDeleteBack_Move:
        if (length) {
            DeleteText(lo, length);
            place(lo);
        } else if (lo > 0) {
            DeleteText(lo - fBytesPerChar, fBytesPerChar);
            place(lo - fBytesPerChar);
        } else {
            return false;
        }
        break;
    default:
        return false;
    }
    bool changed = newAnchor != anchor || newEnd != end;
    SetSelection(newAnchor, newEnd);
    return changed || direction == kDeleteBack_Move;
}

bool hsGTextEdit::FindWord(int32_t offset, int32_t* start, int32_t* end) {
    int32_t length = Length();
    int32_t step = fBytesPerChar;
    if (length < step) {
        if (start) *start = 0;
        if (end) *end = 0;
        return false;
    }
    offset = ClampOffset(offset);
    int32_t at;
    if (offset >= length) {
        at = length - step;
    } else {
        at = offset;
        // A blank right after a word ends that word.
        if (CharAt(at) <= 32 && at >= step && CharAt(at - step) > 32) at -= step;
    }
    bool word = CharAt(at) > 32;
    int32_t s = at, e = at + step;
    while (s >= step && (CharAt(s - step) > 32) == word)
        s -= step;
    while (e + step <= length && (CharAt(e) > 32) == word)
        e += step;
    if (start) *start = s;
    if (end) *end = e;
    return word;
}

// --- the caret and the selection on the device -------------------------------------------------

void hsGTextEdit::CaretMetrics(int32_t offset, int32_t affinity, hsGPoint* point, hsGFixed* ascent,
                               hsGFixed* descent, hsGFixed* width) {
    hsGPoint p = {0, 0};
    fData->fLines.CaretPoint(offset, &p, ascent, descent, width, affinity);
    point->x = fTextRect.left + p.x;
    point->y = fTextRect.top + p.y;
}

void hsGTextEdit::GetCaretRect(hsGRect* out, bool block) {
    int32_t end;
    GetSelection(nullptr, &end);
    hsGPoint p;
    hsGFixed a = 0, d = 0, w = 0;
    CaretMetrics(end, 0, &p, &a, &d, &w);
    if (block) {
        out->Set(p.x, p.y - a, p.x + w, p.y + d);
        return;
    }
    if (p.x >= fTextRect.right) p.x -= kPixel;
    out->Set(p.x, p.y - a, p.x + kPixel, p.y + d);
}

bool hsGTextEdit::GetSelectionOutline(hsPath* path, hsGRect* bounds) {
    int32_t start;
    int32_t length = GetSelectionStart(&start);
    if (!length) return false;
    hsGPoint s, e;
    hsGFixed sa = 0, sd = 0, ea = 0, ed = 0, ew = 0;
    CaretMetrics(start, hsGTELineMgr::kNextLine_Affinity, &s, &sa, &sd, nullptr);
    // The last selected character stands where its own start puts it.
    CaretMetrics(start + length - fBytesPerChar, hsGTELineMgr::kNextLine_Affinity, &e, &ea, &ed,
                 &ew);
    hsGFixed right = e.x + ew;
    if (s.y == e.y) {
        hsGRect r = {s.x, s.y - sa, right, e.y + ed};
        if (path) path->AddRect(r);
        if (bounds) *bounds = r;
        return true;
    }
    const hsGPoint points[8] = {
        {s.x, s.y - sa},
        {fTextRect.right, s.y - sa},
        {fTextRect.right, e.y - ea},
        {right, e.y - ea},
        {right, e.y + ed},
        {fTextRect.left, e.y + ed},
        {fTextRect.left, s.y + sd},
        {s.x, s.y + sd},
    };
    if (path) {
        path->MoveTo(points[0].x, points[0].y);
        for (int32_t i = 1; i < 8; i++)
            path->LineTo(points[i].x, points[i].y);
        path->Close();
    }
    if (bounds) bounds->SetBounds(points, 8);
    return true;
}

void hsGTextEdit::DrawCaret(hsGDevice* device, bool block) {
    if (!fCaretPainter || !device) return;
    int32_t saved = device->GetSaveCount();
    device->Save();
    device->ClipRect(fFrame);
    int32_t start;
    if (GetSelectionStart(&start)) {
        hsPath path;
        if (GetSelectionOutline(&path, nullptr)) fCaretPainter->DrawSelectionPath(device, path);
    } else {
        hsGRect r;
        GetCaretRect(&r, block);
        if (block)
            fCaretPainter->DrawSelectionRect(device, r);
        else
            fCaretPainter->DrawCaret(device, hsGPoint{r.left, r.top}, hsGPoint{r.left, r.bottom});
    }
    device->RestoreToCount(saved);
}
