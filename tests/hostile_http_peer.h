#pragma once
// Misbehaving peers for the leaderboard client's tests, on 127.0.0.1 in the test process.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A raw TCP server that reads each request and then answers the way it was told, however
// badly. Runs on a thread of its own until the object goes.
class HostileHttpPeer {
public:
    enum class Behaviour {
        Reply,  // sends `bytes` and closes
        EndlessBody,  // sends `bytes` (the head), then body bytes for ever
        EndlessHeaders,  // sends `bytes` (the status line), then header lines for ever
        Drip,  // sends `bytes` one byte per `dripInterval`
        Silent,  // accepts and never answers
    };
    struct Script {
        Behaviour behaviour = Behaviour::Reply;
        std::string bytes;
        std::chrono::milliseconds dripInterval{1000};
    };

    enum class Loopback { Ipv4, Ipv6 };  // 127.0.0.1 or ::1

    // On a free port unless one is given; throws std::system_error when it cannot listen there.
    explicit HostileHttpPeer(Script script, Loopback loopback = Loopback::Ipv4, int port = 0);
    ~HostileHttpPeer();
    HostileHttpPeer(const HostileHttpPeer&) = delete;
    HostileHttpPeer& operator=(const HostileHttpPeer&) = delete;

    std::string host() const { return (ipv6_ ? "[::1]:" : "127.0.0.1:") + std::to_string(port_); }
    int port() const { return port_; }
    // The head of every request received so far (request line and headers).
    std::vector<std::string> Requests() const;

private:
    void Serve();
    void Answer(int connection);
    bool Send(int connection, const char* data, std::size_t length);

    Script script_;
    bool ipv6_ = false;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A listening port whose queue is full and is never accepted from: connection attempts get
// no answer at all, as from a host that drops every packet.
class UnansweringHost {
public:
    UnansweringHost();
    ~UnansweringHost();
    UnansweringHost(const UnansweringHost&) = delete;
    UnansweringHost& operator=(const UnansweringHost&) = delete;
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> queued_;
};

// A reply with status 200, the given extra header lines and body, and a Content-Length.
std::string HttpReply(const std::string& body, const std::string& extraHeaders = "");
// Gzip-compressed bytes.
std::string Gzip(const std::string& data);
