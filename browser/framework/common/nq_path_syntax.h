// Hierarchical paths of the configuration store and provisioning namespaces, built segment by
// segment and walked: the dotted syntax ("store:name.name", an all-digit segment after an
// extra '.', as in "phone:list..3") and the slash syntax ("/a/b"). Both are stateless.
#pragma once

#include <cstdint>

#include "browser/framework/text/nq_string.h"

class NqPathSyntax {
  public:
    virtual bool appendSeparator(NqString* path) const = 0; // false when none is needed
    virtual bool appendSegment(NqString* path, const char* segment) const = 0;
    // The length of the segment at *cursor (a leading separator is stepped over).
    virtual int32_t segmentLength(const char** cursor, int32_t* remaining) const = 0;
    virtual void skipSeparator(const char** cursor, int32_t* remaining) const = 0;
    // Whether the first length bytes of candidate are a prefix of path ending at a segment
    // boundary (with exact, the whole path matches too).
    virtual bool matchesPrefix(const char* candidate, int32_t length, const char* path,
                               int32_t pathLength, bool exact) const = 0;
    virtual bool acceptsAsPrefix(const char* path, int32_t length, bool flag) const = 0;

    static int32_t countSegments(const NqPathSyntax* syntax, const char* path);
    // Byte offsets of the index-th segment (0-based): [*start, *end). False past the last.
    static bool segmentAt(const NqPathSyntax* syntax, const char* path, int32_t index,
                          int32_t* start, int32_t* end);

  protected:
    ~NqPathSyntax() = default;
};

class NqDottedPathSyntax : public NqPathSyntax {
  public:
    bool appendSeparator(NqString* path) const override;
    bool appendSegment(NqString* path, const char* segment) const override;
    int32_t segmentLength(const char** cursor, int32_t* remaining) const override;
    void skipSeparator(const char** cursor, int32_t* remaining) const override;
    bool matchesPrefix(const char* candidate, int32_t length, const char* path, int32_t pathLength,
                       bool exact) const override;
    bool acceptsAsPrefix(const char* path, int32_t length, bool flag) const override;
};

class NqSlashPathSyntax : public NqPathSyntax {
  public:
    bool appendSeparator(NqString* path) const override;
    bool appendSegment(NqString* path, const char* segment) const override;
    int32_t segmentLength(const char** cursor, int32_t* remaining) const override;
    void skipSeparator(const char** cursor, int32_t* remaining) const override;
    bool matchesPrefix(const char* candidate, int32_t length, const char* path, int32_t pathLength,
                       bool exact) const override;
    bool acceptsAsPrefix(const char* path, int32_t length, bool flag) const override;
};

extern const NqDottedPathSyntax gNqDottedPathSyntax;
extern const NqSlashPathSyntax gNqSlashPathSyntax;
