// The state machine of MinML's document loop: character classes, the 22-state table and its
// actions, the entity matcher and line and column counting. What it needs of the document (the
// characters, the buffer of saved characters and the Java side's handlers) it asks through
// MinmlDocument, so the same loop runs under the VM and in the fuzz target.
#pragma once

#include "ruda/port/types.h"

constexpr s32 kMinmlEnd = -1;  // end of input
constexpr s32 kMinmlFail = -2; // the document failed (an exception is pending): stop at once

class MinmlDocument {
  public:
    // The next character, kMinmlEnd or kMinmlFail.
    virtual s32 read() = 0;
    // Appends a character to the saved ones; written marks character data.
    virtual bool save(u16 c, bool written) = 0;
    virtual void clear() = 0;
    // The saved characters become the current element name (and are emptied).
    virtual bool take_name() = 0;
    // The saved characters are the next attribute name or value.
    virtual bool add_name() = 0;
    virtual bool add_value() = 0;
    // A start tag is complete; an end tag (c is '/' for an empty element) answers 1 to end the
    // parse, 0 to go on, -1 on failure.
    virtual bool start_tag() = 0;
    virtual s32 end_tag(u16 c) = 0;
    virtual bool flush() = 0;
    // Reports an error; false when the parse must stop.
    virtual bool fatal(const char* message, s32 line, s32 column) = 0;
    virtual void position(s32 line, s32 column) = 0;

  protected:
    ~MinmlDocument() = default;
};

// Runs the loop until the document ends, an end tag says so, an error stops it or the document
// fails.
void minml_parse(MinmlDocument* doc);

// The error texts of the table, as stored (1 to 8).
const char* minml_error_text(u32 n);
