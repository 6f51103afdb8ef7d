#include <cstring>
#include <map>

#include "ruda/port/types.h"
#include "tools/nqxml/nqxml.h"

void nqxml_print_escaped(FILE* out, const char* text, size_t length) {
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        if (c == '\n')
            fputs("\\n", out);
        else if (c == '\r')
            fputs("\\r", out);
        else if (c == '\\')
            fputs("\\\\", out);
        else
            fputc(c, out);
    }
}

namespace {

void put_word(std::string* s, size_t at, uint32_t w) {
    memcpy(&(*s)[at], &w, 4);
}

// The records of a subtree and its later siblings in document order; string fields hold the
// offset of the string inside the string area.
struct Writer {
    std::string records;
    std::string strings;
    std::map<std::string, uint32_t> offsets;

    uint32_t ref(uint32_t word) {
        std::string s(word_ptr<const char>(word));
        auto it = offsets.find(s);
        if (it != offsets.end()) return it->second;
        uint32_t o = uint32_t(strings.size());
        strings.append(s);
        strings.push_back(0);
        offsets.emplace(s, o);
        return o;
    }

    void chain(const NqRODomNode* n) {
        for (; n; n = word_ptr<const NqRODomNode>(n->fNext)) {
            size_t at = records.size();
            int32_t attrs = n->fAttrCount > 0 ? n->fAttrCount : 0;
            records.resize(at + 16 + 8 * size_t(attrs));
            put_word(&records, at, ref(n->fName));
            put_word(&records, at + 4, n->fNext ? 1 : 0);
            put_word(&records, at + 8, n->fChild ? 1 : 0);
            put_word(&records, at + 12, uint32_t(n->fAttrCount));
            for (int32_t i = 0; i < 2 * attrs; i++)
                put_word(&records, at + 16 + 4 * size_t(i), ref(n->attrs()[i]));
            if (n->fChild) chain(word_ptr<const NqRODomNode>(n->fChild));
        }
    }
};

} // namespace

std::string nqxml_compile(const NqRODom& dom) {
    Writer w;
    w.chain(dom.getRootNode());
    // The strings follow the records; base is where they start.
    uint32_t base = uint32_t(w.records.size());
    std::string out = w.records + w.strings;
    while (out.size() % 4)
        out.push_back(0);
    out.append("litl");
    out.resize(out.size() + 4);
    put_word(&out, out.size() - 4, base);
    return out;
}
