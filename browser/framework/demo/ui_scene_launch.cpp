// The scenes' notes and a scene's launch on the handset's loop.
#include <cstdarg>
#include <cstdio>

#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/demo/ui_scenes.h"
#include "browser/framework/view/NqAppContainer.h"

namespace uidemo {
namespace {

SceneNoteSink g_sink;
const Scene* g_launching;
NqApplication* g_built;

NqApplication* build_launching() {
    g_built = g_launching->build();
    return g_built;
}

} // namespace

void set_scene_note_sink(SceneNoteSink sink) {
    g_sink = sink;
}

void scene_note(const char* format, ...) {
    if (!g_sink) return;
    char line[160];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    g_sink(line);
}

bool launch_scene(const char* name) {
    const Scene* scene = name ? find_scene(name) : nullptr;
    if (!scene) return false;
    int32_t launcherCtx = NqGetCurrAppCtx();
    g_launching = scene;
    g_built = nullptr;
    // The container's context stays current after a successful create: the setup runs in it.
    uint32_t acID = NqAppContainer::Create(scene->name, build_launching);
    NqApplication* app = g_built;
    g_launching = nullptr;
    g_built = nullptr;
    if (!acID) {
        NqSetCurrAppCtx(launcherCtx);
        return false;
    }
    if (scene->setup) scene->setup(app->getRootAC());
    NqSetCurrAppCtx(launcherCtx);
    NqAppLauncher::SetFront(acID, true);
    return true;
}

} // namespace uidemo
