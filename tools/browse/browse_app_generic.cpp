// browse app NAME-OR-URL: any application of the launcher table started by its name, or a
// service request sent for a URL, on uidemo's host loop (176x208, the built-in skin, a fake
// millisecond clock). The launcher makes the application's container as the handset does; the
// key script goes to the front container. Prints what the front screen holds:
//   T screen TITLE, T row INDEX TEXT for the rows of the screen's list in view, T softkey SLOT
//   LABEL STATE (the screen's keys), T dialog KIND TEXT and its keys for a dialog over the
//   screen, T notice TEXT, and T response EVENT RESULT when the request is answered.
// The services the handset's start registers for contents (files, resources, folders and the
// categories) are registered here as well.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/ams/NaFileService.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/apps/history/NaHistory.h"
#include "browser/finder/NqFolderService.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/widget/NqWidget.h"
#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/framework/apps/NqAppContainerList.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/NqAppTable.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/NqDialogView.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tools/browse/browse_app.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_verbs.h"
#include "tools/uidemo/ui_harness.h"

namespace {

// The caller's side of the request: prints the response it gets back.
class Caller : public NqEventSink {
  public:
    std::string fEvent;
    bool HandleEvent(NqEvent* e) override {
        // Only the answer carries a result; what else the service tells the caller is not one.
        int32_t result;
        if (!e->findInt(kServiceResult, &result)) return false;
        uidemo::harness_log().push_back("T response " + fEvent + " " + std::to_string(result));
        return true;
    }
};

uint32_t g_backdrop_ac;
// More dialogs than one run of the tool shows.
constexpr uint32_t kDialogIdsSearched = 4096;

// The container the launcher put in front (nil while the backdrop is in front).
NqAppContainer* front_container() {
    uint32_t ac = NqAppLauncher::GetFrontACID();
    if (!ac || ac == g_backdrop_ac || !NqAppContainerList::ACToAppID(ac)) return nullptr;
    return static_cast<NqAppContainer*>(NqEventSink::LookupAnyContext(ac));
}

// When the launched application has ended, the screen below it comes back: the backdrop, as
// the handset's launcher shows the container under the one that quit.
void show_backdrop_when_ended() {
    uint32_t ac = NqAppLauncher::GetFrontACID();
    if (ac == g_backdrop_ac || (ac && NqAppContainerList::ACToAppID(ac))) return;
    NqAppLauncher::SetFront(g_backdrop_ac, false);
    uidemo::harness_run(0);
}

uint32_t front_sink() {
    NqAppContainer* ac = front_container();
    return ac ? ac->getSinkID() : 0;
}

// The lines of the console's notices since the last call.
void flush_notices() {
    const char* text = DevPrintCaptured();
    for (const char* p = text; p && *p;) {
        const char* end = strchr(p, '\n');
        size_t n = end ? size_t(end - p) : strlen(p);
        if (n > 7 && !strncmp(p, "notice ", 7))
            uidemo::harness_log().push_back("T notice " + std::string(p + 7, n - 7));
        p += n + (end ? 1 : 0);
    }
    DevPrintClear();
}

// Before each step: the notices of the last one, and the screen below an ended application.
void before_step() {
    flush_notices();
    browse_app_flush();
    show_backdrop_when_ended();
}

// The lists the applications make: every menu comes from the widget factory, which asks
// this one first; the menus are found again by their sinks (a menu that went is not found).
std::vector<uint32_t> g_menus;

NqView* recording_menu_factory(const char* name, int32_t type, uint32_t flags) {
    if (type != NqMenuView::kWidgetType && !(name && !strcmp(name, "menu"))) return nullptr;
    NqView* menu = NqMenuView_New(flags);
    if (menu) g_menus.push_back(menu->getSinkID());
    return menu;
}

bool inside(NqView* view, NqView* ancestor) {
    for (NqView* v = view; v; v = v->getParent())
        if (v == ancestor) return true;
    return false;
}

// The layer a view is shown in: its ancestor right below the container, whose children are
// its layers (the application's own among them).
NqViewLayer* layer_of(NqView* view, NqAppContainer* ac) {
    NqView* layer = view;
    while (layer->getParent() && layer->getParent() != ac)
        layer = layer->getParent();
    return layer->getParent() == ac ? static_cast<NqViewLayer*>(layer) : nullptr;
}

// How far up the view's layer lies among the application's layers (later ones are above).
int32_t depth_of_layer(NqView* view, NqAppContainer* ac) {
    NqView* layer = layer_of(view, ac);
    int32_t depth = 0;
    for (NqView* below = layer ? layer->prevSibling() : nullptr; below;
         below = below->prevSibling())
        depth++;
    return depth;
}

// The screen's list: of the menus shown in the front container, one in the layer on top
// (the focused one there, else the one made last); its rows in view by their first text.
// Returns the menu (nil: none shown).
NqMenuView* print_rows(NqAppContainer* ac) {
    NqMenuView* shown = nullptr;
    int32_t shownDepth = -1;
    for (uint32_t id : g_menus) {
        auto* menu = static_cast<NqMenuView*>(NqEventSink::LookupAnyContext(id));
        if (!menu || !menu->isVisibleInTree() || !inside(menu, ac)) continue;
        int32_t depth = depth_of_layer(menu, ac);
        if (depth < shownDepth || (depth == shownDepth && shown->isFocused())) continue;
        shown = menu;
        shownDepth = depth;
    }
    NqDataSource* rows = shown ? shown->getDataSource() : nullptr;
    if (!rows) return shown;
    NqMenuScrollState state;
    shown->getScrollState(&state);
    int32_t count = rows->getRowCount();
    int32_t first = state.fTop;
    int32_t last = first + (state.fVisibleRows ? state.fVisibleRows : 1) *
                               (state.fVisibleCols ? state.fVisibleCols : 1);
    for (int32_t r = first; r < last && r < count; r++) {
        NqString text;
        rows->getString(&text, 0, r);
        printf("T row %d %s\n", r, text.text());
    }
    return shown;
}

// A dialog's text: its text lines, one space apart, else its title.
std::string dialog_text(const NqDialog* dialog) {
    std::string text;
    for (NqDialog::Entry* e = dialog->firstEntry(); e; e = e->fNext) {
        const char* line = e->shownText();
        if (!line || !*line) continue;
        if (!text.empty()) text += ' ';
        text += line;
    }
    return text.empty() ? dialog->getTitle().text() : text;
}

void print_screen() {
    NqAppContainer* ac = front_container();
    NqApplication* app = ac ? ac->getApp() : nullptr;
    if (!app) {
        printf("T screen -\n");
        return;
    }
    printf("T screen %s\n", app->getTitle() ? app->getTitle() : "");
    NqMenuView* list = print_rows(ac);
    // The application's keys, else those of the layer its list is shown in (an application
    // of layers, as the finder, keeps its keys there).
    NqSoftKeys* keys = app->getSoftKeys();
    NqViewLayer* listLayer = list ? layer_of(list, ac) : nullptr;
    if (!keys && listLayer) keys = listLayer->getSoftKeys();
    browse_app_print_softkeys(keys);
    // A dialog over the screen: its intent, title and keys (what answers it).
    bool isDialog = false;
    NqViewLayer* top = ac->getTopLayer(&isDialog);
    if (!top || !isDialog || NqDialogMgr::Count() == 0) return;
    // Dialog layers share their type with menus and pop-ups: the dialog is the registered one
    // whose layer this is (dialog numbers count up from 1 in this run).
    NqDialog* dialog = nullptr;
    for (uint32_t id = 1; id <= kDialogIdsSearched && !dialog; id++)
        if (static_cast<NqViewLayer*>(NqDialogMgr::DialogIDToLayer(id)) == top)
            dialog = NqDialogMgr::DialogIDToDialog(id);
    if (!dialog) return;
    // The standard dialogs' button set as the kind; "-" for any other dialog.
    std::string kind = dialog->getKind() >= 0 ? std::to_string(dialog->getKind()) : "-";
    printf("T dialog %s %s\n", kind.c_str(), dialog_text(dialog).c_str());
    browse_app_print_softkeys(dialog->getActionSoftKeys());
}

void list_names() {
    fprintf(stderr, "browse: the launcher table names:");
    for (const NqAppTableRow* r = NqAppTable::First(); r; r = NqAppTable::Next(r))
        if (r->name) fprintf(stderr, " %s", r->name());
    fprintf(stderr, "\n");
}

} // namespace

int browse_app_generic(int argc, char** argv) {
    const char* target = argv[2];
    const char* root = nullptr;
    std::string keys, outDir = ".";
    for (int i = 3; i < argc; i++) {
        if (!strcmp(argv[i], "--root") && i + 1 < argc) {
            root = argv[++i];
        } else if (!browse_app_script_option(argc, argv, &i, &keys, &outDir)) {
            fputs(kBrowseAppUsage, stderr);
            return 2;
        }
    }
    const char* colon = strchr(target, ':');
    std::string scheme = colon ? std::string(target, size_t(colon - target)) : target;
    if (scheme.empty()) {
        fprintf(stderr, "browse: app %s names no application and no URL scheme\n", target);
        return 2;
    }
    if (!colon && !NqAppTable::Find(target)) {
        fprintf(stderr, "browse: no application named %s in the launcher table\n", target);
        list_names();
        return 3;
    }
    std::vector<std::string> script;
    if (!browse_read_script(keys, &script)) return 2;
    uidemo::harness_start();
    std::vector<std::string> loaded;
    if (root && !browse_visits_open(root, &loaded)) {
        uidemo::harness_stop();
        return 2;
    }
    if (root) {
        NaHistory_Start();
        NaSnapshot_Start();
    }
    // The contents' services of the handset's start: "file:", "app:" and "resource:" URLs,
    // folders, and the "cat:" categories over the file data cache.
    NqContentService_Register();
    NqFolderService_Register();
    NqFileDataCache_Start();
    NaFileService::Register();
    g_menus.clear();
    NqWidget::RegisterFactory(recording_menu_factory);
    uidemo::harness_launch(browse_app_blank());
    g_backdrop_ac = uidemo::harness_container()->getSinkID();
    uidemo::harness_run(0);
    uidemo::harness_log().clear();
    DevPrintClear();
    NqSetCurrAppCtx(0);
    Caller* caller = new Caller;
    caller->fEvent = scheme;
    int rc = 0;
    if (colon) {
        // A service request for the URL, sent as another application sends it.
        NqEvent* response = new NqEvent(kCustom_NqEvent, caller->getSinkID());
        NqServiceEvent* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, 0);
        request->setURL(target);
        if (!NqService::DispatchURL(target, request)) {
            fprintf(stderr, "browse: no service of this build takes %s\n", target);
            delete request;
            rc = 3;
        }
    } else {
        NqAppLauncher::Launch(target, false, nullptr);
    }
    if (rc == 0) {
        uidemo::harness_run(50);
        flush_notices();
        print_screen();
        browse_app_flush();
        browse_app_set_key_sink(front_sink);
        rc = browse_app_run_script(script, keys, outDir, before_step);
        if (rc == 0 && !script.empty()) {
            uidemo::harness_run(50);
            flush_notices();
            print_screen();
        }
        browse_app_set_key_sink(nullptr);
        uidemo::harness_run(50);
        flush_notices();
        browse_app_flush();
    }
    // A launched application still running is asked to quit, as the handset's stop does.
    if (front_container()) {
        NqAppLauncher::QuitAll();
        uidemo::harness_run(50);
    }
    browse_app_report_assertions();
    NqWidget::UnregisterFactory(recording_menu_factory);
    NqFileDataCache_Stop();
    caller->Release();
    if (root) {
        NaSnapshot_Stop();
        NaHistory_Stop();
        if (!browse_visits_close(root, loaded) && rc == 0) rc = 2;
    }
    uidemo::harness_stop();
    return rc;
}
