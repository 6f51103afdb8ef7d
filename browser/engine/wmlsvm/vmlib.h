// What the library files of the machine share.
#pragma once

#include "browser/engine/wmlsvm/wmlsvm.h"

extern const VMLibrary kVMStringLibrary;
extern const VMLibrary kVMUrlLibrary;
extern const VMLibrary kVMBrowserLibrary;
extern const VMLibrary kVMDialogsLibrary;
extern const VMLibrary kVMWtaiLibrary;

// Lang.parseInt's conversion: integers and booleans as they are, strings by their leading
// integer literal, anything else invalid.
int32_t VMLibToInteger(WmlsVM* vm, const StackElement& v, StackElement* out);
// The request code of a URL, WMLBrowser, Dialogs or WTAI function; 0 for another.
int32_t VMHostRequestCode(int32_t library, int32_t index);
