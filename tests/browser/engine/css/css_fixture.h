// Pages with style sheets compiled by the engine's markup compiler, their document style built,
// and one element's property read back by the element's "title" key.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/css/css.h"
#include "browser/engine/css/css_internal.h"
#include "browser/engine/css/css_neighbours.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/suite_fixture.h"

inline std::string css_compile(const std::string& text) {
    NqMID* m = NqMidNew(int32_t(text.size()));
    memcpy(NqMidGetPtr(m), text.data(), text.size());
    int32_t code = CompileMarkup(0, m);
    std::string out;
    if (code == 0) out.assign(static_cast<const char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m)));
    NqMidUnref(m);
    return out;
}

// An XHTML page: head markup and body markup.
inline std::string xhtml(const std::string& head, const std::string& body) {
    return "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>" +
           head + "</head><body>" + body + "</body></html>";
}

inline std::string sheet(const std::string& text) {
    return "<style type=\"text/css\">" + text + "</style>";
}

// The sheets show control's host road serves, by absolute URL.
inline std::map<std::string, std::string>& served() {
    static std::map<std::string, std::string> m;
    return m;
}
inline std::map<std::string, int>& fetched() {
    static std::map<std::string, int> m;
    return m;
}
inline uint32_t serve(const char* url, int32_t* status) {
    fetched()[url]++;
    auto it = served().find(url);
    if (it == served().end()) {
        *status = 4;
        return 0;
    }
    NqMID* m = GlueMemNewFromBytes(it->second.c_str(), int32_t(it->second.size() + 1));
    *status = 2;
    return ptr_word(m);
}

class Css : public Suite {
  public:
    void SetUp() override {
        Suite::SetUp();
        served().clear();
        fetched().clear();
        handles_ = glue_standin_live_handles();
        ShowHostOpen(serve);
        ShowSetPageBase("http://h/p/page.html");
    }
    void TearDown() override {
        close();
        ShowHostClose();
        EXPECT_EQ(glue_standin_live_handles(), handles_) << "engine handles left";
        Suite::TearDown();
    }
    void close() {
        if (style_) CssStyleRelease(style_);
        style_ = 0;
    }
    // Compiles and opens the page and builds its document style.
    bool open(const std::string& markup) {
        close();
        bytes_ = css_compile(markup);
        if (bytes_.empty() ||
            !WmlDocOpen(&doc_, reinterpret_cast<const uint8_t*>(bytes_.data()), int32_t(bytes_.size())))
            return false;
        ShowSetStyleSheetsChanged(1);
        style_ = CssDocumentStyle(&doc_, 1, 0, 0);
        return style_ != 0;
    }
    bool page(const std::string& head, const std::string& body) { return open(xhtml(head, body)); }
    // The element whose title attribute is key, with its ancestors (nearest last).
    bool find(const std::string& key, int32_t* element, std::vector<int32_t>* ancestors) {
        std::vector<int32_t> path;
        return walk(WBXMLGetRoot(&doc_), key, &path, element, ancestors);
    }
    bool walk(int32_t node, const std::string& key, std::vector<int32_t>* path, int32_t* element,
              std::vector<int32_t>* ancestors) {
        if (WBXMLDescKind(node) != kWBXMLElement) return false;
        char v[128];
        WBXMLDesc a = WBXMLDescHasAttributes(node) ? WBXMLFindAttribute(&doc_, node, "title") : 0;
        if (a && WBXMLGetAttributeValue(&doc_, a, v, sizeof v) >= 0 && key == v) {
            *element = node;
            *ancestors = *path;
            return true;
        }
        if (!WBXMLDescHasContent(node)) return false;
        path->push_back(node);
        for (WBXMLDesc c = WBXMLFirstChild(&doc_, node); WBXMLDescIsNode(c); c = WBXMLNextSibling(&doc_, c))
            if (walk(c, key, path, element, ancestors)) return true;
        path->pop_back();
        return false;
    }
    // The property of the element keyed `key`: its text, "-" for none, "?" without the element.
    std::string prop(const std::string& key, int32_t property, uint32_t style = ~0u) {
        int32_t e;
        std::vector<int32_t> anc;
        if (!find(key, &e, &anc)) return "?";
        uint32_t h = CssElementProperty(&doc_, e, style == ~0u ? style_ : style, anc.data(),
                                        int32_t(anc.size()), property);
        std::string out = h ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(h))) : "-";
        if (h) GlueMemRelease(word_ptr<NqMID>(h));
        // The lookup into the asker's buffer answers the same, cut to the room it is given.
        static char text[8192];
        int32_t found = CssElementPropertyText(&doc_, e, style == ~0u ? style_ : style, anc.data(),
                                               int32_t(anc.size()), property, text, sizeof text);
        EXPECT_EQ(found ? std::string(text) : "-", out) << key << " " << property;
        char small[4];
        found = CssElementPropertyText(&doc_, e, style == ~0u ? style_ : style, anc.data(),
                                       int32_t(anc.size()), property, small, sizeof small);
        EXPECT_EQ(found ? std::string(small) : "-", h ? out.substr(0, 3) : "-") << key << " " << property;
        return out;
    }
    std::string bytes_;
    WBXMLDoc doc_{};
    uint32_t style_ = 0;
    int32_t handles_ = 0;
};
