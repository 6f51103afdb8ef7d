// The verbs of browse beyond `config`: each takes the whole command line and answers the exit
// status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

int browse_store(int argc, char** argv);
int browse_store_vars(int argc, char** argv); // browse store --root DIR OPERATION...
int browse_wmls(int argc, char** argv);
int browse_image(int argc, char** argv);
extern const char kBrowseImageUsage[];
int browse_content(int argc, char** argv);
extern const char kBrowseContentUsage[];
int browse_transfer(int argc, char** argv);
extern const char kBrowseTransferUsage[];
int browse_download(int argc, char** argv);
extern const char kBrowseDownloadUsage[];
int browse_db(int argc, char** argv);
int browse_bookmark(int argc, char** argv); // bookmark store operations over DIR's files
extern const char kBrowseBookmarkUsage[];
int browse_cert(int argc, char** argv);
extern const char kBrowseCertUsage[];
int browse_cache(int argc, char** argv);
extern const char kBrowseCacheUsage[];
int browse_alert(int argc, char** argv);
extern const char kBrowseAlertUsage[];
int browse_request(int argc, char** argv);
extern const char kBrowseRequestUsage[];
// Serves the "phone:" keys from the files below DIR/phone (a file's name is the key without
// "phone:", its content the value); nil DIR: none. False when a key could not be served.
bool browse_load_phone_keys(const char* root);
int browse_sms(int argc, char** argv);
extern const char kBrowseSmsUsage[];
int browse_page(int argc, char** argv);
struct WBXMLDoc;
// Lays a card or page out on a view `width` wide (pictures fetched against base) and prints
// its boxes, access keys and height (see kBrowsePageUsage): false when it could not.
bool browse_print_layout(WBXMLDoc* doc, int32_t card, int16_t width, const char* base);
struct DrawList;
// browse page's objects (browse_page_objects.cpp): the build's plug-in services registered,
// then every object of a laid-out list fetched and played ("T plugin", "T text", "T audio").
void browse_objects_start();
// The build's plug-in services alone (browse deck --app registers them beside the suite's):
// "application/x-test-box" (a green inline view) and "audio/wav", "audio/x-wav" (a recording
// player); "T audio VOLUME LOOP" for each background sound playing.
void browse_objects_services();
std::string browse_objects_audio_lines();
// The engine's memory region and the page budget it gives, as the browser's start makes them:
// a page laid out without the engine counts its handles against it (made once).
void browse_budget_start();
void browse_objects_run(DrawList* list);
// The engine's object loads on browse deck --app's road (the glue stand-in's start for them;
// null for any other fetch), answered after the layout that asked; the stop drops those left.
struct RequestAction;
struct NqMID;
NqMID* browse_objects_net_start(const RequestAction* record);
void browse_objects_net_stop();
// The objects of a shown list: "T plugin TYPE STATE", "T text INDEX TEXT" for text shown inline,
// "T fallback INDEX ALT" for a failed one.
void browse_objects_print(DrawList* list);
// browse deck's form steps (browse_deck_forms.cpp): "down", "text STRING", "select" on the
// current card's controls and "find TEXT" in its text; false for another step.
struct NqMID;
bool browse_forms_step(NqMID* ctx, const std::string& op, const std::string& rest);
void browse_forms_reset();
// browse deck's phone (browse_deck_phone.cpp): the recorder's calls printed as T phone LINE,
// every WTAI result as T wtai FUNCTION RESULT and each card event run as T event CARD NAME
// while started; a "tel:" or "wtai://wp/" target
// asked about through the engine (true when the URL was one); the step "answer yes|no" for the
// confirmation (false for another step).
void browse_phone_start();
void browse_phone_stop();
bool browse_phone_target(NqMID* ctx, const std::string& url);
bool browse_phone_answer(const std::vector<std::string>& words);
// browse deck's keys (browse_deck_keys.cpp): "key NAME|CODE" posted to the engine and routed by
// the interface manager, printing T focus INDEX KIND, T scroll Y, T activate INDEX KIND and
// T picker KIND INDEX while started; false for words that name no key.
void browse_keys_start();
void browse_keys_stop();
bool browse_key_step(const std::vector<std::string>& words);
// The step "clock MS": the engine's (fake) clock moved on by MS and the due
// engine timers run (the card timer among them); false for other words.
bool browse_clock_step(const std::vector<std::string>& words);
// A script with clock steps runs on the fake clock from the start (before the first page loads).
void browse_clock_prepare(const std::vector<std::string>& script);
// The XHTML form of the control stepped to, as a submission sends it (its own fields only,
// URL-encoded or multipart by its enctype): false when the control lies in no form (the deck's
// go then sends). An empty target after a refused body.
bool browse_forms_submit(NqMID* ctx, std::string* target, std::string* body, std::string* type);
// Shows a laid-out card on the host loop's screen and runs the script (browse page --out).
struct DrawList;
bool browse_page_show(DrawList* list, const char* title, const std::string& keys,
                      const std::string& outDir);
// Lays a compiled card or page out as browse page does (its exit status).
int browse_lay_out_compiled(const std::string& bytes, int16_t width, const char* what);
// The history and saved pages of browse page --root and browse app (browse_visits.cpp).
bool browse_visits_open(const char* root, std::vector<std::string>* loaded);
bool browse_visits_close(const char* root, const std::vector<std::string>& loaded);
bool browse_record_visit(const std::string& url, const std::string& body);
int browse_save_page(const std::string& name, const std::string& url, const std::string& body,
                     const std::string& compiled);
int browse_app_folder(const char* url, const char* root, int16_t width);
// sort: nil (the default order) or "name", "date", "size", "type".
int browse_app_category(const char* url, const char* root, const char* sort);
int browse_deck(int argc, char** argv);
extern const char kBrowsePageUsage[];
extern const char kBrowseDeckUsage[];
int browse_prov(int argc, char** argv);
int browse_prov_push(int argc, char** argv);
// The document pushed to the provisioning push listener as a confirmed push of that content
// type (browse_prov_push.cpp); a refusal is said on standard error.
void browse_prov_dispatch(const char* type, const std::string& bytes);
// browse prov push --agent: the pushed document with the agent's application showing its
// questions, answered through its dialogs' keys; the verb's exit status.
int browse_prov_push_agent(const char* root, int32_t writes, const char* type,
                           const std::string& bytes, const std::vector<std::string>& pins,
                           bool accept);
extern const char kBrowseProvUsage[];
int browse_format(int argc, char** argv);
extern const char kBrowseFormatUsage[];
int browse_app(int argc, char** argv);
extern const char kBrowseAppUsage[];
int browse_push_listen(int argc, char** argv);
extern const char kBrowsePushUsage[];
// The handset's push applications (the browser's and session initiation) for the run of a verb:
// every push that reaches them is decoded and printed as push-listen prints it ("push TYPE",
// then what it carried, then "answer N"). Started on a running event system, stopped before it.
void browse_push_print_start();
void browse_push_print_stop();
