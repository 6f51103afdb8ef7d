// The graphics engine's scene parser and what `aglscene path` and `aglscene render` do with a
// scene: build the path, run the render commands (clips from arbitrary rectangles and paths,
// fills, frames, transfer modes; engine failures come back as scene errors), apply the matrix,
// print the path with its exact bounds, walk it with closing lines. Canvases are kept small.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/port/types.h"
#include "tools/aglscene/render.h"
#include "tools/aglscene/scene.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    // A copy of exactly the input's length, so that a read past it is caught.
    std::vector<char> in(data, data + size);
    hsPathTemp path;
    hsGMatrix m;
    std::string error, out;
    AglRender render(96);
    if (!agl_scene_build(in.data(), in.size(), &path.path, &m, &error, &render)) {
        if (error.empty() || error.find(": ") == std::string::npos) __builtin_trap();
        return 0;
    }
    // The clip stays within the 16-bit coordinate range whatever built it.
    if (!render.clip.IsEmpty()) {
        const hsGIRect& b = render.clip.Bounds();
        if (b.left < -32767 || b.top < -32767 || b.right > 32766 || b.bottom > 32766) __builtin_trap();
    }
    path.path.Transform(&m);
    agl_scene_print(path.path, &out);
    if (out.find("bounds ") == std::string::npos) __builtin_trap();
    hsPath::Iter it(path.path, true);
    hsGPoint pts[4];
    int32_t steps = 0;
    while (it.Next(pts) != hsPath::kDone_Verb)
        if (++steps > 4 * path.path.CountVerbs() + 4) __builtin_trap();
    hsGRect loose, exact;
    path.path.ComputeBounds(&loose, false);
    path.path.ComputeBounds(&exact, true);
    return 0;
}
