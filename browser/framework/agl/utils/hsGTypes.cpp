// Rectangle bounds and the engine's exception for a state it cannot handle.
#include "browser/framework/agl/utils/hsGTypes.h"

#include "browser/framework/core/nq_exceptions.h"

void hsGRect::SetBounds(const hsGPoint points[], int32_t count) {
    hsGFixed l = points[0].x, t = points[0].y, r = l, b = t;
    for (int32_t i = 1; i < count; i++) {
        if (points[i].x < l) l = points[i].x;
        if (points[i].x > r) r = points[i].x;
        if (points[i].y < t) t = points[i].y;
        if (points[i].y > b) b = points[i].y;
    }
    Set(l, t, r, b);
}

void hsGThrowBadState() {
    NqThrow(kNqExceptionType, kAglErrBadState);
}
