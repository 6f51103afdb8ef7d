// "ProvDialogs": the agent's eight dialog layouts, numbered by request + 1 (the notice uses 8).
// The variables are filled in before the text is parsed: the prompt, the labels t4 to t11,
// the command numbers and the progress.
#include "browser/apps/provagent/nq_prov_agent_app.h"

#include "browser/framework/prov/param/nq_prov_ui_event.h"

namespace {

#define KEYS(a, la, ia, b, lb, ib)                                                              \
    "<agentkeys dismiss-dialog=\"false\">"                                                      \
    "<cmd command=\"$(" a ")\" label=\"$(" la ")\" intent=\"" ia "\"/>"                         \
    "<cmd command=\"$(" b ")\" label=\"$(" lb ")\" intent=\"" ib "\"/>"                         \
    "</agentkeys>"

const char* const kLayouts[8] = {
    // 1 session start
    "<dialog intent=\"notice\" allow-user-dismissal=\"false\">"
    "<text>$(t1)</text>" KEYS("yes", "t4", "18", "no", "t5", "2") "</dialog>",
    // 2 login
    "<dialog intent=\"notice\" allow-user-dismissal=\"false\">"
    "<text>$(t2)</text><text>$(t8)</text><textedit id=\"user\" event-contents=\"user\"/>"
    "<text>$(t9)</text><textedit id=\"pass\" event-contents=\"pass\" password=\"true\"/>"
    KEYS("read", "t6", "18", "cancel", "t7", "2") "</dialog>",
    // 3 boot PIN
    "<dialog intent=\"notice\" allow-user-dismissal=\"false\">"
    "<text id=\"msg\">$(t3)</text><text>$(t10)</text>"
    "<textedit id=\"pin\" event-contents=\"pin\"/>"
    KEYS("read", "t6", "18", "cancel", "t7", "2") "</dialog>",
    // 4 confirmation
    "<dialog intent=\"notice\" allow-user-dismissal=\"false\">"
    "<text>$(prompt)</text>" KEYS("yes", "t4", "18", "no", "t5", "2") "</dialog>",
    // 5 text prompt
    "<dialog intent=\"notice\" allow-user-dismissal=\"false\">"
    "<text id=\"msg\">$(prompt)</text><textedit id=\"input\" event-contents=\"input\"/>"
    KEYS("read", "t6", "18", "cancel", "t7", "2") "</dialog>",
    // 6 selection
    "<dialog intent=\"notice\" allow-user-dismissal=\"false\">"
    "<text>$(prompt)</text>" KEYS("read", "t6", "18", "cancel", "t7", "2") "</dialog>",
    // 7 progress
    "<dialog intent=\"notice\" allow-user-dismissal=\"false\">"
    "<text>$(t11)</text><progress id=\"progress\" range=\"100\" percent=\"true\" "
    "progress=\"$(progress)\"/></dialog>",
    // 8 notice
    "<dialog intent=\"notice\" allow-user-dismissal=\"false\">"
    "<text id=\"notify\">$(prompt)</text></dialog>",
};

} // namespace

const char* NqProvAgentLayout(int32_t number) {
    return number >= 1 && number <= 8 ? kLayouts[number - 1] : nullptr;
}

int32_t NqProvAgentLayoutOf(uint16_t request) {
    if (request <= kNqProvRequestProgress) return request + 1;
    return request == kNqProvRequestNotify ? 8 : 0;
}
