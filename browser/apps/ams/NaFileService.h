// The category service "cat": a "cat:PATH" request becomes a folder content whose rows are the
// category folder's (through a category data-source manager) and goes to the folder service
// ("kelvane/folder"); the finder's pick type, filter and select verb of the request choose the
// pick mode and the rows. A preview of a "cat:" URL is answered at once with result 1 and no
// content. Registered at the applications' toolkit end (level 3999).
#pragma once

#include <cstdint>

class NqEvent;

class NaFileService {
  public:
    static constexpr char kCategoryService[] = "cat";
    static bool RequestCategory(const char* path, NqEvent* response, int32_t* result,
                                NqEvent* request);
    static bool PreviewCategory(const char* path, NqEvent* response, int32_t* result);
    // Registers the service unless the name is taken; false then.
    static bool Register();
};
