// The progress dialog: the model's changes posted as procedure events to the host container,
// which creates, updates and removes its progress view in its own context.
#include "browser/framework/view/NqProgressDlg.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/widgets/NqProgressWidget.h"

namespace {

const char kMaxName[] = "nq-progress_dlg-max";
const char kValueName[] = "nq-progress-dlg-value";
const char kLabelName[] = "nq-progress-dlg-label";
const char kViewIDName[] = "nq-progressview-id-name";

uint32_t gDialogNumbers = 0;

char* copy_of(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* c = static_cast<char*>(NqMallocEx(int32_t(n + 1), kNqMemSeverityFatal));
    memcpy(c, text, n + 1);
    return c;
}

void apply(NqProgressView* view, NqEvent* e) {
    if (!view) return;
    if (const char* label = e->findString(kLabelName)) view->setText(label);
    int32_t value;
    if (e->findInt(kValueName, &value)) view->setValue(value);
}

// Runs in the host container's context.
void dialog_proc(NqEventSink* sink, NqEvent* e) {
    NqView* view = static_cast<NqView*>(sink);
    NQ_ASSERT_MSG(view && view->isAC(), "isAC(ac)");
    if (!view || !view->isAC()) return;
    NqAppContainer* ac = static_cast<NqAppContainer*>(view);
    uint32_t dlgID = e->getFast32();
    NQ_ASSERT_MSG(dlgID != 0, "dlgID != 0");
    if (dlgID == 0) return;
    NqView* host = ac->getProgressHost();
    switch (e->getFast16()) {
    case NqProgressDlg::kShow_Evt: {
        NQ_ASSERT_MSG(NqProgressDlg::FindView(ac, dlgID) == nullptr,
                      "find_dlg(fProgressHost, dlgID) == nil");
        int32_t max = 0;
        e->findInt(kMaxName, &max);
        NqProgressView* pv = NqProgressView::Create(NqView::kVisible_Flag);
        pv->SetProperty(kViewIDName, int32_t(dlgID));
        pv->setRange(max);
        host->adoptChild(pv, -1);
        apply(pv, e);
        ac->relayout();
        break;
    }
    case NqProgressDlg::kClose_Evt:
        if (NqProgressView* pv = NqProgressDlg::FindView(ac, dlgID)) {
            host->removeChild(pv);
            ac->relayout();
        }
        break;
    default:
        apply(NqProgressDlg::FindView(ac, dlgID), e);
        break;
    }
}

} // namespace

NqProgressView* NqProgressDlg::FindView(NqAppContainer* ac, uint32_t dlgID) {
    NqView* host = ac ? ac->getProgressHost() : nullptr;
    if (!host) return nullptr;
    for (NqView* c = host->firstChild(); c; c = c->nextSibling())
        if (c->HasProperty(kViewIDName, int32_t(dlgID))) return static_cast<NqProgressView*>(c);
    return nullptr;
}

NqProgressDlg::NqProgressDlg(int32_t max) : fMax(max < 0 ? 0 : max) {}

NqProgressDlg::~NqProgressDlg() {
    close();
    if (fLabel) NqFree(fLabel);
}

void NqProgressDlg::show(NqView* view) {
    if (fHost) return;
    if (view) {
        NqAppContainer* ac = view->getRootAC();
        NQ_ASSERT_MSG(ac && ac->isAC(), "ac && isAC(ac)");
        if (!ac) return;
        fHost = ac->getSinkID();
    } else {
        fHost = NqAppContainer::GetFrontACID();
    }
    post(kShow_Evt);
}

void NqProgressDlg::close() {
    post(kClose_Evt);
    fHost = 0;
    fDlgID = 0;
}

void NqProgressDlg::setLabel(const char* text) {
    if (text == fLabel || (text && fLabel && strcmp(text, fLabel) == 0)) return;
    if (!text && !fLabel) return;
    if (fLabel) NqFree(fLabel);
    fLabel = copy_of(text);
    post(kLabel_Evt);
}

void NqProgressDlg::setValue(int32_t value) {
    if (fMax == 0) return;
    if (value < 0) value = 0;
    if (value > fMax) value = fMax;
    if (value == fValue) return;
    fValue = value;
    post(kValue_Evt);
}

void NqProgressDlg::post(uint16_t kind) {
    NQ_ASSERT(kind < kEvtCount);
    if (fHost == 0 || (kind == kShow_Evt && fDlgID != 0)) return;
    NqEvent* e = new NqRPCEvent(dialog_proc, fHost);
    e->setFast16(kind);
    switch (kind) {
    case kShow_Evt:
        NQ_ASSERT_MSG(fDlgID == 0, "fDlgID == 0");
        fDlgID = ++gDialogNumbers;
        e->addInt(kMaxName, fMax);
        e->addInt(kValueName, fValue);
        if (fLabel) e->addString(kLabelName, fLabel);
        break;
    case kLabel_Evt:
        if (fLabel) e->addString(kLabelName, fLabel);
        break;
    case kValue_Evt:
        e->addInt(kValueName, fValue);
        break;
    default:
        break;
    }
    NQ_ASSERT_MSG(fDlgID, "fDlgID");
    e->setFast32(fDlgID);
    NqEvent::PostTo(e, fHost);
}
