// Menus on uidemo's host loop: a data source of "Row N" strings with optional integer columns
// that tells its listeners of every change, and menus built from mark-up inside the test
// application.
#pragma once

#include <string>
#include <vector>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "tests/browser/view/view_fixture.h"

class TestRows : public NqDataSource {
  public:
    explicit TestRows(int32_t n, int32_t integers = 0) : fIntegers(integers) {
        for (int32_t i = 0; i < n; i++)
            append("Row " + std::to_string(i));
    }
    int32_t getRowCount() override {
        return fCountOverride ? fCountOverride : int32_t(fText.size());
    }
    int32_t getFieldCount(int32_t kind) override {
        switch (kind) {
        case kAllFields:
            return 1 + fIntegers;
        case kStringFields:
            return 1;
        case kIntFields:
            return fIntegers;
        default:
            return 0;
        }
    }
    bool getString(NqString* out, int32_t number, int32_t row) override {
        stringReads++;
        if (number != 0 || row < 0 || row >= int32_t(fText.size())) return false;
        out->set(fText[size_t(row)].c_str());
        return true;
    }
    int32_t getInteger(int32_t number, int32_t row) override {
        if (number < 0 || number >= fIntegers || row < 0 || row >= int32_t(fText.size())) return 0;
        return fInts[size_t(row)][size_t(number)];
    }
    void append(const std::string& text) {
        fText.push_back(text);
        fInts.push_back(std::vector<int32_t>(size_t(fIntegers > 0 ? fIntegers : 1), 0));
    }
    void setInt(int32_t row, int32_t column, int32_t v) { fInts[size_t(row)][size_t(column)] = v; }
    void insert(int32_t row, const std::string& text) {
        fText.insert(fText.begin() + row, text);
        fInts.insert(fInts.begin() + row,
                     std::vector<int32_t>(size_t(fIntegers > 0 ? fIntegers : 1), 0));
        tell(NqDataSourceEvent::kInsert, row);
    }
    // count rows from row on, told in one event.
    void insertRange(int32_t row, int32_t count, const std::string& text) {
        for (int32_t i = 0; i < count; i++) {
            fText.insert(fText.begin() + row, text);
            fInts.insert(fInts.begin() + row,
                         std::vector<int32_t>(size_t(fIntegers > 0 ? fIntegers : 1), 0));
        }
        notifyInserted(row, count);
    }
    void remove(int32_t row) {
        fText.erase(fText.begin() + row);
        fInts.erase(fInts.begin() + row);
        tell(NqDataSourceEvent::kRemove, row);
    }
    void tell(int32_t code, int32_t row) {
        NqDataSourceEvent e(code, row);
        NqEventSink::SendToListeners(this, &e);
    }
    std::vector<std::string> fText;
    std::vector<std::vector<int32_t>> fInts;
    int32_t fIntegers;
    int32_t fCountOverride = 0;
    int32_t stringReads = 0;
};

// Widget events a listener of the menu received: "TYPE INDEX".
class EventRecorder : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != NqWidgetEvent::kType) return NqEventSink::HandleEvent(e);
        NqWidgetEvent* w = NqWidgetEvent::FromEvent(e);
        events.push_back(std::to_string(w->getWidgetType()) + " " + std::to_string(w->getIndex()));
        return true;
    }
    std::vector<std::string> events;
};

// A list item box of height 20 with a rectangle of the colour across the cell and the text.
inline std::string item_box(const char* type, const char* color, int32_t height = 20) {
    return std::string("<box type='") + type + "' height='" + std::to_string(height) +
           "'><rect width='-1' style='solid' color='" + color +
           "'/><text color='#ff000000'/></box>";
}

class MenuSuite : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        NqApplication::setTitleVisible(app_, false);
        uidemo::harness_run(0);
    }
    void TearDown() override {
        for (NqMenuView* m : menus_)
            if (m->getParent()) m->removeFromParent();
        menus_.clear();
        for (TestRows* r : rows_)
            r->Release();
        rows_.clear();
        delete recorder_;
        recorder_ = nullptr;
        ViewSuite::TearDown();
    }
    TestRows* rows(int32_t n, int32_t integers = 0) {
        TestRows* r = new TestRows(n, integers);
        rows_.push_back(r);
        return r;
    }
    // A menu of the source in the application at (0, 0) of the size, from the attributes and
    // boxes given (the two item boxes above when none are), with the focus.
    NqMenuView* menu(NqDataSource* source, const std::string& attrs, int32_t w, int32_t h,
                     const std::string& boxes = "", bool focus = true) {
        std::string text =
            "<menu " + attrs + ">" +
            (boxes.empty() ? item_box("normal", "#ffffffff") + item_box("selected", "#ff0000ff")
                           : boxes) +
            "</menu>";
        NqMenuView* m = new NqMenuView(source, NqView::kVisible_Flag);
        NqRODom dom(text.c_str(), int32_t(text.size()), nullptr, true);
        m->inflate(&dom, dom.getRootNode());
        m->setBoundsPixels(0, 0, w, h);
        app_->adoptChild(m, -1);
        if (focus) app_->setFocus(m, NqView::kDirectFocus);
        if (!recorder_) recorder_ = new EventRecorder;
        NqEventSink::AddListener(m, recorder_);
        menus_.push_back(m);
        return m;
    }
    static std::pair<int32_t, int32_t> pos(NqMenuView* m) {
        NqMenuScrollState s;
        m->getScrollState(&s);
        return {s.fSelection == 0xFFFF ? -1 : s.fSelection, s.fTop};
    }
    std::vector<TestRows*> rows_;
    std::vector<NqMenuView*> menus_;
    EventRecorder* recorder_ = nullptr;
};
