// browse app --dialog KIND TEXT: one of the applications' common dialogs on an empty screen of
// the suite (176x208, the built-in skin, a fake millisecond clock), driven by a key script with
// uidemo's key names. Prints what it shows and what the dialog answers:
//   T dialog KIND TEXT, T softkey SLOT LABEL STATE, T response EVENT RESULT [NAME=VALUE]...

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_app.h"
#include "tools/browse/browse_verbs.h"
#include "tools/uidemo/ui_harness.h"
#include "tools/uidemo/ui_script.h"

const char kBrowseAppUsage[] =
    "       browse app --dialog KIND TEXT [--keys SCRIPT] [--out DIR]\n"
    "       browse app metaview [--title T] [--element NAME=VALUE]... [--label NAME=VALUE]...\n"
    "                           [--key NAME LABEL]... [--keys SCRIPT] [--out DIR]\n"
    "       browse app compose [--to A] [--cc A] [--bcc A] [--subject S] [--body B]\n"
    "                          [--msgtypes NAMES] [--method N]\n"
    "       browse app about [--keys SCRIPT] [--out DIR]\n"
    "       browse app bsettings [--root DIR] [--path PATH] [--keys SCRIPT] [--out DIR]\n"
    "       browse app bmenu [--url URL] [--title T] [--link URL] [--loading] [--forward]\n"
    "                        [--saved] [--no-home] [--keys SCRIPT] [--out DIR]\n"
    "       browse app editurl [--url URL] [--title T] [--max BYTES] [--keys SCRIPT] [--out DIR]\n"
    "       browse app history:[invoke?id=N] --root DIR | snapshot:[#ID] --root DIR\n"
    "       browse app bookmark:[#ID] --root DIR\n"
    "       browse app bookmarks --root DIR [--title T] [--url URL] [--vars V] [--keys SCRIPT]\n"
    "                            [--out DIR]\n"
    "       browse app cat:NAME --root DIR [--sort name|date|size|type]\n"
    "       browse app NAME-OR-URL [--root DIR] [--keys SCRIPT] [--out DIR]\n"
    "\n"
    "app     --dialog: the common dialog of KIND (0-9) with TEXT on an empty screen; prints\n"
    "        \"T dialog KIND TEXT\", \"T softkey SLOT LABEL STATE\" (enabled or disabled) for\n"
    "        each of its keys and \"T response EVENT RESULT\" when it answers. SCRIPT lines:\n"
    "        key NAME (up down left right select soft1|softleft soft2|softright clear back\n"
    "        menu, a digit, * or #), wait MS, frame NAME (writes DIR/NAME.png), # comment.\n"
    "app     metaview: the page information view asked for as another application asks, with\n"
    "        text (--element) and label (--label) lines and extra soft keys (--key COMMAND\n"
    "        LABEL); prints \"T metaview title T\", \"T metaview line NAME|VALUE TEXT TOP\n"
    "        BOTTOM\" (screen rows) and \"T response metaview RESULT\" when it closes.\n"
    "app     compose: a compose request to the messaging service; requests to services no\n"
    "        application of this build serves (\"msg\", \"freespace\") print \"T service NAME\n"
    "        URL\" with their parameters as a query in the order set.\n"
    "app     about: the about screen asked for through a service request; prints its title,\n"
    "        soft keys, the first and last lines of its text and \"T response about 1\" when\n"
    "        it closes.\n"
    "app     bsettings: the browser settings asked for through the \"BrowserSettings\" service\n"
    "        (PATH names the screen to open, the first one when empty) over the configuration\n"
    "        kept under DIR; prints \"T bsettings title|depth ...\", a list's \"T row INDEX\n"
    "        LABEL|VALUE\", an option page's \"T option INDEX LABEL on|off\" and its soft keys,\n"
    "        again after SCRIPT, and \"T response bsettings 1\" when the settings close.\n"
    "app     bmenu: the browser menu as the browser's soft keys on an empty screen, over a page\n"
    "        with URL (none without --url), title, selected link, still loading, with a step\n"
    "        forward, with saved pages, or with Home refused; prints \"T bmenu entry DEPTH LABEL\n"
    "        visible|hidden enabled|disabled\" for its entries (again after SCRIPT), and for\n"
    "        each request \"T service NAME URL [body=TEXT]\", \"T reset CODE\", \"T engine "
    "ACTION\"\n"
    "        or \"T find TEXT\".\n"
    "app     editurl: URL entry asked for with a URL, a title and a byte limit; prints \"T "
    "editurl\n"
    "        title|scheme|text|limit ...\" and its soft keys, and \"T response editurl 1 url "
    "URL\"\n"
    "        after a good OK (\"no-url\" after Cancel) when it closes.\n"
    "app     history: and snapshot: show the folders of the history and the saved pages kept\n"
    "        under DIR (by browse page --root DIR), bookmark:[#ID] a bookmark folder kept there\n"
    "        (by browse bookmark --root DIR): \"T title TEXT\", then \"T row INDEX KIND\n"
    "        URL NAME\" (KIND folder, page, or broken for a saved page whose stored copy is\n"
    "        gone); snapshot:#ID lays the saved page's stored copy out as browse page does.\n"
    "app     bookmarks: the bookmark form asked to add a page (title, URL, its WML variables\n"
    "        as name=value pairs joined by &) over the store kept under DIR (by browse\n"
    "        bookmark --root DIR): \"T bookmarks mode|name|url|folder ...\", its soft keys,\n"
    "        and \"T response bookmarks RESULT [item TITLE]\" when it closes; names are typed\n"
    "        into its prompt with digit keys, and what it saves is kept under DIR.\n"
    "app     cat:NAME shows the category NAME whose folder is DIR/NAME (at most 12000 files):\n"
    "        \"T batch EVENT ROWS\" as the listing grows, \"T title TEXT\", then\n"
    "        \"T row INDEX KIND NAME\" (KIND file, folder or static), then\n"
    "        \"T preview ROW NAME RRGGBB\" for each preview of the first screen's 8 rows.\n"
    "app     NAME-OR-URL: any other application of the launcher table started by its name, or\n"
    "        a service request for a URL (about:, finder:, editurl:URL ...) as another\n"
    "        application sends it; the script's keys go to the front container. Prints\n"
    "        \"T screen TITLE\" (\"T screen -\" once it has ended), \"T row INDEX TEXT\" for\n"
    "        the rows of its list in view, its \"T softkey SLOT LABEL STATE\", a dialog over\n"
    "        it as \"T dialog KIND TEXT\" (KIND the button set 0-9 of a standard dialog, else\n"
    "        -) with its keys, \"T notice TEXT\" and \"T response EVENT RESULT\" (EVENT the\n"
    "        name or scheme), again after SCRIPT; frame NAME writes DIR/NAME.png. A name not\n"
    "        in the table or a URL no service takes exits with 3 (the names are listed).\n";

namespace {

// Where key steps go when not to the loop's own container (nil or 0: the loop's).
uint32_t (*g_key_sink)();

// Prints the dialog's answers.
class Answers : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        int32_t r = -1;
        if (!NqCommonDialog::GetResponse(e, &r)) return false;
        std::string line = "T response common-dialog " + std::to_string(r);
        if (const char* name = e->findString(NqCommonDialog::kNewNameEntry))
            line += std::string(" ") + NqCommonDialog::kNewNameEntry + "=" + name;
        uidemo::harness_log().push_back(line);
        return true;
    }
};

void flush() {
    for (const std::string& line : uidemo::harness_log())
        if (line.compare(0, 2, "T ") == 0 && line.find(" repaint ") == std::string::npos)
            printf("%s\n", line.c_str());
    uidemo::harness_log().clear();
    fflush(stdout);
}

// One step; false with a message for a bad one.
bool step(const std::string& text, const std::string& outDir, std::string* error) {
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string word; in >> word;)
        w.push_back(word);
    if (w.empty() || w[0][0] == '#') return true;
    uint16_t code;
    if (w[0] == "key" && w.size() == 2) {
        if (!uidemo::script_key_code(w[1].c_str(), &code)) {
            *error = "bad key " + w[1];
            return false;
        }
        if (uint32_t id = g_key_sink ? g_key_sink() : 0) {
            // A container the launcher made: the key goes to it as the handset sends it.
            NqEvent::PostTo(new NqKeyEvent(code, id), id);
            uidemo::harness_run(100);
            NqEvent::PostTo(new NqKeyUpEvent(code, id), id);
            uidemo::harness_run(50);
            return true;
        }
        uidemo::harness_key(code, true);
        uidemo::harness_run(100);
        uidemo::harness_key(code, false);
        uidemo::harness_run(50);
        return true;
    }
    if (w[0] == "wait" && w.size() == 2) {
        char* end;
        errno = 0;
        long ms = strtol(w[1].c_str(), &end, 10);
        if (*end || errno || ms < 0 || ms > 100000000) {
            *error = "bad time " + w[1];
            return false;
        }
        uidemo::harness_run(int32_t(ms));
        return true;
    }
    if (w[0] == "frame" && w.size() == 2) {
        if (!uidemo::script_frame_name_ok(w[1])) {
            *error = "bad frame name " + w[1];
            return false;
        }
        uidemo::harness_run(0);
        if (!uidemo::script_write_png(outDir + "/" + w[1] + ".png")) {
            *error = "cannot write " + outDir + "/" + w[1] + ".png";
            return false;
        }
        return true;
    }
    *error = "unknown step " + w[0];
    return false;
}

// The empty screen: a white application.
class Blank : public NqApplication {
  public:
    Blank() { setOpaque(true); }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
};
} // namespace

int browse_app_run_script(const std::vector<std::string>& script, const std::string& keys,
                          const std::string& outDir, void (*before)()) {
    for (size_t n = 0; n < script.size(); n++) {
        if (before) before();
        std::string error;
        if (!step(script[n], outDir, &error)) {
            fprintf(stderr, "browse: %s line %zu: %s\n", keys.c_str(), n + 1, error.c_str());
            return 2;
        }
        flush();
    }
    return 0;
}

void browse_app_report_assertions() {
    if (DevAssertCount())
        fprintf(stderr, "browse: %u assertions, last %s at %s:%d\n", unsigned(DevAssertCount()),
                DevAssertLast().expression, DevAssertLast().file, DevAssertLast().line);
}

bool browse_app_script_option(int argc, char** argv, int* i, std::string* keys,
                              std::string* outDir) {
    bool more = *i + 1 < argc;
    if (more && !strcmp(argv[*i], "--keys")) {
        *keys = argv[++*i];
    } else if (more && !strcmp(argv[*i], "--out")) {
        *outDir = argv[++*i];
    } else {
        return false;
    }
    return true;
}

NqApplication* browse_app_blank() {
    return new Blank;
}

void browse_app_print_softkeys(NqSoftKeys* keys) {
    int32_t slot = 0;
    for (NqSKItem* i = keys ? keys->first() : nullptr; i; i = i->fNext, slot++)
        printf("T softkey %d %s %s\n", slot, i->getLabel() ? i->getLabel() : "",
               i->isEnabled() ? "enabled" : "disabled");
}

void browse_app_set_key_sink(uint32_t (*target)()) {
    g_key_sink = target;
}

bool browse_app_step(const std::string& text, const std::string& outDir, std::string* error) {
    return step(text, outDir, error);
}

void browse_app_flush() {
    flush();
}

int browse_app(int argc, char** argv) {
    if (argc > 2 && !strcmp(argv[2], "bookmarks")) return browse_app_bookmarks(argc, argv);
    if (argc > 2 && !strcmp(argv[2], "bsettings")) return browse_app_settings(argc, argv);
    if (argc > 2 && !strcmp(argv[2], "bmenu")) return browse_app_menu(argc, argv);
    if (argc > 2 &&
        (!strcmp(argv[2], "metaview") || !strcmp(argv[2], "compose") || !strcmp(argv[2], "about") ||
         !strcmp(argv[2], "editurl")))
        return browse_app_screen(argc, argv);
    if (argc > 2 && argv[2][0] != '-' && strncmp(argv[2], "history:", 8) &&
        strncmp(argv[2], "snapshot:", 9) && strncmp(argv[2], "bookmark:", 9) &&
        strncmp(argv[2], "cat:", 4))
        return browse_app_generic(argc, argv);
    if (argc > 2 && argv[2][0] != '-') {
        const char* root = nullptr;
        const char* sort = nullptr;
        for (int i = 3; i < argc; i++) {
            if (!strcmp(argv[i], "--root") && i + 1 < argc) {
                root = argv[++i];
            } else if (!strcmp(argv[i], "--sort") && i + 1 < argc && !strncmp(argv[2], "cat:", 4)) {
                sort = argv[++i];
            } else {
                fputs(kBrowseAppUsage, stderr);
                return 2;
            }
        }
        if (!root) {
            fputs(kBrowseAppUsage, stderr);
            return 2;
        }
        if (!strncmp(argv[2], "cat:", 4)) return browse_app_category(argv[2], root, sort);
        return browse_app_folder(argv[2], root, 176);
    }
    long kind = -1;
    const char* text = nullptr;
    std::string keys, outDir = ".";
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--dialog") && i + 2 < argc) {
            char* end;
            kind = strtol(argv[++i], &end, 10);
            if (*end || kind < 0 || kind > 9) {
                fprintf(stderr, "browse: app --dialog takes a kind from 0 to 9\n");
                return 2;
            }
            text = argv[++i];
        } else if (!browse_app_script_option(argc, argv, &i, &keys, &outDir)) {
            fputs(kBrowseAppUsage, stderr);
            return 2;
        }
    }
    if (!text) {
        fprintf(stderr, "browse: app takes an application name, a URL or --dialog KIND TEXT\n");
        return 2;
    }
    std::vector<std::string> script;
    if (!browse_read_script(keys, &script)) return 2;
    uidemo::harness_start();
    NqApplication* app = browse_app_blank();
    uidemo::harness_launch(app);
    uidemo::harness_run(0);
    uidemo::harness_log().clear();
    Answers* answers = new Answers;
    uint32_t id = NqCommonDialog::Show(text, int32_t(kind), answers->getSinkID(), nullptr, 0,
                                       NqDialog::kNotice_Intent);
    uidemo::harness_run(50);
    printf("T dialog %ld %s\n", kind, text);
    if (NqDialog* d = NqDialogMgr::DialogIDToDialog(id))
        browse_app_print_softkeys(d->getActionSoftKeys());
    flush();
    int rc = browse_app_run_script(script, keys, outDir, nullptr);
    uidemo::harness_run(50);
    flush();
    answers->Release();
    uidemo::harness_stop();
    return rc;
}
