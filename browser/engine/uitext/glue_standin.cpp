// The least of the text-entry fields' console until the engine has a debug output of its own
// (see uitext_glue.h): the text goes to an installed services table's console, else nowhere.
#include "browser/engine/uitext/uitext_glue.h"

void GlueConsoleWrite(const char* text) {
    const GlueServices* services = GlueServicesInstalled();
    if (services && services->consoleWrite) services->consoleWrite(text);
}
