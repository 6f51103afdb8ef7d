// The streamed entry points of nq_request_manager.h on the request manager: a record's request
// as an HTTP request object of its own (request_record_road.cpp), which the entry points hand
// every call of such an action.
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
