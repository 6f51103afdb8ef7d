// The English network texts by message id (the network resources' English image).
#include "browser/framework/net/nq_net_status.h"

namespace {

struct Text {
    int32_t id;
    const char* text;
};

constexpr Text kTexts[] = {
    {1, "HTTP Error: 304 Not Modified"},
    {2, "HTTP Error: 305 Use Proxy"},
    {3, "HTTP Error: 400 Bad Request"},
    {4, "HTTP Error: 401 Unauthorized"},
    {5, "HTTP Error: 402 Payment Required"},
    {6, "HTTP Error: 403 Forbidden"},
    {7, "HTTP Error: 404 Not Found"},
    {8, "HTTP Error: 405 Method Not Allowed"},
    {9, "HTTP Error: 406 Not Acceptable"},
    {10, "HTTP Error: 407 Proxy Authentication"},
    {11, "HTTP Error: 408 Request Timeout"},
    {12, "HTTP Error: 409 Conflict"},
    {13, "HTTP Error: 410 Gone"},
    {14, "HTTP Error: 411 Length Required"},
    {15, "HTTP Error: 412 Precondition Failed"},
    {16, "HTTP Error: 413 Request Too Large"},
    {17, "HTTP Error: 414 URI Too Long"},
    {18, "HTTP Error: 415 Unsupported Media Type"},
    {19, "HTTP Error: 416 Range Not Satisfiable"},
    {20, "HTTP Error: 417 Expectation Failed"},
    {21, "HTTP Error: 500 Internal Server Error"},
    {22, "HTTP Error: 501 Not Implemented"},
    {23, "HTTP Error: 502 Bad Gateway"},
    {24, "HTTP Error: 503 Service Unavailable"},
    {25, "HTTP Error: 504 Gateway Timeout"},
    {26, "HTTP Error: 505 HTTP Version"},
    {27, "Error: Cannot resolve hostname"},
    {29, "Internet service is not enabled"},
    {30, "Network error"},
    {31, "Request canceled"},
    {32, "Error: Malformed URL"},
    {34, "Error: Network down"},
    {35, "Error: Network resource unavailable"},
    {36, "Error: Server not responding"},
    {37, "Error: Connection to server lost"},
    {38, "Error: Document too large for available memory"},
    {40, "Error: Document too large"},
    {41, "Error: Request timed out"},
    {42, "Error: Malformed server response"},
    {43, "Error: Proxy unreachable"},
    {44, "Security Error: Unrecoverable security error"},
    {45, "Security error: Key not recognized"},
    {46, "Security error: Key disabled"},
    {47, "Security error: Key exchange disabled"},
    {48, "Security Error: Could not authenticate server"},
    {49, "Security Error: Could not decode server certificate"},
    {50, "Security Error: Could not decrypt server certificate"},
    {51, "Security Error: Expired server certificate"},
    {52, "Security Error: The server certificate does not belong to this server"},
    {53, "Security Error: Untrusted server certificate"},
    {54, "Security Error: The server certificate could not be verified"},
    {57, "Invalid Data"},
    {58, "Unable to open file"},
    {59, "Error reading file"},
    {60, "Circuit is down. Start data call?"},
    {61, "Error: Request exceeded maximum number of redirects"},
    {62, "Item not found"},
    {63, "Entering secure area. OK?"},
    {64, "Entering a non-secure area. OK?"},
    {77, "Unsupported content type"},
    {78, "Interrupted by reconfiguration"},
    {87, "Enter user name and password for %s"},
    {769, "No GSM service.  Network settings may be incorrect."},
    {770, "GPRS error: Illegal mobile station."},
    {771, "GPRS error: Illegal mobile equipment."},
    {772, "GPRS services not allowed"},
    {773, "GPRS error: Public Land Mobile Network not allowed"},
    {774, "GPRS location area not allowed"},
    {775, "GPRS roaming now allowed in this area"},
    {776, "GPRS service option not supported"},
    {777, "GPRS requested service option not subscribed"},
    {778, "GPRS service option temporarily out of order"},
    {779, "GPRS PDP authentication failure"},
    {780, "GPRS unspecified error"},
    {781, "GPRS invalid mobile class"},
    {782, "GSM error, No SIM"},
    {783, "GSM error,  need PIN"},
    {784, "GSM error, need PIN unlock key"},
    {785, "GSM error, bad password"},
    {786, "GSM error, need PIN #2"},
    {787, "GSM error, need PIN unlock key #2"},
};

} // namespace

const char* NqNetStatusText(int32_t id) {
    for (const Text& t : kTexts)
        if (t.id == id) return t.text;
    return nullptr;
}
