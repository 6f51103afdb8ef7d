// What the framework's resources, locales and clipboard list ask of the device port: the
// device's locale table, its resource hook and its clipboard. Until the device port provides
// them, nq_device_port_standin.cpp holds the least behaviour behind their names.
#pragma once

#include <cstdint>

class NqString;

// The device's nine locales; ids are below 60.
int32_t DevLocaleCount();
int32_t DevLocaleIdAt(int32_t index);        // -1 beyond the table
int32_t DevLocaleIndexOf(int32_t id);        // -1 when absent
int32_t DevLocaleGetCurrent(int32_t* index); // the current id (and its index when asked)
bool DevLocaleSetCurrent(int32_t id);        // false when unknown or already current
bool DevLocaleGetDisplayName(int32_t id, NqString* out);
int32_t DevLocaleChineseVariant(); // 57, 58 or 59 under the English variants, else -1

// Device-supplied resources for a descriptor of the device kind (null: none).
void* DevGetResources(const void* descriptor);

// The clipboard: the kind of data held (0 none), the read (null buffer: the size) and the write.
int32_t DevClipPending();
int32_t DevClipGetText(void* buffer, int32_t size);
int32_t DevClipPutText(int32_t kind, const void* data, int32_t length);
