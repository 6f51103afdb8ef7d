// Option and detail settings.
#include <cstdio>
#include <cstring>

#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/settings/NaSettingOptions.h"
#include "browser/apps/settings/NaSettingTextEdits.h"
#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/apps/settings/NaSettingsStore.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/widgets/NqRadioGroupWidget.h"
#include "browser/framework/widgets/NqTextView.h"

NaSettingOptions::~NaSettingOptions() {
    releaseView();
    for (int32_t i = 0; i < fCount; i++)
        delete fOptions[i];
}

NaSettingOptions::Option* NaSettingOptions::addOption() {
    if (!NQ_CHECK_MSG(fCount < kMaxOptions, "options")) return nullptr;
    fOptions[fCount] = new Option;
    return fOptions[fCount++];
}

void NaSettingOptions::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NaSettingElement::inflate(dom, node);
    dom->findString(node, "description", &fDescription);
    if (NqRODom::isAttrEqual(node, "datatype", "S32")) fDataType = kS32;
    if (NqRODom::isAttrEqual(node, "hint", "no")) fShowValue = false;
    for (const NqRODomNode* c = NqRODom::FirstChild(node, "option"); c;
         c = NqRODom::NextSibling(c, "option")) {
        if (!IsEnabled(fStore, c)) continue;
        Option* o = addOption();
        if (!o) break;
        dom->findString(c, "value", &o->value);
        if (!dom->findString(c, "title", &o->title)) o->title = o->value;
    }
}

bool NaSettingOptions::isEmpty() {
    return fCount < 2;
}

bool NaSettingOptions::readValue(NqString* out) {
    if (!fStore) return false;
    if (fDataType == kText) return fStore->getString(getName(), out);
    int32_t v = 0;
    if (!fStore->getInt(getName(), &v)) return false;
    char text[16];
    snprintf(text, sizeof text, "%d", int(v));
    out->set(text);
    return true;
}

int32_t NaSettingOptions::current() {
    NqString value;
    if (!readValue(&value)) return -1;
    for (int32_t i = 0; i < fCount; i++)
        if (fOptions[i]->value.equals(value)) return i;
    return -1;
}

bool NaSettingOptions::getValueText(NqString* out) {
    if (!fShowValue || fNoOpen) return false;
    int32_t i = current();
    if (i < 0) return false;
    *out = fOptions[i]->title;
    return true;
}

void NaSettingOptions::createView() {
    if (!CreateView(kView)) return;
    fDescriptionView = fView->findByName("description", nullptr);
    if (fDescriptionView) {
        static_cast<NqTextView*>(fDescriptionView)->setText(fDescription.text(), 0);
        fDescriptionView->setVisible(!fDescription.isEmpty());
    }
    fpRadioGroup = static_cast<NqRadioGroupWidget*>(fView->findByName("options-group", nullptr));
    if (!NQ_CHECK_MSG(fpRadioGroup != nullptr, "fpRadioGroup != nil")) return;
    for (int32_t i = 0; i < fCount; i++)
        fpRadioGroup->addRadio(fOptions[i]->title.text(), i);
    int32_t selected = current();
    if (selected >= 0) fpRadioGroup->setSelected(selected);
    NqEventSink::AddListener(fpRadioGroup, fApp);
}

void NaSettingOptions::setState(int32_t state) {
    if (fpRadioGroup && fApp) {
        if (state == kCovered) NqEventSink::RemoveListener(fpRadioGroup, fApp);
        if (state == kUncovered) NqEventSink::AddListener(fpRadioGroup, fApp);
    }
    if (state == kClosed) {
        fpRadioGroup = nullptr;
        fDescriptionView = nullptr;
    }
    NaSettingElement::setState(state);
}

void NaSettingOptions::focus() {
    if (!fView || !fpRadioGroup) return NaSettingElement::focus();
    // No stored value may match an option: the focus then goes to the first one.
    int32_t selected = fpRadioGroup->getSelected();
    NqView* button = fpRadioGroup->getRadio(selected >= 0 ? selected : 0);
    fView->setFocus(button && button->canFocus() ? button : fpRadioGroup, 0);
}

bool NaSettingOptions::handleWidgetEvent(NqEvent* event) {
    if (NqWidgetEvent::TypeOf(event) != NqWidgetEvent::kSelectionChanged) return false;
    act();
    return true;
}

void NaSettingOptions::act() {
    if (!fpRadioGroup || !fStore) return;
    int32_t i = fpRadioGroup->getSelected();
    if (i < 0 || i >= fCount) return;
    const Option* o = fOptions[i];
    bool written;
    if (fDataType == kS32) {
        int32_t v = 0;
        written = NaParseS32(o->value.text(), &v) && fStore->setInt(getName(), v);
    } else {
        written = fStore->setString(getName(), o->value.text());
    }
    NQ_ASSERT_MSG(written, "written");
    if (fApp) fApp->Pop();
}

NaSettingDetails::~NaSettingDetails() {
    releaseView();
    for (int32_t i = 0; i < fCount; i++)
        delete fDetails[i];
}

void NaSettingDetails::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NaSettingElement::inflate(dom, node);
    for (const NqRODomNode* c = NqRODom::FirstChild(node, "detail"); c;
         c = NqRODom::NextSibling(c, "detail")) {
        if (!IsEnabled(fStore, c)) continue;
        if (!NQ_CHECK_MSG(fCount < kMaxDetails, "details")) break;
        Detail* d = new Detail;
        dom->findString(c, "label", &d->label);
        dom->getAttrScalars(c, "spacer", &d->spacer, 1);
        if (NqRODom::isAttrEqual(c, "detailtype", "name-value")) {
            d->kind = kNameValue;
            dom->findString(c, "name", &d->key);
            if (NqRODom::isAttrEqual(c, "datatype", "S32")) d->dataType = kS32;
            if (NqRODom::isAttrEqual(c, "datatype", "YesNo")) d->dataType = kYesNo;
        }
        fDetails[fCount++] = d;
    }
}

bool NaSettingDetails::readValue(const Detail* d, NqString* out) {
    if (!fStore || d->kind != kNameValue) return false;
    if (d->dataType == kText) return fStore->getString(d->key.text(), out);
    int32_t v = 0;
    if (!fStore->getInt(d->key.text(), &v)) return false;
    if (d->dataType == kYesNo) {
        out->set(v ? "Yes" : "No");
        if (NqResources* res = NqAppResourcesOpen()) {
            res->getString(v ? kYes : kNo, out);
            res->Release();
        }
        return true;
    }
    char text[16];
    snprintf(text, sizeof text, "%d", int(v));
    out->set(text);
    return true;
}

void NaSettingDetails::createView() {
    if (!CreateView(kView)) return;
    auto add_text = [this](const char* text) -> NqView* {
        NqView* v = NqTextView::Create(NqView::kVisible_Flag);
        if (!v) return nullptr;
        static_cast<NqTextView*>(v)->setText(text, 0);
        fView->addChild(v, -1);
        v->Release();
        return v;
    };
    for (int32_t i = 0; i < fCount; i++) {
        Detail* d = fDetails[i];
        if (d->spacer > 0) {
            NqView* blank = new NqView(NqView::kVisible_Flag);
            blank->setSize(fApp ? fApp->getWidth() : 0, d->spacer);
            fView->addChild(blank, -1);
            blank->Release();
        }
        add_text(d->label.text());
        if (d->kind == kNameValue) {
            NqString value;
            readValue(d, &value);
            d->valueView = add_text(value.text());
        }
    }
}

void NaSettingDetails::setState(int32_t state) {
    if (state == kClosed)
        for (int32_t i = 0; i < fCount; i++)
            fDetails[i]->valueView = nullptr;
    NaSettingElement::setState(state);
}
