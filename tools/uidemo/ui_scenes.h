// The demo scenes of uidemo: each builds its application in context 1 after harness_start.
#pragma once

#include "browser/framework/view/NqApplication.h"

namespace uidemo {

struct Scene {
    const char* name;
    const char* description;
    NqApplication* (*build)();
    // After the launch: what the scene sets on its container.
    void (*setup)(NqAppContainer* ac);
};

// What "--items N" and "--style WORD" set for the scenes that take them.
struct SceneOptions {
    int32_t items = 10;
    const char* style = "wrap";
};
SceneOptions& scene_options();

const Scene* find_scene(const char* name);
// A skin document of the host with the pictures in its folder, read through the suite's file
// layer; nil when it is refused.
NqUISkin* load_skin_file(const char* hostPath);
const Scene* scenes(int32_t* count);

} // namespace uidemo
