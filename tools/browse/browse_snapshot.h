// Saved pages in browse page (browse_snapshot.cpp): the cache started over the --root files,
// the resources of the page recorded, the "save" step, and the answers of the cache alone for
// a saved page or --offline.
#pragma once

#include <cstdint>
#include <string>

void browse_snapshot_set_offline(bool offline);
bool browse_snapshot_offline();
void browse_snapshot_start(); // the cache over /sys, its saved pages checked
void browse_snapshot_stop();  // the cache written back to /sys
// A resource the page loaded (its reply status and Content-Type).
void browse_snapshot_record(const char* url, const std::string& body, int32_t status,
                            const std::string& type);
// For a saved page shown or --offline: *answered, and true with the body when the cache holds
// the URL, with its Content-Type (the network is never asked then).
bool browse_snapshot_answer(const char* url, bool* answered, std::string* body, std::string* type);
// Opens "snap://SEQ/?URL": 0 with the compiled page and the URL it was saved from, 3 (after
// "T error 41") when it is not a saved page of the cache.
int browse_snapshot_open(const std::string& url, std::string* bytes, std::string* base);
// Saves a page with the resources recorded as a saved page named name: its record in "NqSSDB"
// and, under the record's id, its entries in the cache. The status (0 saved, 2 no room, 3 too
// large, 4 failed), *sequence the id (0 unless saved), *error the record's error, *munged the
// saved page's URL; a page not saved leaves no record.
int32_t browse_snapshot_store(const std::string& name, const std::string& pageUrl,
                              const std::string& compiled, uint32_t* sequence, int32_t* error,
                              std::string* munged);
// Saves the page shown with the resources recorded, named after its URL: prints T saved SEQ
// STATUS URL.
void browse_snapshot_save(const std::string& pageUrl, const std::string& compiled);
// The page shown (its URL and compiled document), and the step "save" of it.
void browse_snapshot_set_page(const std::string& url, const std::string& compiled);
void browse_snapshot_save_shown();
