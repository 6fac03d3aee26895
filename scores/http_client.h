#pragma once
// A thin seam over cpp-httplib's client. httplib.h, built with OpenSSL as Debian ships it,
// pulls in OpenSSL's global type named UI, which collides with our UI namespace; so only
// scores/http_client.cpp includes it, and everything else talks through this header.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace httplib {
class Client;
}  // namespace httplib

struct HttpClientDeleter {
    void operator()(httplib::Client* client) const;
};
using HttpClientPtr = std::unique_ptr<httplib::Client, HttpClientDeleter>;

// A client on host (a name, or an IPv6 address without its brackets) and port, with the
// library's default headers and path encoding, but an IPv6 address bracketed in the Host
// header on every port. It neither asks for nor unpacks compressed replies: a small compressed reply can unpack to
// gigabytes. The two go to the library apart: its parse of one "http://host:port" string
// recurses once per character and overflows the stack on a long one.
HttpClientPtr NewHttpClient(const std::string& host, int port);

// What one request may take. The library's own time-outs restart with every byte, so a
// server that drips its reply would hold the caller for as long as it likes.
struct HttpRequestLimits {
    std::chrono::milliseconds deadline{10000};  // from connect to the last byte of the reply
    std::size_t maxBodyBytes = 64 * 1024;  // a longer body fails the request
};

struct HttpGetResult {
    bool responded = false;  // a whole response arrived within the limits (whatever its status)
    int status = 0;
    std::string body;
    // Without a response: the library's text and number, "Connection (2)", or which limit
    // the request ran into.
    std::string error;
};

// A value as a query may carry it: every byte but the unreserved characters of RFC 3986
// (letters, digits, "-", ".", "_", "~") as "%XX", so nothing in it can end the value or start
// another parameter. A UUID passes unchanged.
std::string PercentEncoded(const std::string& value);

// One blocking GET of target (path and query) on its own connection. The library encodes
// only a few characters of it (a space, "+", ","...), and none that "%XX" is made of.
HttpGetResult HttpGet(httplib::Client& client, const std::string& target, const HttpRequestLimits& limits);
