// Name tables and event-handler tokens.
#include <cstring>

#include "browser/apps/common/NaServiceUtils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_handler.h"

int32_t NaServiceUtils::NameToEnum(const NaNameEnum* table, int32_t count, const char* name) {
    if (table && name)
        for (int32_t i = 0; i < count; i++)
            if (table[i].name && strcmp(table[i].name, name) == 0) return table[i].value;
    NqAssertFailed("Invalid name given to NameToEnum", __FILE__, __LINE__);
    return 0;
}

NqEventHandlerToken::NqEventHandlerToken(const char* name, uint32_t target) : fTarget(target) {
    if (!NQ_CHECK_MSG(name != nullptr, "pName")) return;
    fName.set(name);
    fRegistered =
        NqEventHandler::Register(fName.text(), Proc, this, NqEventHandler::kGlobal_Search);
}

NqEventHandlerToken::~NqEventHandlerToken() {
    if (fRegistered) NqEventHandler::Unregister(fName.text(), NqEventHandler::kGlobal_Search);
}

bool NqEventHandlerToken::Proc(int32_t verb, const char*, void* user, NqEvent* event) {
    auto* token = static_cast<NqEventHandlerToken*>(user);
    if (verb == NqEventHandler::kHandle_Verb) {
        if (!event) return false;
        NqEvent::SendTo(event, token->fTarget);
        delete event;
        return true;
    }
    if (verb == NqEventHandler::kExit_Verb) {
        token->fRegistered = false;
        if (event) {
            NqAssertFailed("!pEvent", __FILE__, __LINE__);
            delete event;
        }
        return true;
    }
    return false;
}
