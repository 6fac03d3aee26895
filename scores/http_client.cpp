// The only unit that sees cpp-httplib (see scores/http_client.h for why).
#include "scores/http_client.h"

#include <httplib.h>

#include <sstream>

void HttpClientDeleter::operator()(httplib::Client* client) const { delete client; }

HttpClientPtr NewHttpClient(const std::string& baseUrl) {
    return HttpClientPtr(new httplib::Client(baseUrl));
}

HttpGetResult HttpGet(httplib::Client& client, const std::string& target) {
    HttpGetResult outcome;
    httplib::Result result = client.Get(target.c_str());
    if (!result) {
        std::ostringstream text;
        text << result.error();  // "Connection (2)"
        outcome.error = text.str();
        return outcome;
    }
    outcome.responded = true;
    outcome.status = result->status;
    outcome.body = result->body;
    return outcome;
}
