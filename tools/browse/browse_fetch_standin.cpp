// The least HTTP GET that browse deck and browse page need until their page loads run through
// the engine's request road (browse fetch runs the HTTP client, browse_http.cpp): one
// HTTP/1.0 exchange over a TCP socket (or TLS for https, the server's certificate not checked)
// to an IPv4 address or "localhost", read to the end of the connection (or Content-Length),
// with a 30-second silence limit.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <openssl/ssl.h>

#include "tools/browse/browse_fetch.h"

namespace {

// The exchange over TLS on a connected socket: false when the handshake or the write fails.
bool tls_exchange(int s, const std::string& host, const std::string& request, std::string* data) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = ctx ? SSL_new(ctx) : nullptr;
    bool ok = ssl && SSL_set_fd(ssl, s) == 1 && SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
              SSL_connect(ssl) == 1 &&
              SSL_write(ssl, request.data(), int(request.size())) == int(request.size());
    char buffer[16384];
    int n;
    while (ok && (n = SSL_read(ssl, buffer, sizeof buffer)) > 0)
        data->append(buffer, size_t(n));
    if (ssl) SSL_free(ssl);
    if (ctx) SSL_CTX_free(ctx);
    return ok;
}

} // namespace

bool browse_http_get(const std::string& url, BrowseHttpReply* reply, std::string* error,
                     const std::string& extraHeaders) {
    bool tls = !url.compare(0, 8, "https://");
    if (url.compare(0, 7, "http://") != 0 && !tls) {
        *error = "only http and https URLs are fetched";
        return false;
    }
    std::string rest = url.substr(tls ? 8 : 7);
    size_t slash = rest.find('/');
    std::string hostport = rest.substr(0, slash), path = slash == std::string::npos ? "/" : rest.substr(slash);
    std::string host = hostport;
    int port = tls ? 443 : 80;
    size_t colon = hostport.rfind(':');
    if (colon != std::string::npos) {
        host = hostport.substr(0, colon);
        port = atoi(hostport.c_str() + colon + 1);
    }
    if (host == "localhost") host = "127.0.0.1";
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1) {
        *error = "the host must be an IPv4 address or localhost, with a port up to 65535";
        return false;
    }
    int s = socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{30, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        *error = std::string("cannot connect: ") + strerror(errno);
        if (s >= 0) close(s);
        return false;
    }
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + hostport +
                          "\r\nAccept: application/vnd.wap.wmlc, */*\r\n" + extraHeaders + "\r\n";
    std::string data;
    if (tls) {
        if (!tls_exchange(s, host, request, &data)) {
            *error = "the TLS exchange failed";
            close(s);
            return false;
        }
    } else {
        if (send(s, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
            *error = "cannot send the request";
            close(s);
            return false;
        }
        char buffer[16384];
        ssize_t n;
        while ((n = recv(s, buffer, sizeof buffer, 0)) > 0)
            data.append(buffer, size_t(n));
    }
    close(s);
    size_t head = data.find("\r\n\r\n");
    if (head == std::string::npos || data.compare(0, 5, "HTTP/") != 0) {
        *error = "no complete response header";
        return false;
    }
    size_t eol = data.find("\r\n");
    size_t sp = data.find(' ');
    reply->status = sp < eol ? atoi(data.c_str() + sp + 1) : 0;
    long length = -1;
    for (size_t at = eol + 2; at < head;) {
        size_t end = data.find("\r\n", at);
        std::string line = data.substr(at, end - at);
        at = end + 2;
        size_t c = line.find(':');
        if (c == std::string::npos) continue;
        std::string name = line.substr(0, c), value = line.substr(c + 1);
        while (!value.empty() && value[0] == ' ')
            value.erase(0, 1);
        if (!strcasecmp(name.c_str(), "Content-Length")) length = atol(value.c_str());
        reply->headers.emplace_back(name, value);
    }
    reply->body = data.substr(head + 4);
    if (length >= 0 && size_t(length) < reply->body.size()) reply->body.resize(size_t(length));
    return true;
}
