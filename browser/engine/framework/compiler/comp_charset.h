// Charset names to IANA MIBenums, as the content converters give them.
#pragma once

#include "browser/engine/framework/content/content_types.h"
