// What the Bluetooth natives share: the result objects (status and value) they hand to Java,
// the Java objects for devices and classes of device, and reading addresses and arrays from
// the operand stack.
#pragma once

#include "bluetooth/btaddr.h"
#include "jvm/runtime/objhandle.h"

namespace btnat {

constexpr u32 kFailed = 8, kNoRecord = 0x7FFFFFFE, kStackError = 0x7FFFFFFD;
constexpr u32 kL2capNotStarted = 0xCC01, kL2capRefused = 0xCC02;
constexpr u32 kIntFailure = 0x7FFFFFFF;

// A 6-byte Java byte array as the service's address; false for null or a short array.
bool address_arg(u32 word, BtAddr* out);
// A Java byte array's bytes and length; null for null or another kind of array.
u8* byte_array(u32 word, u32* length);
u32* int_array(u32 word, u32* length);
// A new byte array holding the bytes; null with OutOfMemoryError pending when none can be made.
ObjHandle* new_bytes(const u8* data, u32 n);

// Result objects; null with the exception pending when one cannot be made.
ObjHandle* result(u32 bcc, u32 status, u32 value = 0);
ObjHandle* string_result(u32 bcc, u32 status, ObjHandle* text);
ObjHandle* object_result(u32 bcc, u32 status, u32 value, ObjHandle* object);
ObjHandle* array_result(u32 bcc, u32 status, ObjHandle* bytes);
ObjHandle* l2cap_result(u32 bcc, u32 status, u32 reason, u32 out_mtu, u32 in_mtu,
                        ObjHandle* device);
// The class of ArrayRes and the instance word of its array, for a result made without a
// constructor.
constexpr const char* kArrayResClass = "com/veltra/svc/bluetooth/result/ArrayRes";
constexpr u32 kArrayResArrayWord = 3;

// The 12-digit address text of the address, as a Java string of 8-bit characters.
ObjHandle* address_text(const BtAddr* a);
// A javax.bluetooth.RemoteDevice of the address (no caller access check), a DeviceClass.
ObjHandle* remote_device(const BtAddr* a);
ObjHandle* remote_device_of_text(ObjHandle* text);
ObjHandle* device_class(u32 cod);

} // namespace btnat
