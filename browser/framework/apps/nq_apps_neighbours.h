// What the applications, launcher and services use of modules built elsewhere: the
// applications of the table and their factories, the content object (browser/framework/content)
// with its data sinks and sink streams, the engine's content types and URL resolution (the
// applications are their own modules').
#pragma once

#include <cstdint>

#include "browser/apps/about/NaAboutApp.h"
#include "browser/apps/metaview/NaMetaViewApplication.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/finder/NqFinder.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/finder/NqProxyApplication.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/view/NqApplication.h"
// The saved pages' application and its factory snapshotapp().
#include "browser/apps/snapshot/NaSnapshotSnapper.h"

class NqEvent;
class NqIStream;
class NqSeekableSource;
struct NqMID;

// The suite's application factories.
NqApplication* bookmarks();
NqApplication* editurl();
// The browser settings (browser/apps/browsersettings).
NqApplication* bsettings();
// The browser application's factory (browser/engine/glue/tv_glue_init.cpp). Weak: a program
// without the engine (a kernel test, a benchmark) has none, and the table's row makes nothing;
// the image and the host tools ask for it by name (--undefined).
__attribute__((weak)) NqApplication* browser();
NqApplication* provagentapp();
// The suite's default root application (a service-proxy application,
// browser/apps/about/DeviceRootApp.h).
NqApplication* NqDefaultRootApp();
// The provisioning agent's service factory: the sink that serves a request, 0 for none.
uint32_t provagent(int32_t verb, const char* name, void* factory, NqEvent* request);

// The engine's content type number of a MIME type (0 when it knows none) and its flags.
#include "browser/engine/framework/content/content_types.h"
