// The applications' resource pack: texts 17000-25411 and the icons, one image per locale built
// by oresgen from res/. Texts are looked up by number when used.
#pragma once

#include <cstdint>

#include "browser/framework/resource/nq_resources.h"

class NqImage;

extern const NqResourceDescriptor kNqAppResourceDescriptor;

// The pack for the current locale (one reference), or nil.
NqResources* NqAppResourcesOpen();
// An image of the pack (one reference), or nil.
NqImage* NqAppImage(uint32_t id);
// The text of an application string; "**not found**" when absent.
void NqAppText(uint32_t id, NqString* out);
// The text of an application string; the fallback when absent.
void NqAppTextOr(uint32_t id, const char* fallback, NqString* out);
// The text with its "%s" and "%d" holes filled in order from args (missing args: empty);
// "%%" is a percent sign. The arguments are taken as text, never as conversions.
void NqAppFillText(NqString* out, const char* pattern, const char* const* args, int32_t count);
// NqAppText of the id, filled.
void NqAppFormat(NqString* out, uint32_t id, const char* const* args, int32_t count);
