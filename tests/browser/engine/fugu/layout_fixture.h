// Layouts of small compiled decks and pages on the framework core: markup compiled by the
// engine's compiler (or bytes made by a peer), laid out into a draw list, read back as boxes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/framework/image/NqBMPImage.h"
#include "browser/framework/image/NqGIFDecoder.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/image/NqJPEGDecoder.h"
#include "browser/framework/image/NqPNGDecoder.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/suite_fixture.h"

// What the card window lays out: a deck's first card, or a page's root.
inline WBXMLDesc start_node(WBXMLDoc* doc) {
    WBXMLDesc root = WBXMLGetRoot(doc);
    for (WBXMLDesc c = WBXMLFirstChild(doc, root); WBXMLDescIsNode(c); c = WBXMLNextSibling(doc, c)) {
        const char* name = WBXMLDescKind(c) == kWBXMLElement ? WBXMLTagName(doc, c) : nullptr;
        if (name && !strcmp(name, "p:card")) return c;
    }
    return root;
}

struct Box {
    uint32_t kind;
    int16_t x, y, w, h;
    uint16_t flags;
    std::string text;
    uint8_t selectMode;
    uint16_t inputModes;
    uint8_t presentation;
};

// What the drawing glue measures: a text's width in a font class (7 the body text), a line's
// height (ascent, descent and the 2-pixel leading).
inline int16_t text_w(const char* text, uint32_t font = 7) {
    TextAttr a{};
    a.font = font;
    int16_t w = 0, ascent = 0, descent = 0;
    TVDrawMeasureText(text, int32_t(strlen(text)), &a, &w, &ascent, &descent);
    return w;
}
inline int16_t line_h(uint32_t font = 7) {
    TextAttr a{};
    a.font = font;
    int16_t w = 0, ascent = 0, descent = 0;
    TVDrawMeasureText("W", 1, &a, &w, &ascent, &descent);
    return int16_t(ascent + descent + 2);
}

inline std::string compile_markup(const std::string& text) {
    NqMID* m = NqMidNew(int32_t(text.size()));
    memcpy(NqMidGetPtr(m), text.data(), text.size());
    int32_t code = CompileMarkup(0, m);
    std::string out;
    if (code == 0) out.assign(static_cast<const char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m)));
    NqMidUnref(m);
    return out;
}

class Layout : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        // Pictures decode through the image glue: the decoders of the suite's image service.
        RegisterImageDecoder("image/png", NqPNGDecoder::Create, false);
        RegisterImageDecoder("image/gif", NqGIFDecoder::Create, false);
        RegisterImageDecoder("image/jpeg", NqJPEGDecoder::Create, false);
        RegisterImageDecoder("image/bmp", NqBMPImage::Create, false);
        // The engine's memory region and the page budget it gives, as the browser's start makes.
        TVCreateEngineRegion();
        UIMemInit();
        layout_standin_reset();
        tracked_ = layout_standin_tracked();
    }
    void TearDown() override {
        release();
        EXPECT_EQ(layout_standin_tracked(), tracked_) << "tracked handles left";
        layout_standin_reset();
        TVDropEngineRegion();
        NqImageService_Stop();
        Suite::TearDown();
    }
    void release() {
        if (list_) DrawListFree(list_);
        list_ = nullptr;
    }
    // Opens compiled bytes; false when the reader refuses them.
    bool open(const std::string& bytes) {
        bytes_ = bytes;
        return !bytes_.empty() &&
               WmlDocOpen(&doc_, reinterpret_cast<const uint8_t*>(bytes_.data()), int32_t(bytes_.size()));
    }
    // Lays markup (compiled here) or compiled bytes out: LayoutDocument's result, -1 when the
    // document does not open.
    int32_t lay_out(const std::string& markupOrBytes, uint16_t mode = 1, int16_t width = 176,
                    LayoutRequest* given = nullptr) {
        std::string bytes = markupOrBytes;
        if (!bytes.empty() && uint8_t(bytes[0]) > 3) bytes = compile_markup(markupOrBytes);
        if (!open(bytes)) return -1;
        release();
        list_ = DrawListNew(width, 208);
        LayoutRequest r{};
        if (given) r = *given;
        r.mode = mode;
        r.width = width;
        root_ = LayoutNode{start_node(&doc_), 0, 0, 0};
        int32_t result = LayoutDocument(list_, &root_, &doc_, &r);
        // The card window's engine events lay out the rest of a long page region by region.
        for (int i = 0; regions && i < kMaxRegions && !ProgressiveDone(list_); i++)
            ProgressiveLayout(list_, nullptr);
        return result;
    }
    bool regions = true; // lay_out serves the events 100 of a progressive page
    std::vector<Box> boxes(DrawList* list = nullptr) {
        if (!list) list = list_;
        std::vector<Box> out;
        for (int32_t i = 0; list && i < list->count; i++) {
            Drawable* d = DrawListLockItem(list, i);
            Box b{d->type, d->x, d->y, d->width, d->height, d->flags, "", d->selectMode, d->inputModes,
                  d->presentation};
            if (d->text) b.text = static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(d->text)));
            out.push_back(b);
            DrawListUnlockItem(list, i);
        }
        return out;
    }
    std::vector<Box> of_kind(uint32_t kind) {
        std::vector<Box> out;
        for (const Box& b : boxes())
            if (b.kind == kind) out.push_back(b);
        return out;
    }
    std::string bytes_;
    WBXMLDoc doc_{};
    LayoutNode root_{};
    DrawList* list_ = nullptr;
    int32_t tracked_ = 0;
};

inline std::string card(const std::string& body, const std::string& attrs = "") {
    return "<wml><card id=\"c\"" + attrs + ">" + body + "</card></wml>";
}

inline std::string page(const std::string& body) {
    return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>" + body + "</body></html>";
}
