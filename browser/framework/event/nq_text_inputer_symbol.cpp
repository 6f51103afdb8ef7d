// The symbol inputer: opens the symbol grid at once with itself as the reply's target and, on
// the reply, inserts the chosen text and asks the view for the mode it came from.
#include <cstring>

#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputers.h"
#include "browser/framework/widgets/NqGridPicker.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "ruda/klvn/devlayer/dev_attributes.h"

NqTextInputer_Symbol::NqTextInputer_Symbol(NqTextEditView* view, int32_t returnMode,
                                           int32_t language)
    : NqTextInputer(view, kSymbol_Mode, language), fReturnMode(returnMode) {
    auto* reply = new NqCmdEvent(NqTextEditView::kSymbolPicked_Cmd, 0, getSinkID());
    const char* symbols = reinterpret_cast<const char*>(DevGetSymbolPickerText());
    NqGridPicker::Open(symbols ? symbols : "", reply, kReplyParam);
}

bool NqTextInputer_Symbol::HandleEvent(NqEvent* event) {
    if (event->getType() != kCmd_NqEvent ||
        NqCmdEvent::GetCommand(event) != NqTextEditView::kSymbolPicked_Cmd)
        return false;
    if (const char* text = event->findString(kReplyParam)) insertText(text);
    if (fTarget) fTarget->requestInputMode(fReturnMode, true);
    return true;
}

bool NqTextInputer_Symbol::isPersistentMode() {
    return false;
}
