// The streamed entry points of nq_request_manager.h on the request manager (while it runs): a
// record's request as an HTTP request object of its own (request_record_road.cpp), which
// request_manager_standin.cpp's entry points hand every call of such an action.
#pragma once

#include <cstdint>

class NqHTTPRequest;
class NqRefCnt;
struct NqRequestRecord;

NqHTTPRequest* RecordRoadStart(const NqRequestRecord* record); // nil without memory
void RecordRoadCancel(NqHTTPRequest* request, bool cancel);    // no callback follows
void RecordRoadRelease(NqHTTPRequest* request);
void RecordRoadRetry(NqHTTPRequest* request, void* owner, NqRefCnt* ownerRef);
bool RecordRoadSetCredentials(NqHTTPRequest* request, const char* user, const char* password);
