// The header names by id (a stored numbering), with their lengths. Ids 1-111 are sorted by
// case-insensitive ASCII comparison; the reserved ids 60, 61, 76 and 112 hold null, which no
// lookup matches.
#include "browser/engine/framework/mime/mime_header_names.h"

const char* const kMimeHeaderNames[kMimeHeaderIdCount] = {
    "", // 0
    "Accept", // 1
    "Accept-Application", // 2
    "Accept-Charset", // 3
    "Accept-Encoding", // 4
    "Accept-Language", // 5
    "Accept-Ranges", // 6
    "Age", // 7
    "Allow", // 8
    "Authorization", // 9
    "Cache-Control", // 10
    "Connection", // 11
    "Content-Disposition", // 12
    "Content-Encoding", // 13
    "Content-Id", // 14
    "Content-Language", // 15
    "Content-Length", // 16
    "Content-Location", // 17
    "Content-MD5", // 18
    "Content-Range", // 19
    "Content-Transfer-Encoding", // 20
    "Content-Type", // 21
    "Cookie", // 22
    "Date", // 23
    "ETag", // 24
    "Expect", // 25
    "Expires", // 26
    "From", // 27
    "Host", // 28
    "If-Match", // 29
    "If-Modified-Since", // 30
    "If-None-Match", // 31
    "If-Range", // 32
    "If-Unmodified-Since", // 33
    "Last-Modified", // 34
    "Location", // 35
    "Max-Forwards", // 36
    "MIME-Version", // 37
    "name", // 38
    "Pragma", // 39
    "Profile", // 40
    "Proxy-Authenticate", // 41
    "Proxy-Authorization", // 42
    "Push-Flag", // 43
    "Range", // 44
    "Referer", // 45
    "Retry-After", // 46
    "Server", // 47
    "Set-Cookie", // 48
    "TE", // 49
    "Trailer", // 50
    "Transfer-Encoding", // 51
    "Upgrade", // 52
    "User-Agent", // 53
    "User-Agent-Name", // 54
    "User-Agent-Trailer", // 55
    "Vary", // 56
    "Via", // 57
    "Warning", // 58
    "WWW-Authenticate", // 59
    nullptr, // 60
    nullptr, // 61
    "X-Status-Reason", // 62
    "x-vd-devcap-cc", // 63
    "x-vd-devcap-immed-alert", // 64
    "x-vd-devcap-iscolor", // 65
    "x-vd-devcap-mail-anywhere", // 66
    "x-vd-devcap-max-pdu", // 67
    "x-vd-devcap-msize", // 68
    "x-vd-devcap-numsoftkeys", // 69
    "x-vd-devcap-screenchars", // 70
    "x-vd-devcap-screendepth", // 71
    "x-vd-devcap-screenpixels", // 72
    "x-vd-devcap-smartdialing", // 73
    "x-vd-devcap-softkeysize", // 74
    "x-vd-devcap-titlebar", // 75
    nullptr, // 76
    "x-vd-proxy-ba-realm", // 77
    "x-vd-proxy-enable-trust", // 78
    "x-vd-proxy-redirect-status", // 79
    "x-vd-proxy-request-uri", // 80
    "x-vd-proxy-trust", // 81
    "x-vd-push-accept", // 82
    "x-vd-push-accept-charset", // 83
    "x-vd-push-accept-encoding", // 84
    "x-vd-push-accept-language", // 85
    "x-vd-push-authenticate", // 86
    "x-vd-push-authorization", // 87
    "x-vd-push-profile", // 88
    "x-vd-push-profile-diff", // 89
    "x-vd-tpd-e2e-headers", // 90
    "x-vd-tpd-session-headers", // 91
    "x-vd-tpd-session-id", // 92
    "x-vd-transcoding-charset", // 93
    "X-Wap-Application-Id", // 94
    "X-Wap-Authenticate", // 95
    "X-Wap-Authorization", // 96
    "X-Wap-Content-URI", // 97
    "X-Wap-CPITag", // 98
    "X-Wap-Initiator-URI", // 99
    "X-Wap-Profile", // 100
    "X-Wap-Push-Accept", // 101
    "X-Wap-Push-Accept-AppID", // 102
    "X-Wap-Push-Accept-Charset", // 103
    "X-Wap-Push-Accept-Encoding", // 104
    "X-Wap-Push-Accept-Language", // 105
    "X-Wap-Push-Info", // 106
    "X-Wap-Push-MsgSize", // 107
    "X-Wap-Push-OTA-Version", // 108
    "X-Wap-Push-Status", // 109
    "X-Wap-Terminal-Id", // 110
    "X-Wap-Tod", // 111
    nullptr, // 112
    "", // 113
    "", // 114
    "charset", // 115
    "boundary", // 116
    "type", // 117
    "start", // 118
    "name", // 119
    "mac", // 120
    "sec", // 121
    "", // 122
    "", // 123
    "name", // 124
    "filename", // 125
    "", // 126
};

const uint8_t kMimeHeaderNameLengths[kMimeHeaderIdCount] = {
    0, 6, 18, 14, 15, 15, 13, 3, 5, 13, 13, 10, 19, 16, 10, 16,
    14, 16, 11, 13, 25, 12, 6, 4, 4, 6, 7, 4, 4, 8, 17, 13,
    8, 19, 13, 8, 12, 12, 4, 6, 7, 18, 19, 9, 5, 7, 11, 6,
    10, 2, 7, 17, 7, 10, 15, 18, 4, 3, 7, 16, 0, 0, 15, 14,
    23, 19, 25, 19, 17, 23, 23, 23, 24, 24, 23, 20, 0, 19, 23, 26,
    22, 16, 16, 24, 25, 25, 22, 23, 17, 22, 20, 24, 19, 24, 20, 18,
    19, 17, 12, 19, 13, 17, 23, 25, 26, 26, 15, 18, 22, 17, 17, 9,
    0, 0, 0, 7, 8, 4, 5, 4, 3, 3, 0, 0, 4, 8, 0,
};
