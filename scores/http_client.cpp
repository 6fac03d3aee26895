// The only unit that sees cpp-httplib (see scores/http_client.h for why).
#include "scores/http_client.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "scores/socket_bytes.h"

namespace {

using Clock = std::chrono::steady_clock;

// Room for the status line and the headers, which the body limit does not count. The
// library keeps every header line it reads, with no limit of its own.
constexpr uint64_t kHeaderAllowance = 64 * 1024;
// How often the watchdog looks at the socket while a request runs.
constexpr std::chrono::milliseconds kWatchInterval{5};
// The port a Host header leaves unsaid.
constexpr int kDefaultHttpPort = 80;

// Watches one request from a thread of its own and stops the client when the deadline
// passes, or as soon as more has arrived on its socket than a reply may hold. Stopping is
// the one call of the client that another thread may make.
class RequestWatchdog {
public:
    enum class Verdict { None, Deadline, TooLarge };

    RequestWatchdog(httplib::Client& client, Clock::time_point deadline, uint64_t maxReplyBytes)
        : client_(client), deadline_(deadline), maxReplyBytes_(maxReplyBytes), thread_([this] { Run(); }) {}
    ~RequestWatchdog() { Finish(); }
    RequestWatchdog(const RequestWatchdog&) = delete;
    RequestWatchdog& operator=(const RequestWatchdog&) = delete;

    void WatchSocket(int socket) { socket_ = socket; }

    // Ends the watch once the request has returned; says whether the watchdog stopped it.
    Verdict Finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        return verdict_;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!finished_) {
            const Clock::time_point now = Clock::now();
            if (verdict_ == Verdict::None) {
                const int socket = socket_;
                if (now >= deadline_) {
                    verdict_ = Verdict::Deadline;
                } else if (socket >= 0 && BytesReceivedOnSocket(socket) > maxReplyBytes_) {
                    verdict_ = Verdict::TooLarge;
                }
            }
            if (verdict_ != Verdict::None) {
                // Again on every round until the request returns: a stop that lands while the
                // connection is still being made finds no socket to close yet.
                lock.unlock();
                client_.stop();
                lock.lock();
            }
            const Clock::time_point nextLook = now + kWatchInterval;
            wake_.wait_until(lock, verdict_ == Verdict::None ? std::min(deadline_, nextLook) : nextLook,
                             [this] { return finished_; });
        }
    }

    httplib::Client& client_;
    const Clock::time_point deadline_;
    const uint64_t maxReplyBytes_;
    std::atomic<int> socket_{-1};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    Verdict verdict_ = Verdict::None;
    std::thread thread_;  // last: it starts running once everything above is in place
};

std::string SecondsText(std::chrono::milliseconds duration) {
    std::ostringstream text;
    text << static_cast<double>(duration.count()) / 1000.0 << " s";
    return text.str();
}

}  // namespace

void HttpClientDeleter::operator()(httplib::Client* client) const { delete client; }

HttpClientPtr NewHttpClient(const std::string& host, int port) {
    HttpClientPtr client(new httplib::Client(host, port));
    client->set_decompress(false);
    // On the default port the library writes an IPv6 address into the Host header bare
    // ("Host: ::1"), which a strict server refuses; an IP literal there is bracketed, with the
    // port after the bracket.
    if (host.find(':') != std::string::npos) {
        client->set_default_headers(
            {{"Host", "[" + host + "]" + (port == kDefaultHttpPort ? std::string() : ":" + std::to_string(port))}});
    }
    return client;
}

std::string PercentEncoded(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // By range, not std::isalnum: the locale must not widen what passes.
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        }
    }
    return encoded;
}

HttpGetResult HttpGet(httplib::Client& client, const std::string& target, const HttpRequestLimits& limits) {
    HttpGetResult outcome;
    const Clock::time_point deadline = Clock::now() + limits.deadline;
    // The watchdog cannot cut a connection attempt short, so the attempt gets the deadline
    // as its own time-out.
    client.set_connection_timeout(limits.deadline);

    bool bodyTooLong = false;
    RequestWatchdog watchdog(client, deadline, limits.maxBodyBytes + kHeaderAllowance);
    client.set_socket_options([&watchdog](socket_t socket) { watchdog.WatchSocket(socket); });
    httplib::Result result = client.Get(target, [&](const char* data, std::size_t length) {
        if (outcome.body.size() + length > limits.maxBodyBytes) {
            bodyTooLong = true;
            return false;
        }
        outcome.body.append(data, length);
        return true;
    });
    const RequestWatchdog::Verdict verdict = watchdog.Finish();
    client.set_socket_options(nullptr);

    if (bodyTooLong || verdict == RequestWatchdog::Verdict::TooLarge) {
        outcome.error = "reply longer than " + std::to_string(limits.maxBodyBytes) + " bytes";
    } else if (verdict == RequestWatchdog::Verdict::Deadline || (!result && Clock::now() >= deadline)) {
        // Also a reply cut off by the stop, which the library may take for a whole one.
        outcome.error = "no complete reply within " + SecondsText(limits.deadline);
    } else if (!result) {
        std::ostringstream text;
        text << result.error();  // "Connection (2)"
        outcome.error = text.str();
    } else {
        outcome.responded = true;
        outcome.status = result->status;
        return outcome;
    }
    outcome.body.clear();
    return outcome;
}
