// The homepage page: its "Default" soft key and the question before it takes effect.
#include "browser/apps/browsersettings/NaHomepageSetting.h"

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/apps/settings/NaSettingsStore.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqTextView.h"

void NaHomepageSetting::createView() {
    NaSettingDetails::createView();
    NqViewLayer* view = getView();
    NqSoftKeys* keys = view ? view->getSoftKeys() : nullptr;
    if (!keys || !getApp()) return;
    NqString label;
    NqAppTextOr(kDefaultCommand, "Default", &label);
    keys->addCommand(kDefaultCommand, 0, getApp()->getSinkID(), label.text(), nullptr, 0);
}

bool NaHomepageSetting::handleCommand(NqEvent* event) {
    if (event->getType() != kCmd_NqEvent || NqCmdEvent::GetCommand(event) != kDefaultCommand)
        return NaSettingDetails::handleCommand(event);
    NqString question;
    NqAppTextOr(kQuestion, "Set current homepage to the phone's default homepage?", &question);
    NqEvent* answer =
        NqCommonDialog::NewEvent(NqCommonDialog::kPositive, getApp() ? getApp()->getSinkID() : 0);
    answer->addInt(kDialogParam, kDialogMarker);
    NqCommonDialog::ShowForEvent(answer, question.text(), NqCommonDialog::kYesNo, nullptr, 0, 3);
    return true;
}

bool NaHomepageSetting::handleDialogResponse(NqEvent* event) {
    int32_t marker = 0;
    event->findInt(kDialogParam, &marker);
    if (marker != kDialogMarker) return NaSettingDetails::handleDialogResponse(event);
    if (NqCommonDialog::EventResponse(event) == NqCommonDialog::kPositive) useDefault();
    return true;
}

bool NaHomepageSetting::useDefault() {
    NaSettingsStore* store = getStore();
    NqString home;
    if (!store || !store->getString(kDefaultKey, &home) || home.isEmpty()) return false;
    if (!store->setString(kHomepageKey, home.text())) return false;
    for (int32_t i = 0; i < detailCount(); i++) {
        Detail* d = detail(i);
        NqString value;
        if (d->valueView && readValue(d, &value))
            static_cast<NqTextView*>(d->valueView)->setText(value.text(), 0);
    }
    return true;
}
