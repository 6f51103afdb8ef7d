// The verbs of browse beyond `config`: each takes the whole command line and answers the exit
// status.
#pragma once

int browse_store(int argc, char** argv);
int browse_wmls(int argc, char** argv);
int browse_image(int argc, char** argv);
extern const char kBrowseImageUsage[];
int browse_content(int argc, char** argv);
extern const char kBrowseContentUsage[];
int browse_transfer(int argc, char** argv);
extern const char kBrowseTransferUsage[];
int browse_db(int argc, char** argv);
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
int browse_deck(int argc, char** argv);
extern const char kBrowsePageUsage[];
extern const char kBrowseDeckUsage[];
int browse_prov(int argc, char** argv);
extern const char kBrowseProvUsage[];
