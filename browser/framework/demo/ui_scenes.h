// The toolkit's demo scenes: each builds its application in the context it is launched into.
// The host tool uidemo runs them on a fake clock; the handset launches one in place of the
// browser when its boot asks for it.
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

// What "--items N", "--style WORD", "--mask FORMAT", "--lines N", "--kind WORD" and "--ease WORD" set for the scenes that
// take them.
struct SceneOptions {
    int32_t items = 10;
    const char* style = "wrap";
    const char* mask = nullptr; // the textedit scene's "edit" field's format mask
    int32_t lines = 1;          // its lines
    const char* kind = "move";  // the animate scene's animation: move, bounds, fade or wipe
    const char* ease = "linear"; // and its timing: linear, in, out or inout
    const char* file = nullptr;  // the image scene's picture (a path of the suite's files)
    int32_t fit = 0;             // and how it fills the screen: 0 its own size, 1 stretched
    const char* text = nullptr;  // the textview scene's text
    bool wrap = false;           // and whether it breaks lines at the view's width
    const char* markup = nullptr; // the inflate scene's layout text (nil: its own)
    int32_t markupLength = 0;
    int32_t initial = 0; // the picker scene's initial row
    const char* url = nullptr; // the finder scene's first URL
};
bool known_animation(const char* kind);
bool known_ease(const char* ease);
SceneOptions& scene_options();

const Scene* find_scene(const char* name);
// What the textedit scene runs before it builds its application (uidemo sets its T9 databases).
using SceneStartHook = void (*)();
void set_textedit_start(SceneStartHook hook);
const Scene* scenes(int32_t* count);

// What the scenes tell (a focus change, a key, a soft key), one line each, to the sink (nil:
// nothing is told).
using SceneNoteSink = void (*)(const char* line);
void set_scene_note_sink(SceneNoteSink sink);
void scene_note(const char* format, ...) __attribute__((format(printf, 1, 2)));

// On the event loop's thread in the launcher's context, after the applications' level: the
// scene's application in a container of its own, set up and brought to the front. False for an
// unknown scene or one whose application could not be made.
bool launch_scene(const char* name);

} // namespace uidemo
