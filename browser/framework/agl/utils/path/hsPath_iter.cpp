// Walking a path segment by segment, with the closing lines of open contours inserted.
#include "browser/framework/agl/utils/path/hsPath.h"

#include "browser/framework/common/nq_array.h"

hsPath::Iter::Iter() = default;

hsPath::Iter::Iter(const hsPath& path, bool forceClose) {
    SetPath(path, forceClose);
}

hsPath::Iter::~Iter() {
    Unbind();
}

void hsPath::Iter::Unbind() {
    if (fLocked) NqMidUnlock(fLocked);
    fLocked = nullptr;
    fPath = nullptr;
    fPts = fPtsEnd = nullptr;
    fVerb = fVerbEnd = nullptr;
}

void hsPath::Iter::SetPath(const hsPath& path, bool forceClose) {
    Unbind();
    fPath = &path;
    int32_t count = 0;
    fPts = static_cast<const hsGPoint*>(NqArrayMid_Lock(path.fPoints, &count));
    fLocked = fPts ? path.fPoints : nullptr; // a refused lock is not undone
    fPtsEnd = fPts ? fPts + count : nullptr;
    fVerb = path.fVerbs;
    fVerbEnd = path.fVerbs ? path.fVerbs + path.fVerbCount : nullptr;
    fMovePt.Set(0, 0);
    fLastPt.Set(0, 0);
    fForceClose = forceClose;
    fLastVerb = 0;
}

hsPath::Verb hsPath::Iter::CloseLine(hsGPoint pts[4]) {
    pts[0] = fLastPt;
    pts[1] = fMovePt;
    fLastPt = fMovePt;
    fLastVerb = kLine_Verb;
    return kLine_Verb;
}

hsPath::Verb hsPath::Iter::Next(hsGPoint pts[4]) {
    bool open = fLastVerb != 0 && fLastPt != fMovePt;
    if (fVerb == fVerbEnd) {
        if (fForceClose && open) return CloseLine(pts);
        fLastVerb = 0;
        return kDone_Verb;
    }
    uint8_t verb = *fVerb++;
    int32_t n = 0;
    switch (verb) {
    case kMove_Verb:
        if (fForceClose && open) {
            fVerb--;
            return CloseLine(pts);
        }
        n = 1;
        break;
    case kLine_Verb:
        n = 1;
        break;
    case kQuad_Verb:
        n = 2;
        break;
    case kCubic_Verb:
        n = 3;
        break;
    case kClose_Verb:
        if (open) {
            fVerb--;
            return CloseLine(pts);
        }
        fLastVerb = 0;
        fLastPt = fMovePt;
        return kClose_Verb;
    default:
        NqThrow(kNqExceptionType, kAglErrBadVerb);
    }
    // A path whose verbs ask for more points than it holds is broken.
    if (fPtsEnd - fPts < n) hsGThrowBadState();
    if (verb == kMove_Verb) {
        pts[0] = *fPts++;
        fMovePt = fLastPt = pts[0];
    } else {
        pts[0] = fLastPt;
        for (int32_t i = 1; i <= n; i++)
            pts[i] = *fPts++;
        fLastPt = pts[n];
    }
    fLastVerb = verb;
    return Verb(verb);
}

bool hsPath::Iter::NextContour(hsPath* out) {
    if (!fPath) return false;
    hsGPoint pts[4];
    // Skip to the next move.
    while (fVerb != fVerbEnd && *fVerb != kMove_Verb) {
        Verb v = Next(pts);
        if (v == kDone_Verb) break;
    }
    if (fVerb == fVerbEnd) return false;
    out->Reset();
    Next(pts);
    out->MoveTo(pts[0].x, pts[0].y);
    while (fVerb != fVerbEnd && *fVerb != kMove_Verb) {
        Verb v = Next(pts);
        switch (v) {
        case kLine_Verb:
            out->LineTo(pts[1].x, pts[1].y);
            break;
        case kQuad_Verb:
            out->QuadTo(pts[1].x, pts[1].y, pts[2].x, pts[2].y);
            break;
        case kCubic_Verb:
            out->CubicTo(pts[1].x, pts[1].y, pts[2].x, pts[2].y, pts[3].x, pts[3].y);
            break;
        case kClose_Verb:
            out->Close();
            return true;
        default:
            return true;
        }
    }
    return true;
}

bool hsPath::Iter::IsClosedContour() const {
    const uint8_t* v = fVerb;
    if (!v) return false;
    if (v != fVerbEnd && *v == kMove_Verb) v++;
    for (; v != fVerbEnd; v++) {
        if (*v == kMove_Verb) return false;
        if (*v == kClose_Verb) return true;
    }
    return false;
}

bool hsPath::Iter::IsDone() const {
    return !fPath || fLastVerb == 0;
}
