// browse page URL --boxes and browse deck FILE --boxes: lays a card or page out as the base card
// window does (mode 0 on the handset's view) and prints its drawables in draw-list order,
// "T box INDEX KIND X Y W H FLAGS" each (and "T image INDEX ICON STATE" for pictures and
// objects), then the resolved access keys "T accesskey KEY INDEX" and "T layout HEIGHT RESULT"
// (RESULT 1 laid out to the end, 0 stopped early). Markup is compiled first; a compiled body is
// taken as it is. A deck shows its first card. Pictures are fetched by GET against the page's
// URL.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/fugu/blockregion.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/fugu/table.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/arm/cpu.h"
#include "tools/browse/browse_fetch.h"
#include "tools/browse/browse_snapshot.h"
#include "tools/browse/browse_verbs.h"
#include "tools/uidemo/ui_harness.h"

const char kBrowsePageUsage[] =
    "page    browse page URL --boxes [--width W] [--set KEY=VALUE]... [--key KEY]...: GETs URL\n"
    "        (http://HOST[:PORT]/PATH), compiles a markup body (WML, XHTML, HTML by its\n"
    "        Content-Type; a WBXML body is taken as it is) and lays it out as the base card\n"
    "        (mode 0) on a view W pixels wide (default 176); pictures are fetched by GET against\n"
    "        the page's URL; --set stores a setting first (browser:disable.images=1 ...).\n"
    "        A long page is laid out region by region, one engine event 100 each (at most\n"
    "        20 regions); each --key (down, up, pagedown, pageup, top, bottom, select, group,\n"
    "        or a character such as 2 or *) is served in order, one after each region, the\n"
    "        rest once the page is laid out. Prints, while it lays out, for each region\n"
    "          T region INDEX Y0 Y1\n"
    "        (its top and bottom), for each key T key KEY CURRENT SCROLL (the current item\n"
    "        after it, -1 none, and the scroll position), for each table tried as a grid\n"
    "          T table DEPTH COLS ROWS RESULT\n"
    "        (DEPTH its nesting level, 1 the outermost; RESULT its width, -1 laid out as\n"
    "        flow instead, 0 nested too deep: nothing of it shown), then one line per drawable\n"
    "        in draw-list order:\n"
    "          T box INDEX KIND X Y W H FLAGS\n"
    "        (KIND the element kind: 4 frame of a bordered table or cell, 10 link highlight\n"
    "        (one per line of a link), 17 rule, 20 progress,\n"
    "        23 text, 24 image, 30 input, 72 select, 76 list item or marker, 87 button, 89\n"
    "        object, 104 access key, 105 fragment target ...; X Y W H in pixels; FLAGS the\n"
    "        drawing flags, bit 0 focusable, bit 1 link, bit 6 disabled, bit 9 loading\n"
    "        picture), after a text T colour INDEX RRGGBB (its colour) and T words INDEX TEXT\n"
    "        (its lines as drawn, joined by a space), after a link highlight\n"
    "        T highlight INDEX LIT (1 when its link has the focus), after an element's\n"
    "        background box (kind 4, 21 inline) T background INDEX RRGGBB BORDER TOP (its\n"
    "        colour, its top border's colour and width), after a picture or object\n"
    "          T image INDEX ICON STATE\n"
    "        (ICON the placeholder's icon kind, 0 when the picture shows; STATE its load\n"
    "        state), for each object played T plugin TYPE STATE (the content type, STATE 3\n"
    "        running, 4 failed: T fallback INDEX TEXT, the alt text its placeholder shows),\n"
    "        T text INDEX TEXT for a\n"
    "        text object shown inline, T audio VOLUME LOOP for a background sound playing\n"
    "        (application/x-test-box and audio/wav play through this build's services),\n"
    "        T service TYPE SIZE HEX NAME=VALUE... for each request the test box service\n"
    "        took (the bytes it read through the request's content object, the first 64 in\n"
    "        hex; the properties it was handed among host, width, height, colour and\n"
    "        Content-length), then for each access key bound to a box T accesskey KEY INDEX,\n"
    "        then\n"
    "          T layout HEIGHT RESULT\n"
    "        (HEIGHT the page height, at most 20000; RESULT 1 laid out to the end, 0 stopped\n"
    "        early: page height limit, engine memory or interruption), then for each loaded\n"
    "        picture and object of the page once T resource URL SIZE FLAG (SIZE its data's\n"
    "        bytes, 0 unknown; FLAG 1 a decoded picture, 0 an object), T sheets N (the style\n"
    "        sheets fetched: linked ones and their imports, each once, by GET against the page's\n"
    "        URL). Exit status: 0 laid out,\n"
    "        2 usage or a failed exchange, 3 a body that does not compile or open.\n"
    "        --late-images: the page's pictures arrive only after a first layout, whose boxes\n"
    "        are printed first; the card is then laid out again reusing its unchanged blocks and\n"
    "        prints T relayout REUSED FRESH (the blocks whose drawables were moved into the new\n"
    "        layout and those laid out afresh) before the boxes of the new layout.\n"
    "        browse page FILE --boxes [--width W]: the same for a file (a name without\n"
    "        \"http://\"): compiled WBXML (WMLC) as it is, anything else compiled as markup "
    "first.\n"
    "        --root DIR: the suite's /sys is DIR's files; a page fetched is recorded in the\n"
    "        history there; --save NAME also keeps it, once laid out, as a saved page NAME with\n"
    "        the pictures and sheets it loaded (\"T saved ID NAME TITLE\"), which browse app\n"
    "        snapshot: --root DIR lists and opens offline.\n"
    "        --key save keeps the page shown and the pictures and style sheets it loaded as a\n"
    "        saved page named after its URL: its record in NqSSDB, its entries in the cache\n"
    "        (/sys/cache, DIR's with --root): T saved SEQ STATUS URL (SEQ the record's id,\n"
    "        STATUS 0 saved, 2 no room, 3 too large, 4 failed; URL the saved page's\n"
    "        snap://SEQ/?URL). browse page snap://SEQ/?URL shows a saved page and\n"
    "        its resources from the cache alone (T error 41 and status 3 when the cache holds\n"
    "        no such saved page: nothing is fetched); --offline: nothing but the cache answers.\n";

namespace {

bool g_late_images = false;   // --late-images
bool g_pictures_held = false; // the first layout of --late-images: no picture has arrived

// Pictures of the page: GET, the Content-Type as the type; status 2 for a 200 reply.
uint32_t fetch_picture(const char* url, int32_t* status, char* type, int32_t room) {
    BrowseHttpReply reply;
    if (g_pictures_held) { // requested, still on its way
        *status = 3;
        return 0;
    }
    std::string error;
    *status = 3;
    bool answered = false;
    std::string saved, savedType;
    if (browse_snapshot_answer(url, &answered, &saved, &savedType)) {
        snprintf(type, size_t(room), "%s", savedType.c_str());
        *status = 2;
        NqMID* m = GlueMemNewFromBytes(saved.data(), int32_t(saved.size()));
        return m ? ptr_word(m) : 0;
    }
    if (answered) return 0; // a saved page or --offline: never the network
    if (strncmp(url, "http://", 7) != 0 || !browse_road_fetch(url, BrowseRoadRequest(), &reply, &error) ||
        reply.code)
        return 0;
    for (const auto& h : reply.headers)
        if (!strcasecmp(h.first.c_str(), "Content-Type"))
            snprintf(type, size_t(room), "%s", h.second.substr(0, h.second.find(';')).c_str());
    browse_snapshot_record(url, reply.body, reply.status, type);
    if (reply.status != 200 || reply.body.empty()) return 0;
    *status = 2;
    NqMID* m = GlueMemNewFromBytes(reply.body.data(), int32_t(reply.body.size()));
    return m ? ptr_word(m) : 0;
}

// Style sheets of the page: GET; status 2 for a 200 reply with a body.
int32_t g_sheet_fetches = 0;

uint32_t fetch_sheet(const char* url, int32_t* status) {
    g_sheet_fetches++;
    BrowseHttpReply reply;
    std::string error;
    *status = 3;
    bool answered = false;
    std::string saved, savedType;
    if (browse_snapshot_answer(url, &answered, &saved, &savedType)) {
        *status = 2;
        NqMID* m = GlueMemNewFromBytes(saved.c_str(), int32_t(saved.size() + 1));
        return m ? ptr_word(m) : 0;
    }
    if (answered) return 0;
    if (strncmp(url, "http://", 7) != 0 ||
        !browse_road_fetch(url, BrowseRoadRequest(), &reply, &error) || reply.code)
        return 0;
    browse_snapshot_record(url, reply.body, reply.status, "text/css");
    if (reply.status != 200 || reply.body.empty()) return 0;
    *status = 2;
    NqMID* m = GlueMemNewFromBytes(reply.body.c_str(), int32_t(reply.body.size() + 1));
    return m ? ptr_word(m) : 0;
}

const char kKeyNames[] = "0123456789*#";

void print_table(int32_t depth, int32_t cols, int32_t rows, int32_t result) {
    printf("T table %d %d %d %d\n", depth, cols, rows, result);
}

void print_region(int32_t index, int32_t top, int32_t bottom) {
    printf("T region %d %d %d\n", index, top, bottom);
}

void print_relayout(int32_t reused, int32_t fresh) {
    printf("T relayout %d %d\n", reused, fresh);
}

std::vector<std::string> g_keys; // the key script of --key
std::string g_out, g_script;     // --out DIR, --keys SCRIPT: the card on the screen
size_t g_next_key = 0;

const struct {
    const char* name;
    uint32_t code;
} kKeyCodes[] = {{"up", 0xD2},     {"down", 0xD3},  {"select", 0xD4}, {"pagedown", 0xE2},
                 {"pageup", 0xE3}, {"group", 0xED}, {"top", 0xF2},    {"bottom", 0xF3}};

// The engine key code of a script key, 0 for an unknown name.
uint32_t key_code(const std::string& name) {
    for (const auto& k : kKeyCodes)
        if (name == k.name) return k.code;
    return name.size() == 1 ? uint32_t(uint8_t(name[0])) : 0;
}

void serve_key(DrawList* list) {
    if (g_next_key >= g_keys.size()) return;
    const std::string& name = g_keys[g_next_key++];
    if (name == "save") return browse_snapshot_save_shown();
    BrowserEvent e{1, 0, key_code(name)};
    DrawListHandleEvent(list, &e, 0);
    printf("T key %s %d %d\n", name.c_str(), list->current, list->scrollY);
}

// Lays the card out and serves the card window's events: a region per event 100, a key
// between two regions.
void lay_out_regions(DrawList* list, LayoutNode* root, WBXMLDoc* doc,
                     const LayoutRequest* request) {
    LayoutDocument(list, root, doc, request);
    for (int32_t i = 0; i < kMaxRegions && !ProgressiveDone(list); i++) {
        serve_key(list);
        BrowserEvent next{kEventContinueLayout, 0, list->self};
        DrawListHandleEvent(list, &next, 0);
    }
}

// A text box's words as it draws them: its lines joined by one space, or the text it holds
// when it was laid out without lines.
void print_words(int32_t index, const Drawable* d) {
    std::string words;
    int32_t lines = TextRunLineCount(d);
    const DispText* dt = TextRunDispText(d);
    std::vector<char> line(size_t(dt ? VdStringLength(&dt->str) : 0) * 3 + 4);
    for (int32_t n = 0; n < lines; n++) {
        int32_t x = 0, y = 0;
        int32_t len = TextRunLineAt(d, n, &x, &y, line.data(), int32_t(line.size()));
        if (len <= 0) continue;
        if (!words.empty()) words += ' ';
        words.append(line.data(), size_t(len));
    }
    if (lines <= 0 && d->text) {
        NqMID* m = word_ptr<NqMID>(d->text);
        const char* p = static_cast<const char*>(NqMidGetPtr(m));
        int32_t size = p ? NqMidGetSize(m) : 0;
        for (int32_t n = 0; n < size && p[n]; n++)
            words += p[n];
    }
    printf("T words %d %s\n", index, words.c_str());
}

// The drawables in draw-list order and the keys bound to boxes.
void print_boxes(DrawList* list) {
    uint32_t focusLink = 0; // the focused item's link: its highlights are lit
    if (Drawable* f = DrawListLockItem(list, list->focus)) focusLink = f->linkElement;
    DrawListUnlockItem(list, list->focus);
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (!d) continue;
        printf("T box %d %u %d %d %d %d %u\n", i, d->type, d->x, d->y, d->width, d->height,
               unsigned(d->flags));
        if (d->type == kKindText) {
            printf("T colour %d %06X\n", i, unsigned(d->attr.color & 0xFFFFFF));
            print_words(i, d);
        }
        if (d->type == kKindHighlight)
            printf("T highlight %d %d\n", i, focusLink && d->linkElement == focusLink ? 1 : 0);
        if (d->type == kKindBackground || d->type == kKindSpan)
            printf("T background %d %06X %06X %d\n", i, unsigned(d->attr.background & 0xFFFFFF),
                   unsigned(d->attr.color & 0xFFFFFF), d->lineCount);
        if (d->type == kKindImg || d->type == kKindObject) {
            ImagePart* ip = GetImageData_(d);
            ObjectPart* op = GetObjectData(d);
            printf("T image %d %u %u\n", i, unsigned(ip->iconKind),
                   unsigned(op ? op->loadState : ip->loadState));
        }
        DrawListUnlockItem(list, i);
    }
    // Keys bound to an element: the first box that stands for it.
    for (int32_t k = 0; k < 12; k++) {
        uint32_t target = list->accessKeys[k];
        if (target <= 1) continue;
        for (int32_t i = 0; i < list->count; i++) {
            Drawable* d = DrawListLockItem(list, i);
            bool match = d && d->type != kKindAccessKey && d->type != kKindFragment &&
                         (d->element == target || d->linkElement == target);
            DrawListUnlockItem(list, i);
            if (match) {
                printf("T accesskey %c %d\n", kKeyNames[k], i);
                break;
            }
        }
    }
}

int lay_out(const std::string& bytes, int16_t width, const char* what) {
    if (bytes.size() > 0xFFFF) {
        fprintf(stderr, "browse: %s: a compiled document of %zu bytes is larger than 65535\n", what,
                bytes.size());
        return 3;
    }
    WBXMLDoc doc;
    if (!WmlDocOpen(&doc, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()))) {
        fprintf(stderr, "browse: %s: not a WBXML document the engine reads\n", what);
        return 3;
    }
    // A deck shows its first card; a page its root.
    WBXMLDesc root = WBXMLGetRoot(&doc);
    for (WBXMLDesc c = WBXMLFirstChild(&doc, root); WBXMLDescIsNode(c);
         c = WBXMLNextSibling(&doc, c)) {
        const char* name = WBXMLDescKind(c) == kWBXMLElement ? WBXMLTagName(&doc, c) : nullptr;
        if (name && !strcmp(name, "p:card")) {
            root = c;
            break;
        }
    }
    if (!WBXMLDescIsNode(root) || WBXMLDescKind(root) != kWBXMLElement) {
        fprintf(stderr, "browse: %s: the document has no root element\n", what);
        return 3;
    }
    return browse_print_layout(&doc, root, width, what) ? 0 : 3;
}

} // namespace

bool browse_print_layout(WBXMLDoc* doc, int32_t card, int16_t width, const char* base) {
    DrawList* list = DrawListNew(width, 208);
    if (!list) {
        fprintf(stderr, "browse: no memory for the draw list\n");
        return false;
    }
    NqMID* window = GlueMemAlloc(int32_t(sizeof(LayoutWindow)), 0);
    if (!window) {
        DrawListFree(list);
        return false;
    }
    memset(NqMidGetPtr(window), 0, sizeof(LayoutWindow));
    layout_standin_set_base(base);
    g_sheet_fetches = 0;
    ShowHostOpen(fetch_sheet);
    ShowHostSetImageSource(fetch_picture);
    ShowSetPageBase(base);
    LayoutNode root{card, 0, 0, 0};
    LayoutRequest request{};
    request.mode = 0;
    request.window = ptr_word(window);
    // The document's variables, as card display hands its window's to the layout.
    request.variables = doc->varList ? ptr_word(doc->varList) : 0;
    LayoutSetTableListener(print_table);
    LayoutSetRegionListener(print_region);
    BlockRegionsSetListener(print_relayout);
    g_pictures_held = g_late_images;
    lay_out_regions(list, &root, doc, &request);
    if (g_late_images) { // the pictures arrive: the card is laid out again in place
        print_boxes(list);
        g_pictures_held = false;
        request.reuseBlocks = 1;
        lay_out_regions(list, &root, doc, &request);
    }
    while (g_next_key < g_keys.size())
        serve_key(list);
    BlockRegionsSetListener(nullptr);
    LayoutSetRegionListener(nullptr);
    LayoutSetTableListener(nullptr);
    browse_objects_run(list);
    print_boxes(list);
    printf("T layout %d %d\n", list->pageHeight, list->complete ? 1 : 0);
    // The window's resource list: every loaded picture and object once, with its data size.
    PageResource res;
    for (int32_t i = 0; PageResourceAt(ptr_word(window), i, &res); i++)
        printf("T resource %s %d %d\n",
               static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(res.url))), res.size, res.flag);
    fflush(stdout);
    bool shown = true;
    if (!g_out.empty()) {
        NqMID* title = WBXMLFindAttributeValueMID(doc, card, "title");
        shown = browse_page_show(
            list, title ? static_cast<const char*>(NqMidGetPtr(title)) : nullptr, g_script, g_out);
        if (title) GlueMemRelease(title);
    }
    DrawListFree(list);
    uint32_t windowWord = ptr_word(window);
    LayoutWindowFree(&windowWord);
    printf("T sheets %d\n", g_sheet_fetches);
    ShowHostClose();
    return shown;
}

namespace {

bool wbxml_type(const std::string& type) {
    std::string bare = type.substr(0, type.find(';'));
    return !strcasecmp(bare.c_str(), "application/vnd.wap.wmlc") ||
           !strcasecmp(bare.c_str(), "application/vnd.wap.xhtmlc");
}

// Arguments: the one operand, --boxes (required), --width W, --set and --key.
const char* g_root = nullptr; // --root DIR
std::string g_save;           // --save NAME

bool parse(int argc, char** argv, std::string* operand, int16_t* width,
           std::vector<std::string>* sets) {
    bool boxes = false;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--root") && i + 1 < argc) {
            g_root = argv[++i];
        } else if (!strcmp(argv[i], "--save") && i + 1 < argc) {
            g_save = argv[++i];
        } else if (!strcmp(argv[i], "--set") && i + 1 < argc) {
            sets->push_back(argv[++i]);
        } else if (!strcmp(argv[i], "--out") && i + 1 < argc) {
            g_out = argv[++i];
        } else if (!strcmp(argv[i], "--keys") && i + 1 < argc) {
            g_script = argv[++i];
        } else if (!strcmp(argv[i], "--late-images")) {
            g_late_images = true;
        } else if (!strcmp(argv[i], "--boxes")) {
            boxes = true;
        } else if (!strcmp(argv[i], "--offline")) {
            browse_snapshot_set_offline(true);
        } else if (!strcmp(argv[i], "--key") && i + 1 < argc) {
            if (strcmp(argv[++i], "save") && !key_code(argv[i])) return false;
            g_keys.push_back(argv[i]);
        } else if (!strcmp(argv[i], "--width") && i + 1 < argc) {
            char* end;
            long w = strtol(argv[++i], &end, 10);
            if (*end || w < 1 || w > 4096) return false;
            *width = int16_t(w);
        } else if (operand->empty() && argv[i][0] != '-') {
            *operand = argv[i];
        } else {
            return false;
        }
    }
    if (!g_script.empty() && g_out.empty()) return false;
    return (boxes || !g_out.empty()) && !operand->empty() && (g_save.empty() || g_root);
}

} // namespace

int browse_lay_out_compiled(const std::string& bytes, int16_t width, const char* what) {
    browse_budget_start();
    return lay_out(bytes, width, what);
}

namespace {
int lay_out_file(const std::string& path, int16_t width);
int page_or_file(const std::string& url, int16_t width);
} // namespace

int browse_page(int argc, char** argv) {
    std::string url;
    int16_t width = 176;
    std::vector<std::string> sets;
    if (!parse(argc, argv, &url, &width, &sets)) {
        fputs(kBrowsePageUsage, stderr);
        return 2;
    }
    // On the screen the host loop starts the suite (its heap, settings and image service).
    bool screen = !g_out.empty();
    auto stop = [screen] {
        if (screen) {
            TimerShutdown();
            TimerSetClocks(nullptr, nullptr);
        }
        if (screen)
            uidemo::harness_stop();
        else
            NqConfigAdminStop();
    };
    if (screen) {
        uidemo::harness_start();
        NqSetCurrAppCtx(0); // the road and the layout run in the system's context
        // The engine's timers on the harness's fake clock: the marquees started by the layout.
        TimerSetClocks(uidemo::harness_now, nullptr);
        TimerInit();
        TimerReset();
    } else {
        NqConfigAdminStart();
        NqImageService_Start(); // pictures decode through the image glue
    }
    for (const auto& s : sets) {
        size_t eq = s.find('=');
        if (eq == std::string::npos ||
            !NqConfigSetString(s.substr(0, eq).c_str(), s.substr(eq + 1).c_str())) {
            fprintf(stderr, "browse: cannot set %s\n", s.c_str());
            stop();
            return 2;
        }
    }
    // The road for the page and its pictures (a file's too may name pictures by http URLs).
    std::string error;
    if (!browse_road_start(BrowseFetchOptions(), &error)) {
        fprintf(stderr, "browse: page %s: %s\n", url.c_str(), error.c_str());
        stop();
        return 2;
    }
    // The page's objects and pictures come through browse page's own fetches: the engine's
    // starts answer nothing here, so no object is fetched twice.
    glue_standin_set_net([](const RequestAction*) -> NqMID* { return nullptr; }, nullptr);
    std::vector<std::string> loaded;
    if (g_root && !browse_visits_open(g_root, &loaded)) {
        browse_road_stop();
        stop();
        return 2;
    }
    bool saving = false;
    for (const auto& k : g_keys)
        saving = saving || k == "save";
    if (!g_script.empty()) saving = true; // a screen script may hold the step save
    bool cache = (g_root || saving || browse_snapshot_offline() || !url.compare(0, 7, "snap://"));
    if (cache) browse_snapshot_start();
    browse_objects_start();
    int rc = page_or_file(url, width);
    if (cache) browse_snapshot_stop();
    if (g_root && !browse_visits_close(g_root, loaded) && rc == 0) rc = 2;
    glue_standin_set_net(nullptr, nullptr);
    browse_road_stop();
    stop();
    return rc;
}

namespace {

int page_or_file(const std::string& url, int16_t width) {
    std::string error;
    if (!url.compare(0, 7, "snap://")) {
        std::string bytes, base;
        int rc = browse_snapshot_open(url, &bytes, &base);
        if (rc) return rc;
        browse_snapshot_set_page(base, bytes);
        return lay_out(bytes, width, base.c_str());
    }
    if (url.compare(0, 7, "http://") != 0) return lay_out_file(url, width);
    BrowseHttpReply reply;
    bool answered = false;
    std::string cached, cachedType;
    if (browse_snapshot_answer(url.c_str(), &answered, &cached, &cachedType)) {
        std::string bytes = cached;
        if (!wbxml_type(cachedType) && !browse_compile_markup(cached, &bytes, &error)) return 3;
        browse_snapshot_set_page(url, bytes);
        return lay_out(bytes, width, url.c_str());
    }
    if (answered) {
        fprintf(stderr, "browse: page %s: offline, and the cache does not hold it\n", url.c_str());
        return 2;
    }
    if (!browse_road_fetch(url, BrowseRoadRequest(), &reply, &error)) {
        fprintf(stderr, "browse: page %s: %s\n", url.c_str(), error.c_str());
        return 2;
    }
    if (reply.code) {
        fprintf(stderr, "browse: page %s: the request failed with code %d\n", url.c_str(),
                reply.status);
        return 2;
    }
    std::string type;
    for (const auto& h : reply.headers)
        if (!strcasecmp(h.first.c_str(), "Content-Type")) type = h.second;
    std::string bytes = reply.body;
    if (!wbxml_type(type)) {
        if (!browse_compile_markup(reply.body, &bytes, &error)) {
            fprintf(stderr, "browse: page %s: %s\n", url.c_str(), error.c_str());
            return 3;
        }
    }
    if (g_root && !browse_record_visit(url, reply.body)) return 2;
    browse_snapshot_set_page(url, bytes);
    int rc = lay_out(bytes, width, url.c_str());
    // Saved once laid out: the pictures and sheets it loaded are saved with it.
    if (rc == 0 && !g_save.empty() && browse_save_page(g_save, url, reply.body, bytes) != 0)
        return 2;
    return rc;
}

int lay_out_file(const std::string& path, int16_t width) {
    std::string error;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        fprintf(stderr, "browse: page %s: %s\n", path.c_str(), strerror(errno));
        return 2;
    }
    std::string body;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0 && body.size() < (1u << 20))
        body.append(chunk, n);
    fclose(f);
    std::string bytes = body;
    bool compiled = !body.empty() && uint8_t(body[0]) <= 3; // the WBXML version octet
    if (!compiled && !browse_compile_markup(body, &bytes, &error)) {
        fprintf(stderr, "browse: page %s: %s\n", path.c_str(), error.c_str());
        return 3;
    }
    return lay_out(bytes, width, path.c_str());
}

} // namespace
