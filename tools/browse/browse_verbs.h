// The verbs of browse beyond `config`: each takes the whole command line and answers the exit
// status.
#pragma once

int browse_store(int argc, char** argv);
int browse_wmls(int argc, char** argv);
int browse_image(int argc, char** argv);
extern const char kBrowseImageUsage[];
int browse_db(int argc, char** argv);
int browse_cert(int argc, char** argv);
extern const char kBrowseCertUsage[];
int browse_cache(int argc, char** argv);
extern const char kBrowseCacheUsage[];
int browse_sms(int argc, char** argv);
extern const char kBrowseSmsUsage[];
