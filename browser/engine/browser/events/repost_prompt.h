// The repost prompt: a step in the history to a page that answered a post and must be requested
// again asks the user first ("Page expired. Resend data?") instead of sending the form data
// behind the user's back.
#pragma once

#include <cstdint>

struct NqMID;
struct NavTaskRecord;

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
