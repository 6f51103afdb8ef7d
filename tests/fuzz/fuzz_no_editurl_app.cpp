// The fuzz targets over the application table run without the URL entry screen: its factory
// makes nothing.
#include "browser/apps/editurl/NaEditUrl.h"

NqApplication* editurl() {
    return nullptr;
}
