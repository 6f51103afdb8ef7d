// The records a view keeps in its tag list (as words: heap objects the view owns).
#pragma once

#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/graphics/NqGeometry.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/view/NqView.h"

struct NqViewTranslate : NqHeapObject {
    int32_t x, y;
};
struct NqViewContentBounds : NqHeapObject {
    NqRect r;
};
struct NqViewScrollParamsRec : NqHeapObject {
    NqViewScrollParams p;
};
struct NqViewSoftKeysRec : NqHeapObject {
    NqSoftKeys* keys;
    bool exclusive;
};
struct NqViewClipPath : NqHeapObject {
    hsPath path;
};

struct NqOpaqueNode : NqHeapObject {
    NqOpaqueNode* next;
    NqView* view;
    hsGRegion region;
};
