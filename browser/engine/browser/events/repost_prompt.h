// The repost prompt: a step in the history to a page that answered a post and must be requested
// again, a reload of such a page, and a go whose post the cache holds only in its
// must-revalidate state ask the user first ("Page expired. Resend data?") instead of sending the
// form data behind the user's back.
#pragma once

#include <cstdint>

struct NqMID;
struct NavTaskRecord;
struct NavGoRequest;

constexpr uint32_t kNavRepostDialog = 0x20052; // the yes/no confirmation dialog
constexpr uint32_t kNavRepostMessage = 26624;  // "Page expired. Resend data?"

// Whether the setting "ui:RepostPrompt" lets the prompt ask (anything but "OFF").
int32_t NavRepostPromptEnabled();
// Whether the history step of task (its deltas) reaches an entry that must be requested again
// with the post data it was reached by.
int32_t NavNeedsRepost(NqMID* ctx, NavTaskRecord* task);
// Opens the prompt for the step of task in ctx (the records kept with one reference each, the
// caller keeps its own). Yes: the step is taken and the entry's request sent again with its
// data, past the cache. No: the step goes one entry further back without sending anything (a
// step that moves nothing then stays); a prompt for no step posts the back key (209). 1 when the
// dialog opened.
int32_t NavRepostPrompt(NqMID* ctx, const NavTaskRecord* task, uint32_t message);
// Whether a go sends a post whose reply the cache holds in its must-revalidate state (sending
// it sends the form data again).
int32_t NavGoNeedsRepost(const NavGoRequest* go);
// The prompt for such a go (its URL, body, type and headers kept until the answer). Yes: the go
// is sent past the cache; no: nothing is sent and, unless ctx has a go pending, the back key
// (209) is posted. 1 when the dialog opened.
int32_t NavRepostPromptGo(NqMID* ctx, const NavGoRequest* go, uint32_t message);
