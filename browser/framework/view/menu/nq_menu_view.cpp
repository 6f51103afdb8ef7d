// The menu view: construction, the data source, selection, settings, marks, keys, commands,
// focus and the pen.
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/menu/NqTextMarquee.h"

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/nq_menu_zoom.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/widget/NqViewLayout.h"

namespace {

// The layer's focus view when a pen went down on a menu: one for all menus.
NqView* g_penFocus = nullptr;

enum MarkCommand : uint32_t { kMark = 1, kMarkAll = 2, kUnmark = 4, kUnmarkAll = 5 };

} // namespace

NqView* NqMenuView_New(uint32_t flags) {
    return new NqMenuView(nullptr, flags);
}

NqMenuView* NqMenuView::Create(uint32_t flags) {
    return static_cast<NqMenuView*>(NqWidget::Create(kWidgetType, flags));
}

NqMenuView* NqMenuView::CreateWithSource(NqDataSource* source, uint32_t flags) {
    NqMenuView* m = Create(flags);
    if (m) m->setDataSource(source);
    return m;
}

NqMenuView::NqMenuView(NqDataSource* source, uint32_t flags)
    : NqWidget((flags & kViewFlagsMask) | kCanFocus_Flag), fCore(new Core) {
    Core* c = fCore;
    c->fView = this;
    c->fSkin.initFrom(uiSkin() ? uiSkin()->menuSkin() : nullptr);
    if (source)
        source->AddRef();
    else
        source = new NqListDataSource; // no rows
    c->fData = source;
    c->fCache.bind(source);
    c->fCount = uint16_t(c->fCache.rowCount());
    if (c->fCount) c->fSelection = 0;
    NqEventSink::AddListener(source, this);
    if (const NqMenuBoxElement* normal = c->fSkin.find(&Skin::fNormal)) {
        c->fNormalSize[0] = normal->fWidth;
        c->fNormalSize[1] = normal->fHeight;
    }
    for (int32_t& s : c->fNormalSize)
        if (s < 0x10000) s = 0x10000;
    setScrollbarMode(c->fSkin.fScrollbarStyle);
}

NqMenuView::~NqMenuView() {
    Core* c = fCore;
    if (c->fData) {
        NqEventSink::RemoveListener(c->fData, this);
        c->fData->Release();
    }
    if (c->fZoom) {
        c->fZoom->hide();
        c->fZoom->Release();
    }
    delete c->fMarquee;
    if (c->fMarkSource) c->fMarkSource->Release();
    delete c;
    if (g_penFocus == this) g_penFocus = nullptr;
}

// --- the data source -------------------------------------------------------------------------

void NqMenuView::setShownSource(NqDataSource* source) {
    Core* c = fCore;
    if (source) source->AddRef();
    if (c->fData) c->fData->Release();
    c->fData = source;
    c->fCache.bind(source);
}

void NqMenuView::setDataSource(NqDataSource* source) {
    Core* c = fCore;
    if (c->fData) NqEventSink::RemoveListener(c->fData, this);
    if (c->fMarkSource && source) {
        NqMenuMarkSource* marks = new NqMenuMarkSource(source, c->fFields[Core::kMarkableField]);
        c->fMarkSource->Release();
        c->fMarkSource = marks;
        c->fFields[Core::kCheckmarkField] = uint8_t(marks->markColumn());
        source = marks;
    }
    setShownSource(source);
    if (source) {
        NqEventSink::AddListener(source, this);
        c->dataChanged(NqDataSourceEvent::kUnknownChange, -1);
    } else {
        c->fCount = 0;
        c->fSelection = kInvalidIndex;
        c->invalidateItemArea();
        c->updateDependants();
    }
}

void NqMenuView::adoptDataSource(NqDataSource* source) {
    setDataSource(source);
    if (source) source->Release();
}

NqDataSource* NqMenuView::getDataSource() const {
    if (fCore->fMarkSource) return fCore->fMarkSource->getWrapped();
    return fCore->fData;
}

// --- selection -------------------------------------------------------------------------------

int32_t NqMenuView::getSelection() {
    Core* c = fCore;
    if (c->fSelection == kInvalidIndex || c->fSelection >= c->fCount) return -1;
    if (c->isDisabled(c->fSelection)) return -1;
    return c->fSelection;
}

bool NqMenuView::setSelection(int32_t index) {
    if (!NQ_CHECK(index >= -1)) return false;
    return fCore->select(index < 0 ? kInvalidIndex : uint16_t(index), kInvalidIndex, kInvalidIndex);
}

void NqMenuView::getScrollState(NqMenuScrollState* out) const {
    const Core* c = fCore;
    *out = NqMenuScrollState{c->fVisibleRows, c->fVisibleCols, c->fTop,
                             c->fFirstCol,    c->fSelection,   c->fPrevSelection};
}

void NqMenuView::setScrollState(const NqMenuScrollState& s) {
    Core* c = fCore;
    uint16_t sel = s.fSelection;
    if (!c->fCount)
        sel = kInvalidIndex;
    else if (sel != kInvalidIndex && sel >= c->logicalCount())
        sel = uint16_t(c->logicalCount() - 1);
    c->select(sel, s.fTop, s.fFirstCol);
}

// --- settings --------------------------------------------------------------------------------

void NqMenuView::setMenuType(int32_t type) {
    fCore->fSkin.fMenuType = type;
    fCore->fBounds = NqRect{0, 0, 0, 0};
    fCore->fVisibleRows = fCore->fVisibleCols = 0;
    fCore->relayout();
}

void NqMenuView::setScrollStyle(int32_t style) {
    if (!NQ_CHECK(style >= 1 && style <= 9)) return;
    fCore->fSkin.fScrollStyle = uint16_t(style);
    invalidate();
}

void NqMenuView::setIndexNumbers(bool on) {
    fCore->fSkin.fIndexNumbers = on;
    fCore->autosize();
}

void NqMenuView::setAutoSize(bool on) {
    fCore->fAutoSize = on ? 3 : 0;
    fCore->autosize();
}

void NqMenuView::setTextHint(const char* text) {
    NqString& hint = fCore->fSkin.fTextHint;
    if (hint.equalsCString(text ? text : "")) return;
    hint.set(text ? text : "");
    fCore->invalidateItemArea();
}

void NqMenuView::setField(int32_t field, int32_t column) {
    if (!NQ_CHECK_MSG(field >= 0 && field < Core::kFieldCount, "!\"illegal field type\"")) return;
    fCore->fFields[field] = uint8_t(column < 0 || column > 255 ? 255 : column);
}

int32_t NqMenuView::getField(int32_t field) const {
    if (!NQ_CHECK_MSG(field >= 0 && field < Core::kFieldCount, "!\"illegal field type\""))
        return -1;
    return fCore->fFields[field] == 255 ? -1 : fCore->fFields[field];
}

void NqMenuView::setAutoMark(bool on) {
    Core* c = fCore;
    if (on && !c->fMarkSource) {
        NqDataSource* wrapped = c->fData;
        c->fMarkSource = new NqMenuMarkSource(wrapped, c->fFields[Core::kMarkableField]);
        c->fFields[Core::kCheckmarkField] = uint8_t(c->fMarkSource->markColumn());
        NqEventSink::RemoveListener(wrapped, this);
        setShownSource(c->fMarkSource);
        NqEventSink::AddListener(c->fMarkSource, this);
        c->dataChanged(NqDataSourceEvent::kUnknownChange, -1);
    } else if (!on && c->fMarkSource) {
        NqDataSource* wrapped = c->fMarkSource->getWrapped();
        wrapped->AddRef();
        NqMenuMarkSource* marks = c->fMarkSource;
        c->fMarkSource = nullptr;
        setDataSource(wrapped);
        marks->Release();
        wrapped->Release();
        c->rebuildMarkingSoftKeys();
        c->fFields[Core::kCheckmarkField] = 255;
    }
}

bool NqMenuView::isChecked(int32_t row) {
    Core* c = fCore;
    if (!c->hasField(Core::kCheckmarkField) || row < 0 || row >= c->fCount) return false;
    return c->fieldInt(Core::kCheckmarkField, uint16_t(row)) != 0;
}

void NqMenuView::setFocused(bool on) {
    if (fCore->fHasFocus == on) return;
    fCore->fHasFocus = on;
    invalidate();
}

// --- mark-up ---------------------------------------------------------------------------------

void NqMenuView::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqWidget::inflate(dom, node);
    if (!dom || !node) return;
    Core* c = fCore;
    int32_t v;
    if (dom->getAttrInts(node, "row-count", &v, 1) == 1) c->fRowCount = uint16_t(v);
    if (dom->getAttrInts(node, "column-count", &v, 1) == 1) c->fColCount = uint16_t(v);
    bool b;
    if (dom->findBool(node, "is-framed", &b)) c->fFramed = b;
    if (dom->findBool(node, "auto-width", &b))
        c->fAutoSize = uint8_t(b ? c->fAutoSize | 1 : c->fAutoSize & ~1);
    if (dom->findBool(node, "auto-height", &b))
        c->fAutoSize = uint8_t(b ? c->fAutoSize | 2 : c->fAutoSize & ~2);
    if (dom->findBool(node, "autosize", &b)) c->fAutoSize = b ? 3 : 0;
    if (dom->findBool(node, "tagged-text", &b)) c->fTaggedText = b;
    if (dom->findBool(node, "auto-mark", &b) && b) setAutoMark(true);
    static const char* const kFieldNames[Core::kFieldCount] = {
        "checkmark", "childmark",  "separator",    "disabled",
        "zoomed",    "text-style", "index-number", "markable"};
    for (int32_t f = 0; f < Core::kFieldCount; f++)
        if (dom->getAttrInts(node, kFieldNames[f], &v, 1) == 1) setField(f, v);
    c->fSkin.readAttributes(dom, node);
    if (const NqMenuBoxElement* normal = c->fSkin.find(&Skin::fNormal)) {
        c->fNormalSize[0] = normal->fWidth;
        c->fNormalSize[1] = normal->fHeight;
    }
    for (int32_t& s : c->fNormalSize)
        if (s < 0x10000) s = 0x10000;
    // The menu's own "scrollbar-style" counts as the skin's did at construction.
    setScrollbarMode(c->fSkin.fScrollbarStyle);
    // A menu without rows takes them from the first child element the inflater makes a data
    // source of (a tab menu's first tab shows these).
    NqViewInflate* inflater = NqViewInflate::Of(dom);
    if (!inflater || (c->fData && c->fData->getRowCount() > 0)) return;
    NqRODom::ElementIterator it(dom, node);
    while (const NqRODomNode* child = it.Next()) {
        NqDataSource* source = inflater->createDataSource(dom, child);
        if (!source) continue;
        setDataSource(source);
        source->Release();
        break;
    }
}

// --- events ----------------------------------------------------------------------------------

bool NqMenuView::onKey(NqEvent* e) {
    Core* c = fCore;
    uint16_t key = NqBaseKeyEvent::GetKey(e);
    NqKeyEvent* ke = NqKeyEvent::Cast(e);
    if (c->fSkin.fFastScroll && ke && ke->getPressState() == NqKeyEvent::kLongPress) {
        if (key == 210) key = 226;
        if (key == 211) key = 227;
    }
    int32_t number = c->indexKeyNumber(key);
    if (number >= 0) {
        int32_t item = c->itemOfNumber(number);
        if (item < 0) return true;
        if (c->select(uint16_t(item), kInvalidIndex, kInvalidIndex)) {
            c->tellListeners(NqWidgetEvent::kChosen, uint16_t(item));
            return true;
        }
    }
    int32_t direction = key == 232   ? Core::kLeft
                        : key == 233 ? Core::kRight
                        : key == 226 ? Core::kPageUp
                        : key == 227 ? Core::kPageDown
                                     : -1;
    if (direction >= 0 && c->move(direction)) return true;
    if (key == 210 || key == 211) {
        fMoved = false;
        NqView::onKey(e);
        return fMoved;
    }
    return NqView::onKey(e);
}

bool NqMenuView::HandleEvent(NqEvent* e) {
    Core* c = fCore;
    if (NqDataSourceEvent* d = NqDataSourceEvent::FromEvent(e)) {
        // A change naming a row the source does not have is no change of a row.
        int32_t rows = c->fData ? c->fData->getRowCount() : 0;
        int32_t span = d->getSpan();
        if (NqDataSourceEvent::RowInRange(d->getCode(), d->getRow(), rows, span))
            c->dataChanged(d->getCode(), d->getRow(), span);
        return true;
    }
    if (e->getType() == kCmd_NqEvent && c->fMarkSource) {
        uint32_t command = NqCmdEvent::GetCommand(e);
        NqMenuMarkSource* marks = c->fMarkSource;
        if (command == kMark || command == kUnmark) {
            uint16_t sel = c->fSelection;
            if (sel != kInvalidIndex && sel < marks->markCount()) {
                marks->setMark(sel, marks->getMark(sel) ? 0 : 1);
                NqDataSourceEvent changed(NqDataSourceEvent::kChange, sel);
                NqEventSink::SendToListeners(marks, &changed);
            }
        } else if ((command == kMarkAll || command == kUnmarkAll) && c->fCount) {
            marks->setAllMarks(command == kMarkAll ? 1 : 0);
            NqDataSourceEvent changed(NqDataSourceEvent::kUnknownChange, -1);
            NqEventSink::SendToListeners(marks, &changed);
        }
        return true;
    }
    return NqView::HandleEvent(e);
}

bool NqMenuView::moveFocus(bool forward) {
    fMoved = fCore->move(forward ? Core::kDown : Core::kUp);
    return fMoved;
}

void NqMenuView::focusChanged(bool gained, NqView* other, int32_t reason) {
    NqView::focusChanged(gained, other, reason);
    Core* c = fCore;
    c->fHasFocus = gained;
    uint16_t style = c->fSkin.fSelectionFocusStyle;
    if (c->fCount && style != NqMenuViewSkin::kSelectionFocusAlways) {
        if (gained) {
            uint16_t item;
            if (style == NqMenuViewSkin::kSelectionFocusPrevious) {
                item = c->fPrevSelection == kInvalidIndex || c->fPrevSelection >= c->fCount
                           ? 0
                           : c->fPrevSelection;
            } else {
                NQ_ASSERT(style == NqMenuViewSkin::kSelectionFocusOrder);
                NqPoint mine{0, 0}, theirs{0, 0};
                bool below = false;
                if (other && localToLayer(NqPoint{0, 0}, &mine) &&
                    other->localToLayer(NqPoint{0, 0}, &theirs))
                    below = theirs.y >= mine.y;
                item = below ? uint16_t(c->fCount - 1) : 0;
            }
            c->select(item, kInvalidIndex, kInvalidIndex);
        } else {
            uint16_t top = c->fTop;
            c->fPrevSelection = c->fSelection;
            c->fSelection = kInvalidIndex;
            c->fTop = top;
            c->invalidateItemArea();
        }
    }
    if (gained)
        c->updateDependants();
    else if (c->fZoom)
        c->fZoom->hide();
    c->rebuildMarkingSoftKeys();
}

void NqMenuView::click(const NqPoint& p, bool inside, uint16_t state) {
    NqViewLayer* layer = getLayer();
    switch (state) {
    case 0:
    case 3:
        g_penFocus = layer ? layer->getFocusView() : nullptr;
        if (layer) layer->setFocus(this, kDirectFocus);
        if (inside) {
            for (int32_t row = 0; row < fCore->fVisibleRows; row++) {
                uint16_t item = fCore->itemOnRow(row);
                NqRect r;
                if (item < fCore->fCount && fCore->itemRect(item, &r) && p.y >= r.top &&
                    p.y < r.bottom) {
                    fCore->select(item, kInvalidIndex, kInvalidIndex);
                    break;
                }
            }
        }
        break;
    case 1:
    case 2:
        if (layer) {
            if (inside)
                layer->setFocus(this, kDirectFocus);
            else if (g_penFocus)
                layer->setFocus(g_penFocus, kDirectFocus);
        }
        if (state == 2) g_penFocus = nullptr;
        break;
    default:
        NQ_ASSERT_MSG(false, "!\"bad click state\"");
    }
}

void NqMenuView::sizeChanged() {
    Core* c = fCore;
    if (getWidth() > c->fLargestSize[0]) c->fLargestSize[0] = getWidth();
    if (getHeight() > c->fLargestSize[1]) c->fLargestSize[1] = getHeight();
    c->relayout();
    NqView::sizeChanged();
}

void NqMenuView::postLayout() {
    fCore->relayout();
    NqView::postLayout();
}

void NqMenuView::onDraw(NqCanvas* canvas) {
    fCore->draw(canvas);
}

// --- the core's data-source changes and marking keys ----------------------------------------

int32_t NqMenuViewCore::fieldInt(int32_t f, uint16_t item) {
    if (!hasField(f) || item >= fCount) return 0;
    return fCache.GetInteger(item, fFields[f]);
}

void NqMenuViewCore::tellListeners(int32_t type, uint16_t index) {
    NqWidgetEvent e(type, fView->getSinkID(), index == kInvalidIndex ? -1 : index & 0x0FFF, 0);
    NqEventSink::SendToListeners(fView, &e);
}

void NqMenuViewCore::rebuildMarkingSoftKeys() {
    if (!fHasFocus) return;
    NqViewLayer* layer = fView->getLayer();
    if (!fMarkSource && !fOfferedMarks) return;
    NqSoftKeys* set = new NqSoftKeys;
    if (fMarkSource && fSelection != kInvalidIndex && fSelection < fCount) {
        bool markable = !hasField(kMarkableField) || fieldInt(kMarkableField, fSelection);
        if (markable)
            NqWidget::addSoftKeyCmd(fView, set, fMarkSource->getMark(fSelection) ? kUnmark : kMark);
        if (fCount) {
            NqWidget::addSoftKeyCmd(fView, set, kMarkAll);
            NqWidget::addSoftKeyCmd(fView, set, kUnmarkAll);
        }
    }
    bool exclusive;
    if (layer && layer->getFocusView() == fView && !fView->getSoftKeys(&exclusive)) {
        layer->setFocusViewSoftKeys(set, false);
        fOfferedMarks = fMarkSource != nullptr;
    }
    set->Release();
}
