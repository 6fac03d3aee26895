#pragma once
// A thin seam over cpp-httplib's client. httplib.h, built with OpenSSL as Debian ships it,
// pulls in OpenSSL's global type named UI, which collides with our UI namespace; so only
// scores/http_client.cpp includes it, and everything else talks through this header.
#include <memory>
#include <string>

namespace httplib {
class Client;
}  // namespace httplib

struct HttpClientDeleter {
    void operator()(httplib::Client* client) const;
};
using HttpClientPtr = std::unique_ptr<httplib::Client, HttpClientDeleter>;

// A client on "http://host[:port]" (port 80 when none is given), with the library's
// default headers, time-outs and path encoding.
HttpClientPtr NewHttpClient(const std::string& baseUrl);

struct HttpGetResult {
    bool responded = false;  // a response arrived (whatever its status)
    int status = 0;
    std::string body;
    std::string error;  // without a response: the library's text and number, "Connection (2)"
};

// One blocking GET of target (path and query) on its own connection.
HttpGetResult HttpGet(httplib::Client& client, const std::string& target);
