// A text-edit engine on the started framework core: ASCII text in and out of a two-byte engine,
// the advance of a text with the engine's default style, and line records read back.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/agl/textedit/hsGTextEdit.h"
#include "tests/browser/suite_fixture.h"

class EngineSuite : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        te = new hsGTextEdit(true);
    }
    void TearDown() override {
        delete te;
        te = nullptr;
        Suite::TearDown();
    }
    // Characters to UTF-16 bytes: "\r" and "\n" stay themselves.
    static std::vector<uint16_t> units(const std::string& s) {
        std::vector<uint16_t> u;
        for (unsigned char c : s)
            u.push_back(c);
        return u;
    }
    void set_text(const std::string& s) {
        te->DeleteText(0, te->Length());
        std::vector<uint16_t> u = units(s);
        te->InsertText(0, int32_t(u.size() * 2), u.data());
    }
    std::string text() {
        int32_t n = te->Length();
        std::vector<uint16_t> u(size_t(n / 2) + 1);
        te->GetText(0, n, u.data());
        std::string s;
        for (int32_t i = 0; i < n / 2; i++)
            s.push_back(char(u[size_t(i)]));
        return s;
    }
    // The advance of an ASCII text with the default style's paint (UTF-16).
    hsGFixed advance(const std::string& s) {
        std::vector<uint16_t> u = units(s);
        hsGAttribute* paint = te->DefaultStyle()->GetPaint();
        hsGFixed w = paint->MeasureText(int32_t(u.size() * 2), u.data());
        paint->Release();
        return w;
    }
    void set_width(hsGFixed width) {
        hsGRect r = {0, 0, width, 100 << 16};
        te->SetTextRect(r);
    }
    struct Line {
        int32_t start, length, skip, flags;
        hsGFixed width, visible;
    };
    std::vector<Line> lines() {
        std::vector<Line> out;
        int32_t n = te->CountLines();
        for (int32_t i = 0; i < n; i++) {
            hsGTELine l;
            if (!te->Lines().GetLine(i, &l)) break;
            out.push_back({l.fStart, l.fLength, l.fSkip, l.fFlags, l.fWidth, l.fVisible});
        }
        return out;
    }
    // The lines' texts joined by "|".
    std::string line_texts() {
        std::string all = text(), out;
        bool first = true;
        for (const Line& l : lines()) {
            if (!first) out += "|";
            first = false;
            out += all.substr(size_t(l.start / 2), size_t(l.length / 2));
        }
        return out;
    }
    hsGTextEdit* te = nullptr;
};
