// Object parameter lists: an object whose attributes and param children (names and values from
// the input, any number) are laid out, then prepared again as a reflow does, once more with the
// reuse flag. Every preparation rebuilds the list of name/value entries that begins with
// ("display", "true"), keeps one record for the box, and the freed list gives back every
// handle and every record.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/sizeobj.h"
#include "ruda/arm/cpu.h"
#include "tests/fuzz/fuzz_layout_glue.h"
#include "tests/fuzz/fuzz_layout_page.h"
#include "tests/fuzz/nq_fuzz_core.h"

namespace {

using nq_fuzz::check;

// The record's list: the first entry ("display", "true"), every name and value a string.
void check_params(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    check(p->params != 0);
    int32_t n = PluginParamListCount(p->params);
    check(n >= 1 && n <= kPluginMaxParams);
    const auto* e = static_cast<const PluginParam*>(NqMidGetPtr(word_ptr<NqMID>(p->params)));
    auto str = [](uint32_t h) { return static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(h))); };
    check(!strcmp(str(e[0].name), "display") && !strcmp(str(e[0].value), "true"));
    for (int32_t i = 0; i < n; i++) check(e[i].name && e[i].value);
}

const char* const kAttributes[] = {"classid", "codetype", "archive", "declare", "klvn-auto-play",
                                   "type", "standby", "codebase"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 3) return 0;
    FuzzFields in(data, size);
    uint8_t mask = in.byte();
    uint8_t params = in.byte();
    FuzzElement object;
    object.tag = 0x14;
    object.attributes.push_back({"data", "m.bin"});
    for (int a = 0; a < 8; a++)
        if (mask & (1 << a)) object.attributes.push_back({kAttributes[a], in.text()});
    for (int i = 0; i < params && in.more(); i++) {
        FuzzElement param;
        param.name = "param";
        param.attributes.push_back({"name", in.text()});
        if (in.byte() & 1) param.attributes.push_back({"value", in.text()});
        object.children.push_back(param);
    }
    FuzzPage page;
    std::string bytes = page.build({object});
    if (bytes.size() > 0xFFFF) return 0;
    WBXMLDoc doc;
    if (!WmlDocOpen(&doc, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()))) return 0;
    int32_t before = layout_standin_tracked();
    layout_standin_set_base("http://h/d/");
    DrawList* list = DrawListNew(176, 208);
    check(list != nullptr);
    LayoutNode root{WBXMLGetRoot(&doc), 0, 0, 0};
    LayoutRequest r{};
    r.mode = 0;
    r.width = 176;
    check(LayoutDocument(list, &root, &doc, &r) == 1);
    Drawable* box = nullptr;
    for (int32_t i = 0; i < list->count && !box; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && d->type == kKindObject) box = d;
        DrawListUnlockItem(list, i);
    }
    if (mask & 8) {
        // A declared object is only a declaration: nothing is laid out for it.
        check(box == nullptr);
        DrawListFree(list);
        check(layout_standin_plugin_records() == 0);
        check(layout_standin_tracked() == before);
        layout_standin_reset();
        return 0;
    }
    if (!box && (mask & 0x80)) {
        // A codebase that no URL can be resolved against leaves the object without data: its
        // content is shown instead and nothing of the object may stay behind.
        DrawListFree(list);
        check(layout_standin_plugin_records() == 0);
        check(layout_standin_tracked() == before);
        layout_standin_reset();
        return 0;
    }
    check(box != nullptr);
    ObjectPart* op = GetObjectData(box);
    check(op->pluginInfo != 0);
    check_params(op->pluginInfo);
    // A reflow prepares the same box again, then once more with the reuse flag.
    NqMID* holder;
    LayoutState state;
    LayoutStateInit(&state, 176, 7);
    state.doc = ptr_word(LayoutDocHold(&doc, &holder));
    state.drawList = ptr_word(list);
    LayoutNode element{int32_t(box->element), kKindObject, 0, 0};
    uint32_t record = op->pluginInfo;
    for (int32_t reuse : {0, 1}) {
        LayoutObjectElement(box, &state, &element, reuse);
        check(op->pluginInfo == record && layout_standin_plugin_records() == 1);
        check_params(record);
    }
    check(GlueMemGetUseCount(word_ptr<NqMID>(record)) == 3);
    LayoutDocRelease(holder);
    DrawListFree(list);
    check(layout_standin_plugin_records() == 0);
    check(layout_standin_tracked() == before);
    layout_standin_reset();
    return 0;
}
