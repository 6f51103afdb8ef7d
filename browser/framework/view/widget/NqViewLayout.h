// View layouts: objects that place and size the children of a view. "stack-layout" stacks them
// along one axis, "fill-layout" gives each the view's content size; other code may register
// layouts of its own by name.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"

class NqView;
class NqRODom;
struct NqRODomNode;

class NqViewLayout : public NqRefCnt {
  public:
    using Factory = NqViewLayout* (*)(const char* name, int32_t, int32_t);
    virtual void doLayout(NqView* view) = 0;
    virtual void inflate(const NqRODom* dom, const NqRODomNode* node) = 0;

    // A new layout (one reference): the registered factories from the last to the first, then
    // the two built-in names; nil for any other name.
    static NqViewLayout* Create(const char* name);
    static void RegisterFactory(Factory factory);
    static void UnregisterFactory(Factory factory);
    static void StackChildren(NqView* view, int32_t justify, int32_t align, int32_t xMargin,
                              int32_t yMargin, int32_t spacer);
};

// View adorners: objects that draw behind a view's own drawing (a background, a frame).
// "color-adorner" is the toolkit's; other code may register adorners of its own by name.
class NqCanvas;
class NqViewAdorner : public NqRefCnt {
  public:
    using Factory = NqViewAdorner* (*)(const char* name, int32_t, int32_t);
    virtual void draw(NqView* view, NqCanvas* canvas) = 0;
    virtual void inflate(const NqRODom* dom, const NqRODomNode* node) = 0;

    // A new adorner (one reference): the registered factories from the last to the first,
    // then the stock widgets' names; nil for any other name.
    static NqViewAdorner* Create(const char* name);
    static void RegisterFactory(Factory factory);
    static void UnregisterFactory(Factory factory);
};

class NqFillLayout : public NqViewLayout {
  public:
    void doLayout(NqView* view) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    int32_t fXMargin = 0, fYMargin = 0;
};

class NqStackLayout : public NqViewLayout {
  public:
    enum Justify : uint8_t { kStart = 0, kCenter = 1, kEnd = 2, kSpread = 3 };
    enum Align : uint8_t { kKeep = 0, kAlignStart = 1, kAlignCenter = 2, kAlignEnd = 3, kFill = 4 };
    void doLayout(NqView* view) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    int32_t fXMargin = 0, fYMargin = 0, fSpacer = 0;
    uint8_t fHorizontal = 0, fJustify = kStart, fAlign = kKeep;
};

// Widget events (type 25): the 32-bit payload is the widget or a data word, the 16-bit payload
// a widget event type in bits 0-3 and an item index in bits 4-15.
#include "browser/framework/event/nq_event.h"
class NqWidgetEvent : public NqEvent {
  public:
    static constexpr uint16_t kType = 25;
    enum WidgetEventType : int32_t {
        kSelectionChanged = 0,
        kChecked = 1,
        kClicked = 3,
        kChosen = 5,
        kTypeCount = 6
    };
    static constexpr uint16_t kTypeMask = 0x0F;
    NqWidgetEvent(int32_t type, uintptr_t widget, int32_t index, uint32_t target);
    int32_t getWidgetType() const { return getFast16() & kTypeMask; }
    // The item index, -1 for none (payloads above 65519).
    int32_t getIndex() const;
    static int32_t TypeOf(const NqEvent* event);
    static NqWidgetEvent* FromEvent(NqEvent* event);
};
