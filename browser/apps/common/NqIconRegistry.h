// One icon per kind of content: MIME types and type families ("image/") mapped to icons in
// two sets (0 and 1, chosen by the asking view). A type without an icon of its own takes its
// family's, and everything else the "application/octet-stream" icon. The one registry lives
// from the toolkit's level up and holds the built-in icons of the applications' resources.
#pragma once

#include <cstdint>

class NqImage;
class NqMDict;

class NqIconRegistry {
  public:
    static constexpr int32_t kSetCount = 2;
    NqIconRegistry();
    ~NqIconRegistry();
    NqIconRegistry(const NqIconRegistry&) = delete;
    NqIconRegistry& operator=(const NqIconRegistry&) = delete;

    // The icon with a new reference, or nil. Type 0 is the only icon type (others reported).
    NqImage* Get(const char* mimeType, int32_t type, int32_t set);
    // Stores the icon (a reference taken; nil allowed) under the key, releasing the old one.
    void Set(const char* key, NqImage* icon, int32_t type, int32_t set);
    // Get with the MIME type of the file's extension.
    NqImage* GetForFile(const char* path, int32_t set);
    // Loads the built-in icons from the applications' resources.
    void LoadBuiltIn();

    // The one registry (nil outside its level).
    static NqIconRegistry* Instance();
    static void Start();
    static void Stop();

  private:
    NqImage* find(int32_t set, const char* key);
    NqMDict* fDicts[kSetCount];
};

NqImage* NqIconRegistryGet(const char* mimeType, int32_t type, int32_t set);
void NqIconRegistrySet(const char* key, NqImage* icon, int32_t type, int32_t set);
NqImage* NqIconRegistryGetForFile(const char* path, int32_t set);
