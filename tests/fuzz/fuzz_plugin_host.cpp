// The plug-in host over fuzzed objects: the first byte picks the content type (plain text, an
// image, a registered plug-in type, an unknown type), then commands add parameters (names and
// values of any bytes and length), write content chunks, end the data, size and draw the text,
// and share and release the record. The text never passes 4096 characters and always ends with
// a NUL, the list never passes its bound, a plug-in receives whole copies of its parameters,
// and every record, text state and instance is given back.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/fuzz/fuzz_layout_glue.h"
#include "tests/fuzz/fuzz_plugin_glue.h"
#include "tests/fuzz/nq_fuzz_core.h"

namespace {

using nq_fuzz::check;

const char* const kTypes[] = {"text/plain", "image/png", "application/x-fuzz-box",
                              "application/x-unknown"};

struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    bool more() const { return at < end; }
    uint8_t byte() { return at < end ? *at++ : 0; }
    std::string bytes() {
        size_t n = byte();
        if (n == 255) n = size_t(byte()) * 64; // a long one
        if (n > size_t(end - at)) n = size_t(end - at);
        std::string s(reinterpret_cast<const char*>(at), n);
        at += n;
        return s;
    }
};

NqMID* mid_of(const std::string& s) {
    return GlueMemNewFromBytes(s.data(), int32_t(s.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 2) return 0;
    Reader in{data, data + size};
    int32_t recordsBefore = plugin_records_alive();
    const int32_t kind = in.byte() & 3;
    const char* type = kTypes[kind];
    uint32_t record = PluginInfoCreate(0);
    check(record != 0);
    PluginInfo* p = PluginInfoGet(record);
    NqMID* t = GlueMemNewFromBytes(type, int32_t(strlen(type)) + 1);
    p->typeMID = ptr_word(t);
    p->loadFlags = in.byte() & 3;
    const PluginOps* ops = PluginOpsForTypeText(type);
    check(kind != 0 || ops == &kPluginTextOps);
    check(kind != 1 || ops == &kPluginImageOps);
    check(kind != 3 || ops == nullptr);
    p->plugin = ops ? ptr_word(ops) : 0;
    int32_t shares = 0;
    bool opened = false, ended = false;
    size_t written = 0;
    while (in.more()) {
        uint8_t command = in.byte();
        p = PluginInfoGet(record);
        switch (command % 6) {
        case 0: { // a parameter
            std::string name = in.bytes(), value = in.bytes();
            int32_t before = PluginParamListCount(p->params);
            PluginParamListAdd(&p->params, name.c_str(), value.c_str());
            int32_t after = PluginParamListCount(PluginInfoGet(record)->params);
            check(after <= kPluginMaxParams && after >= before && after <= before + 1);
            break;
        }
        case 1: // open
            if (ops && !opened) {
                uint32_t instance = ops->open(record);
                opened = true;
                if (ops == &kPluginExternalOps && instance) {
                    const auto* got = fuzz_plugin_params(instance);
                    check(got && int32_t(got->size()) >=
                                     2 * PluginParamListCount(PluginInfoGet(record)->params));
                    for (const std::string& s : *got)
                        check(s.size() <= size_t(kPluginMaxParamText));
                }
            }
            break;
        case 2: { // a content chunk
            std::string chunk = in.bytes();
            NqMID* m = chunk.empty() ? nullptr : mid_of(chunk);
            if (ops && opened && m) {
                if (ops->write(record, ptr_word(m)) && !ended)
                    written += strnlen(chunk.data(), chunk.size());
            }
            if (m) GlueMemRelease(m);
            break;
        }
        case 3: // end of data
            if (ops && opened) {
                ops->end(record);
                ended = true;
            }
            break;
        case 4: { // size and draw
            uint32_t instance = PluginInfoGet(record)->handle;
            if (ops && instance) {
                int16_t w = -1, h = -1;
                int16_t room = int16_t(in.byte());
                ops->size(instance, 0, &w, &h, room);
                check(w >= 0 && h >= 0);
                ops->draw(instance, 0, 0, 0, room, h, 0, 0);
            }
            if (ops == &kPluginTextOps && instance) {
                const char* text = PluginTextOf(instance);
                if (text) check(strlen(text) <= size_t(kPluginTextMax));
                if (text && !PluginTextComplete(instance))
                    check(strlen(text) ==
                          (written < size_t(kPluginTextMax) ? written : size_t(kPluginTextMax)));
            }
            break;
        }
        case 5: // share, or give a share back
            if (command & 8 && shares < 4) {
                PluginInfoRetain(word_ptr<NqMID>(record));
                shares++;
            } else if (shares > 0) {
                PluginInfoRelease(word_ptr<NqMID>(record));
                shares--;
            }
            break;
        }
    }
    while (shares-- > 0)
        PluginInfoRelease(word_ptr<NqMID>(record));
    check(plugin_records_alive() == recordsBefore + 1);
    PluginInfoRelease(word_ptr<NqMID>(record));
    check(plugin_records_alive() == recordsBefore);
    check(plugin_text_states_alive() == 0);
    check(fuzz_plugin_instances() == 0);
    return 0;
}
