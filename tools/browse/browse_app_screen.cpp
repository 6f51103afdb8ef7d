// browse app metaview | compose: the applications' screens and requests as other applications
// ask for them, on uidemo's host loop. Requests to services that no application of this build
// serves ("msg", "freespace") reach a double that prints them:
//   T service NAME URL[&NAME=VALUE]...   (parameters in the order they were set, URL-encoded)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "browser/apps/about/NaAboutApp.h"
#include "browser/apps/common/NaComposeService.h"
#include "browser/apps/common/NqJustifyLayout.h"
#include "browser/apps/editurl/NaEditUrl.h"
#include "browser/apps/metaview/NaMetaViewApplication.h"
#include "browser/apps/metaview/NaMetaViewService.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/NqTitleBarView.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_app.h"
#include "tools/uidemo/ui_harness.h"

namespace {

std::string encoded(const char* text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        if (isalnum(*p) || strchr("-._~", *p)) {
            out += char(*p);
        } else {
            out += '%';
            out += kHex[*p >> 4];
            out += kHex[*p & 15];
        }
    }
    return out;
}

// The double of the services outside the suite: one line per request, then the request is
// answered (result 1) as a served one would be.
class OutsideService : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqServiceEvent* s = NqServiceEvent::FromEvent(e);
        if (!s) return false;
        std::vector<std::string> params;
        NqEvent::ParamIterator it(*e);
        NqEvent::ParamKind kind;
        while (const char* name = it.Next(&kind)) {
            if (strncmp(name, "gService", 8) == 0) continue;
            std::string value;
            int32_t n;
            if (kind == NqEvent::kStringParam)
                value = e->findString(name);
            else if (kind == NqEvent::kIntParam && e->findInt(name, &n))
                value = std::to_string(n);
            else
                value = "(object)";
            params.insert(params.begin(), encoded(name) + "=" + encoded(value.c_str()));
        }
        const char* url = s->getURL();
        std::string line = std::string("T service ") + fName + " " + (url ? url : "-");
        for (size_t i = 0; i < params.size(); i++) {
            bool query = url && strchr(url, '?');
            line += (i == 0 && !query) ? "?" : (i == 0 && url[strlen(url) - 1] == '?') ? "" : "&";
            line += params[i];
        }
        uidemo::harness_log().push_back(line);
        if (NqEvent* response = s->getResponse()) {
            NqServiceEvent::SetResult(response, 1);
            NqEvent::Post(response);
        }
        return true;
    }
    const char* fName = "";
};

OutsideService* g_msg;
OutsideService* g_freespace;
NqApplication* g_screen;

uint32_t msg_sink(int32_t, const char*, void*, NqEvent*) {
    return g_msg->getSinkID();
}
uint32_t freespace_sink(int32_t, const char*, void*, NqEvent*) {
    return g_freespace->getSinkID();
}
// The requests for the screen (the page information view, the about screen) go to the one
// this run launched.
uint32_t screen_sink(int32_t, const char*, void*, NqEvent*) {
    return g_screen ? g_screen->getSinkID() : 0;
}

// The caller's side: prints the response it gets back.
class Caller : public NqEventSink {
  public:
    const char* fScreen = "metaview";
    bool HandleEvent(NqEvent* e) override {
        std::string line = std::string("T response ") + fScreen + " " +
                           std::to_string(NqServiceEvent::GetResult(e));
        if (!strcmp(fScreen, "editurl")) {
            const char* url = NaEditUrlApp::GetUrl(e);
            line += url ? std::string(" url ") + url : std::string(" no-url");
        }
        uidemo::harness_log().push_back(line);
        return true;
    }
};

// The host loop's container sizes its title bar when it starts with a title; a title that
// comes later (with the request) gets the bar's own height here, as the handset's does.
void fit_title_bar() {
    NqAppContainer* ac = uidemo::harness_container();
    NqView* bar = ac ? ac->getTitleView() : nullptr;
    if (!bar || !bar->isVisible() || bar->getHeight() > 0) return;
    NqSize room = {ac->getWidth(), ac->getHeight()}, size = {0, 0};
    if (!bar->getPreferredSize(&size, &room) || size.fHeight <= 0) return;
    bar->setSize(ac->getWidth(), size.fHeight);
    static_cast<NqTitleBarView*>(bar)->setTitle(ac->getApp()->getTitle());
    ac->relayout();
    uidemo::harness_run(0);
}

int32_t screen_y(const NqView* v) {
    int64_t y = 0;
    for (; v; v = v->getParent())
        y += v->getY();
    return int32_t(y >> 16);
}

void print_lines(NqView* app) {
    for (NqView* element = app->firstChild(); element; element = element->nextSibling()) {
        if (!element->isVisible()) continue;
        for (NqView* line = element->firstChild(); line; line = line->nextSibling()) {
            if (!line->isVisible()) continue;
            NqString text;
            static_cast<NqTextView*>(line)->getText(&text);
            int32_t top = screen_y(line);
            printf("T metaview line %s %s %d %d\n", line == element->firstChild() ? "NAME" : "VALUE",
                   text.text(), top, top + (line->getHeight() >> 16));
        }
    }
}

bool split(const char* arg, std::string* name, std::string* value) {
    const char* eq = strchr(arg, '=');
    if (!eq) return false;
    name->assign(arg, size_t(eq - arg));
    value->assign(eq + 1);
    return true;
}

int usage() {
    fputs(kBrowseAppUsage, stderr);
    return 2;
}

} // namespace

int browse_app_screen(int argc, char** argv) {
    bool metaview = !strcmp(argv[2], "metaview");
    bool aboutScreen = !strcmp(argv[2], "about");
    bool editScreen = !strcmp(argv[2], "editurl");
    const char* url = nullptr;
    int32_t maxBytes = 0;
    const char* title = nullptr;
    const char* texts[6] = {}; // to cc bcc subject body msgtypes
    int32_t method = NaComposeService::kCompose;
    struct Line {
        bool label;
        std::string name, value;
    };
    std::vector<Line> lines;
    std::vector<std::pair<uint32_t, std::string>> extraKeys;
    std::string keys, outDir = ".";
    static const char* const kComposeFlags[] = {"--to",   "--cc",   "--bcc",
                                                "--subject", "--body", "--msgtypes"};
    for (int i = 3; i < argc; i++) {
        bool more = i + 1 < argc;
        bool done = false;
        for (int f = 0; f < 6 && !metaview && !aboutScreen && !editScreen && !done; f++)
            if (!strcmp(argv[i], kComposeFlags[f]) && more) {
                texts[f] = argv[++i];
                done = true;
            }
        if (done) continue;
        if (editScreen && !strcmp(argv[i], "--url") && more) {
            url = argv[++i];
        } else if (editScreen && !strcmp(argv[i], "--max") && more) {
            char* end;
            long m = strtol(argv[++i], &end, 10);
            if (*end || m < 0 || m > 1000000) {
                fprintf(stderr, "browse: app editurl --max takes a byte count\n");
                return 2;
            }
            maxBytes = int32_t(m);
        } else if (!metaview && !aboutScreen && !editScreen && !strcmp(argv[i], "--method") &&
                   more) {
            char* end;
            long m = strtol(argv[++i], &end, 10);
            if (*end || m < 0 || m > 3) {
                fprintf(stderr, "browse: app compose --method takes 0 to 3\n");
                return 2;
            }
            method = int32_t(m);
        } else if ((metaview || editScreen) && !strcmp(argv[i], "--title") && more) {
            title = argv[++i];
        } else if (metaview && (!strcmp(argv[i], "--element") || !strcmp(argv[i], "--label")) &&
                   more) {
            Line l{argv[i][2] == 'l', "", ""};
            if (!split(argv[++i], &l.name, &l.value)) {
                fprintf(stderr, "browse: app metaview %s takes NAME=VALUE\n", argv[i - 1]);
                return 2;
            }
            lines.push_back(l);
        } else if (metaview && !strcmp(argv[i], "--key") && i + 2 < argc) {
            char* end;
            unsigned long command = strtoul(argv[++i], &end, 10);
            if (*end || command == 0 || command > 0xFFFFFFFFul) {
                fprintf(stderr, "browse: app metaview --key takes a command number and a label\n");
                return 2;
            }
            extraKeys.emplace_back(uint32_t(command), argv[++i]);
        } else if (!strcmp(argv[i], "--keys") && more) {
            keys = argv[++i];
        } else if (!strcmp(argv[i], "--out") && more) {
            outDir = argv[++i];
        } else {
            return usage();
        }
    }
    std::vector<std::string> script;
    if (!browse_read_script(keys, &script)) return 2;
    uidemo::harness_start();
    NqSetCurrAppCtx(1); // the loop's application context
    NqJustifyLayout::RegisterFactory();
    int rc = 0;
    // The screen is made in the loop's application context, before anything runs.
    g_screen = metaview      ? NaMetaViewApplication::Create()
               : aboutScreen ? NaAboutApp::Create()
               : editScreen  ? NaEditUrlApp::Create()
                             : browse_app_blank();
    if (!g_screen) {
        fprintf(stderr, "browse: the screen cannot be made\n");
        NqJustifyLayout::UnregisterFactory();
        uidemo::harness_stop();
        return 1;
    }
    uidemo::harness_launch(g_screen);
    uidemo::harness_run(0);
    uidemo::harness_log().clear();
    // The callers and the outside services live in the system's context: the screen's ends
    // with it.
    NqSetCurrAppCtx(0);
    g_msg = new OutsideService;
    g_msg->fName = "msg";
    g_freespace = new OutsideService;
    g_freespace->fName = "freespace";
    NqService::RegisterFactory("msg", msg_sink);
    NqService::RegisterFactory("freespace", freespace_sink);
    Caller* caller = new Caller;
    if (aboutScreen) caller->fScreen = "about";
    if (editScreen) caller->fScreen = "editurl";
    if (metaview) {
        // "NaMetaView" names the screen launched here instead of a new one.
        NqEventHandler::Unregister(NaMetaViewService::kService, NqEventHandler::kGlobal_Search);
        NqService::RegisterFactory(NaMetaViewService::kService, screen_sink);
        NaMetaElementList* list = new NaMetaElementList;
        for (const Line& l : lines)
            if (l.label)
                NaMetaViewService::AddLabelElement(list, l.name.c_str(), l.value.c_str());
            else
                NaMetaViewService::AddTextElement(list, l.name.c_str(), l.value.c_str());
        NqSoftKeys* extra = nullptr;
        if (!extraKeys.empty()) {
            extra = new NqSoftKeys;
            for (const auto& k : extraKeys)
                extra->addCommand(k.first, 0, caller->getSinkID(), k.second.c_str(), nullptr, 0);
        }
        NqEvent* response = new NqEvent(kCustom_NqEvent, caller->getSinkID());
        NqServiceEvent::SetResult(response, 1);
        NaMetaViewService::Request(response, list, title, extra);
        if (extra) extra->Release();
        uidemo::harness_run(50);
        fit_title_bar();
        printf("T metaview title %s\n", g_screen->getTitle());
        print_lines(g_screen);
        browse_app_print_softkeys(g_screen->getSoftKeys());
    } else if (editScreen) {
        // Asked for as the bookmark editor and the browser's menu ask.
        NqEventHandler::Unregister("editurl", NqEventHandler::kGlobal_Search);
        NqService::RegisterFactory("editurl", screen_sink);
        NqEvent* response = new NqEvent(kCustom_NqEvent, caller->getSinkID());
        NqServiceEvent::SetResult(response, 1);
        NaEditUrlApp::Request(response, url, title, maxBytes);
        uidemo::harness_run(50);
        fit_title_bar();
        auto* edit = static_cast<NaEditUrlApp*>(g_screen);
        NqString text;
        edit->editorText(&text);
        printf("T editurl title %s\n", g_screen->getTitle());
        printf("T editurl scheme %s\n", edit->scheme().text());
        printf("T editurl text %s\n", text.text());
        printf("T editurl limit %d %d\n", edit->maxUrlBytes(),
               edit->editor() ? edit->editor()->getMaxCharacters() : -1);
        browse_app_print_softkeys(g_screen->getSoftKeys());
    } else if (aboutScreen) {
        // Asked for as a service, as the browser's menu asks.
        NqEventHandler::Unregister("about", NqEventHandler::kGlobal_Search);
        NqService::RegisterFactory("about", screen_sink);
        NqEvent* response = new NqEvent(kCustom_NqEvent, caller->getSinkID());
        NqServiceEvent* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, 0);
        request->setURL("about:");
        NqService::Send("about", request);
        uidemo::harness_run(50);
        fit_title_bar();
        printf("T about title %s\n", g_screen->getTitle());
        if (NqView* message = g_screen->findByName("message", nullptr)) {
            NqString text;
            static_cast<NqTextView*>(message)->getText(&text);
            std::string t = text.text();
            size_t firstEnd = t.find('\n');
            size_t lastStart = t.size() > 1 ? t.rfind('\n', t.size() - 2) : std::string::npos;
            printf("T about first %s\n", t.substr(0, firstEnd).c_str());
            std::string last = lastStart == std::string::npos ? "" : t.substr(lastStart + 1);
            if (!last.empty() && last.back() == '\n') last.pop_back();
            printf("T about last %s\n", last.c_str());
        }
        browse_app_print_softkeys(g_screen->getSoftKeys());
    } else {
        int32_t types = texts[5] ? NaComposeService::ParseMsgTypes(texts[5]) : 2;
        NaComposeService::Compose(caller->getSinkID(), texts[0], texts[1], texts[2], texts[3],
                                  texts[4], nullptr, types, method, nullptr);
        uidemo::harness_run(50);
    }
    browse_app_flush();
    if (rc == 0) rc = browse_app_run_script(script, keys, outDir, nullptr);
    uidemo::harness_run(50);
    browse_app_flush();
    g_screen = nullptr;
    browse_app_report_assertions();
    caller->Release();
    g_msg->Release();
    g_freespace->Release();
    NqJustifyLayout::UnregisterFactory();
    uidemo::harness_stop();
    return rc;
}
