// The "finder" scene: the file finder over the suite's files, opening --url URL (else the
// picture of --file as a "file:" URL, else "resource:home"). Each layer pushed is told as
// "layer push KIND URL" (KIND image, sound or view), each pop as "layer pop", and each zoom
// of the image viewer when it ends as "zoom INDEX SCALE"; a folder's rows as "rows A|B|...".
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/apps/ams/NaFileService.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/apps/common/NqIconRegistry.h"
#include "browser/finder/NqFinder.h"
#include "browser/finder/NqFolderService.h"
#include "browser/finder/NqFinderViewer.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/framework/demo/ui_scenes.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/NqAppContainer.h"

namespace uidemo {
namespace {

int32_t g_last_index = -1, g_last_scale = -1;

void told_zoom(NqFinderViewer* viewer, bool finished) {
    if (!finished) return;
    int32_t scale = viewer->getShownScale();
    // The last step of a zoom may come twice (its end and its stop).
    if (viewer->getZoomIndex() == g_last_index && scale == g_last_scale) return;
    g_last_index = viewer->getZoomIndex();
    g_last_scale = scale;
    scene_note("zoom %d %d.%03d", int(viewer->getZoomIndex()), int(scale >> 16),
               int((int64_t(scale & 0xFFFF) * 1000 + 0x8000) >> 16));
}

class DemoFinder : public NqFinder {
  protected:
    void layerPushed(NqView* view, NqContent* content) override {
        uint32_t caps = content ? content->getCapabilities() : 0;
        const char* kind = (caps & NqContent::kCanImage)   ? "image"
                           : (caps & NqContent::kCanAudio) ? "sound"
                                                           : "view";
        NqMID* url = content ? content->getURL() : nullptr;
        const char* text = url ? static_cast<const char*>(NqMidGetPtr(url)) : nullptr;
        scene_note("layer push %s %s", kind, text ? text : "-");
        NqString type;
        if (content) content->getMimeType(&type);
        if (type.equalsCString("kelvane/folder")) {
            NqFolderDataSource* folder = static_cast<NqFolderServiceView*>(view)->getFolder();
            NqDataSource* rows = folder ? folder->getItemSource() : nullptr;
            std::string line;
            for (int32_t i = 0; rows && i < rows->getRowCount(); i++) {
                NqString label;
                rows->getString(&label, NqFolderEntry::kNameString, i);
                line += (i ? "|" : "") + std::string(label.text());
            }
            scene_note("rows %s", line.c_str());
        }
        if (caps & NqContent::kCanImage) {
            g_last_index = g_last_scale = -1;
            NqFinderViewer* viewer = static_cast<NqFinderViewer*>(view);
            viewer->setZoomObserver(told_zoom);
            if (viewer->isFitted()) told_zoom(viewer, true); // the fit (else told when it comes)
        }
    }
    void layerPopped() override { scene_note("layer pop"); }
};

} // namespace

NqApplication* build_finder() {
    return new DemoFinder;
}

void setup_finder(NqAppContainer* ac) {
    // "file:", "app:" and "resource:" URLs are the content service's; folders the folder
    // service's.
    NqContentService_Register();
    NqFolderService_Register();
    // "cat:" folders: the category service over the file data cache.
    NqFileDataCache_Start();
    NaFileService::Register();
    // The rows' type icons (the handset starts the registry with the toolkit's level, which
    // this host loop does not run).
    NqIconRegistry::Start();
    char url[320];
    if (scene_options().url)
        snprintf(url, sizeof url, "%s", scene_options().url);
    else if (scene_options().file)
        snprintf(url, sizeof url, "file:%s", scene_options().file);
    else
        snprintf(url, sizeof url, "resource:home");
    NqApplication* app = ac->getApp();
    NqServiceEvent* request =
        new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, app->getSinkID());
    request->setURL(url);
    NqEvent::PostTo(request, app->getSinkID());
}

} // namespace uidemo
