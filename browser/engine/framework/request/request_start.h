// The start of new actions from the sources that need no network (request_start.cpp): the
// multipart reply an action came from, local files, the cache; the delivery of complete local
// responses. RequestStartNew itself is declared with the manager's calls (request_calls_later.h).
#pragma once

#include <cstdint>

struct NqMID;

bool RequestIsFileUrl(NqMID* url);
bool RequestIsPartUrl(NqMID* url);     // "cid:", "seq:" or "thismessage:", any case
bool RequestIsSnapshotUrl(NqMID* url); // "snap:"
// The suite path of a "file:" URL ("file:/p", "file:///p", "file://localhost/p"), unescaped,
// into path: its length, or -1 for another host, a ".." or "." segment, or a path the file
// layer refuses.
int32_t RequestFilePath(const char* url, char* path, int32_t size);
// A "file:" URL read whole and delivered (39 not served or not there, 40 a failed read, 12 no
// memory); the queue's reference ends either way.
void RequestLoadFile(NqMID* action);
// Delivers a complete response from a local source (the action's status is the status): the
// blocks stay the caller's; the queue's reference ends.
void ResponseDeliverLocal(NqMID* action, NqMID* responseUrl, NqMID* headers, NqMID* body,
                          NqMID* certificates, int32_t revalidate);
