// The browser application's fuzz target runs without the engine's message context: a view
// request makes no message and showing one does nothing.
#include "browser/engine/glue/tv_app_neighbours.h"
#include "browser/engine/glue/tv_viewmsg.h"

TVViewMessage* TVViewMessageCreate(NqEvent*) {
    return nullptr;
}

void TVViewMessageShow(TVViewMessage*) {}

TVViewMessage::~TVViewMessage() = default;
