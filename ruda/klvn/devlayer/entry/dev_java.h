// The handset's Java service objects that the device layer calls by method name and signature:
// fetched once through their classes' static methods and kept by global references. Each is null
// when the class or the method is missing or raised (the exception is cleared: the device
// layer raises no Java exception on these paths).
#pragma once

struct ObjHandle;

ObjHandle* DevGetWAPSvcProc();
ObjHandle* DevGetConnectionManager();
