// The demo scenes (shared with the handset) and the host's skin files for them.
#pragma once

#include "browser/framework/demo/ui_scenes.h"

namespace uidemo {

// A skin document of the host with the pictures in its folder, read through the suite's file
// layer; nil when it is refused.
NqUISkin* load_skin_file(const char* hostPath);

// The textedit scene's T9 engine runs over the build's English database, read from the host.
void use_host_t9_files();
// The same T9 engine set up at once, for a screen whose text fields are typed into outside the
// textedit scene (an application's prompt on the host loop).
void start_host_t9();

} // namespace uidemo
