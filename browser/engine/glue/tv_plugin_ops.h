// The glue's plug-in operations that the plug-in host's external table calls (tv_plugin.cpp):
// each object's instance is a word naming a TVPluginInstance; the parameters come as the device
// array of name and value pairs, closed by a null name.
#pragma once

#include <cstdint>

struct PluginDevParam;

// True when a service is registered for the MIME type (never "text/html"); *kind 0 for an
// inline type (content-type flag 0x1000), else 1.
bool TVPluginIsSupported(const char* mimeType, int32_t* kind);
uint32_t TVPluginNew(int32_t length, const char* mimeType, const char* url,
                     const PluginDevParam* params, uint32_t engineValue);
int32_t TVPluginWriteData(uint32_t instance, uint32_t data);
int32_t TVPluginEndData(uint32_t instance);
int32_t TVPluginIsReady(uint32_t instance, uint32_t interaction);
void TVPluginSetBounds(uint32_t instance, int32_t x, int32_t y, int32_t width, int32_t height);
void TVPluginGetSize(uint32_t instance, int16_t* width, int16_t* height);
void TVPluginSetFocus(uint32_t instance, int32_t focus);
void TVPluginActivate(uint32_t instance);
void TVPluginStop(uint32_t instance);
void TVPluginShow(uint32_t instance);
void TVPluginRelease(uint32_t instance);
void TVPluginSetDirectNavigation(uint32_t instance);
