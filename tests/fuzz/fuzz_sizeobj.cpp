// Picture and object sizing on fuzzed CSS lengths, attribute values and picture sizes: a page
// of pictures and objects whose style, width, height, spacing, border, alignment, float and
// source attributes come from the input, served by a fetcher whose pictures (PNG, GIF or JPEG
// headers of fuzzed sizes, whole or cut, or other bytes), content types and load statuses come
// from the input too, laid out with fuzzed settings and window bits. Every layout ends with
// boxes of non-negative size, the pictures kept within the 2000-pixel ceiling, and gives back
// every handle and every plug-in record.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/browser/show/show.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/sizeobj.h"
#include "ruda/arm/cpu.h"
#include "tests/fuzz/fuzz_layout_glue.h"
#include "tests/fuzz/fuzz_layout_page.h"
#include "tests/fuzz/nq_fuzz_core.h"

namespace {

using nq_fuzz::check;

std::string g_picture;
std::string g_type;
int32_t g_status;

void be32(std::string* s, uint32_t v) {
    for (int i = 3; i >= 0; i--) *s += char(v >> (8 * i));
}

// A picture of the input's kind and size.
std::string picture(uint8_t kind, uint32_t w, uint32_t h, const std::string& tail) {
    std::string s;
    switch (kind % 5) {
    case 0: case 1: // PNG, whole or cut
        s = "\x89PNG\r\n\x1a\n";
        be32(&s, 13);
        s += "IHDR";
        be32(&s, w);
        be32(&s, h);
        s += std::string(5, '\x08');
        be32(&s, 0);
        if (kind % 5 == 0) {
            be32(&s, 0);
            s += "IEND";
            be32(&s, 0);
        }
        break;
    case 2: // GIF
        s = "GIF89a";
        s += char(w), s += char(w >> 8), s += char(h), s += char(h >> 8);
        s += tail + "\x3b";
        break;
    case 3: // JPEG
        s = "\xff\xd8\xff\xc0";
        s += std::string("\x00\x11\x08", 3);
        s += char(h >> 8), s += char(h), s += char(w >> 8), s += char(w);
        s += tail + "\xff\xd9";
        break;
    default:
        s = tail;
        break;
    }
    return s;
}

uint32_t fetch(const char*, int32_t* status, char* type, int32_t room) {
    *status = g_status;
    snprintf(type, size_t(room), "%s", g_type.c_str());
    if (g_picture.empty()) return 0;
    NqMID* m = GlueMemNewFromBytes(g_picture.data(), int32_t(g_picture.size()));
    return m ? ptr_word(m) : 0;
}

const char* const kAttributes[] = {"style", "width", "height", "hspace", "vspace", "border",
                                   "align", "alt", "localsrc", "data", "src", "type", "standby",
                                   "declare", "codebase", "float"};
const char* const kTypes[] = {"image/png", "image/gif", "image/jpeg", "application/x-demo",
                              "audio/midi", "text/plain", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 12) return 0;
    FuzzFields in(data, size);
    int16_t width = int16_t(16 + in.byte() % 400);
    uint8_t bits = in.byte();
    g_fuzz_settings = bits & 7;
    uint8_t kind = in.byte();
    g_status = in.byte() % 14;
    g_type = kTypes[in.byte() % (sizeof kTypes / sizeof kTypes[0])];
    uint32_t w = in.word(), h = in.word();
    std::vector<FuzzElement> body;
    // Up to four boxes: pictures or objects, each with the attributes the input names.
    for (int n = 0; n < 4 && in.more(); n++) {
        FuzzElement e;
        uint8_t which = in.byte();
        e.tag = (which & 1) ? 0x14 : 0x2E;
        uint16_t mask = uint16_t(in.byte() << 8 | in.byte());
        for (int a = 0; a < 16; a++)
            if (mask & (1 << a)) e.attributes.push_back({kAttributes[a], in.text()});
        if (e.tag == 0x2E && !(mask & (1 << 10))) e.attributes.push_back({"src", "p.png"});
        if (e.tag == 0x14 && !(mask & (1 << 9))) e.attributes.push_back({"data", "p.bin"});
        body.push_back(e);
    }
    g_picture = picture(kind, w, h, in.rest());
    FuzzPage page;
    std::string bytes = page.build(body);
    if (bytes.size() > 0xFFFF) return 0;
    WBXMLDoc doc;
    if (!WmlDocOpen(&doc, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()))) return 0;
    int32_t before = layout_standin_tracked();
    ShowHostOpen(nullptr);
    ShowHostSetImageSource(fetch);
    layout_standin_set_base("http://h/d/");
    NqMID* window = GlueMemAlloc(int32_t(sizeof(LayoutWindow)), 0);
    check(window != nullptr);
    static_cast<LayoutWindow*>(NqMidGetPtr(window))->pictureFlags = (bits >> 6) & 3;
    DrawList* list = DrawListNew(width, 208);
    check(list != nullptr);
    LayoutNode root{WBXMLGetRoot(&doc), 0, 0, 0};
    LayoutRequest r{};
    r.mode = 0;
    r.width = width;
    r.window = ptr_word(window);
    check(LayoutDocument(list, &root, &doc, &r) == 1);
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        check(d && d->width >= 0 && d->height >= 0);
        if (d->type == kKindImg || d->type == kKindObject) {
            ImagePart* ip = GetImageData_(d);
            // A kept picture fits the ceiling with its margins, borders and paddings.
            if (ip->imageMID) check(d->width <= 2000 && d->height <= 2000);
            check(ip->loadState <= 8);
        }
        DrawListUnlockItem(list, i);
    }
    DrawListFree(list);
    GlueMemRelease(window);
    ShowHostClose();
    check(layout_standin_plugin_records() == 0);
    check(layout_standin_tracked() == before);
    layout_standin_reset();
    return 0;
}
