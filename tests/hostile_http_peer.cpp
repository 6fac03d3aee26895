/*
 * Implements the misbehaving loopback servers the client tests talk to. HostileHttpPeer's
 * constructor opens a listener through Listen, which writes the real port back into port_, and
 * then starts a thread running Serve. Serve takes one connection at a time and hands it to Answer,
 * which reads the request head, records it under mutex_ for Requests, and replies as the script
 * says. The loops that wait on a socket or the clock recheck the atomic stopping_ between short
 * polls, so the destructor can set it, join the thread and only then close the listener.
 * UnansweringHost fills a zero-backlog listener with connections it never accepts, and HttpReply
 * and Gzip build the bytes the scripts send.
 */
#include "hostile_http_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace {

// A listening socket on a loopback port, a free one when port is 0: on 127.0.0.1, or on ::1
// when ipv6.
int Listen(int backlog, int& port, bool ipv6 = false) {
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sockaddr_storage holds either family, so getsockname can write the bound address back into
    // the same buffer.
    sockaddr_storage address{};
    socklen_t length = 0;
    if (ipv6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_loopback;
        v6.sin6_port = htons(static_cast<uint16_t>(port));
        length = sizeof(v6);
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        v4.sin_port = htons(static_cast<uint16_t>(port));
        length = sizeof(v4);
    }
    // A given port is taken again at once, though the last peer's connections on it linger.
    const int reuse = 1;
    // The option is set only on a socket that exists; a failed socket call falls through to the
    // error branch below.
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    // Each step runs only if the one before it succeeded, so errno belongs to the step that
    // failed.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // errno is saved before close, which could overwrite it.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        throw std::system_error(
            error, std::generic_category(),
            std::string("cannot listen on ") + (ipv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port));
    }
    // port is in/out: a request for 0 comes back as the port the kernel picked, which host() and
    // port() report.
    port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                      : reinterpret_cast<sockaddr_in&>(address).sin_port);
    return fd;
}

// A poll or sleep never waits longer than this before stopping_ is checked again, so the
// destructor's join ends soon after it sets the flag.
constexpr int kPollMs = 20;

}  // namespace

// The thread starts only after Listen has succeeded. If Listen throws, no joinable thread exists
// whose destruction would end the process.
HostileHttpPeer::HostileHttpPeer(Script script, Loopback loopback, int port)
    : script_(std::move(script)), ipv6_(loopback == Loopback::Ipv6), port_(port) {
    listener_ = Listen(8, port_, ipv6_);
    thread_ = std::thread([this] { Serve(); });
}

// The flag is set before the join so that every serving loop leaves. The listener is closed only
// after the join, so Serve never polls a closed descriptor.
HostileHttpPeer::~HostileHttpPeer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

// Returns a copy taken under the lock, so the test can read it while the serving thread appends.
std::vector<std::string> HostileHttpPeer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void HostileHttpPeer::Serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // A timeout or an error only leads back to the stopping_ check.
        if (::poll(&waiting, 1, kPollMs) <= 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // Connections are answered one after another: a second client waits in the backlog of 8
        // until this one is closed.
        Answer(connection);
        ::close(connection);
    }
}

// Waits until the socket can take more, or the peer is told to stop.
bool HostileHttpPeer::Send(int connection, const char* data, std::size_t length) {
    while (length > 0) {
        if (stopping_) return false;
        pollfd waiting{connection, POLLOUT, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) continue;
        // MSG_NOSIGNAL turns a send to a client that has closed into an error rather than SIGPIPE
        // for the whole test process. MSG_DONTWAIT keeps a full buffer from blocking past a stop
        // request.
        const ssize_t sent = ::send(connection, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            // Only a retryable error loops. Any other error returns false, which ends the endless
            // and drip replies.
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        // A partial send advances through the data, so the remaining bytes go out on the next
        // round.
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

void HostileHttpPeer::Answer(int connection) {
    std::string request;
    // The head ends at the blank line. Reading also stops at 64 KiB or on a stop request, and the
    // request read so far is still recorded.
    while (!stopping_ && request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd waiting{connection, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) continue;
        char buffer[4096];
        const ssize_t received = ::recv(connection, buffer, sizeof(buffer), 0);
        // A client that closes before finishing its head is not recorded.
        if (received <= 0) return;
        request.append(buffer, static_cast<std::size_t>(received));
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // If no blank line arrived, find gives npos and the whole text read is kept.
        requests_.push_back(request.substr(0, request.find("\r\n\r\n")));
    }

    switch (script_.behaviour) {
        // Send's result is not needed here: Serve closes the connection either way.
        case Behaviour::Reply: Send(connection, script_.bytes.data(), script_.bytes.size()); break;
        case Behaviour::EndlessBody:
        case Behaviour::EndlessHeaders: {
            // The head (or status line) goes once; a stop or a departed client ends the reply
            // there.
            if (!Send(connection, script_.bytes.data(), script_.bytes.size())) return;
            std::string more;
            while (more.size() < 65536) {
                // Builds one chunk to resend forever. The 16-byte filler reaches exactly 65536
                // bytes, while the 19-byte header line needs 3450 lines, or 65550 bytes, so that
                // each chunk ends on a whole header line.
                more += script_.behaviour == Behaviour::EndlessBody ? "0000000000000000" : "X-Pad: 0123456789\r\n";
            }
            while (Send(connection, more.data(), more.size())) {}
            break;
        }
        case Behaviour::Drip:
            for (const char byte : script_.bytes) {
                if (!Send(connection, &byte, 1)) return;
                // With the default interval of 1000 ms, each byte waits through up to 50 sleeps of
                // kPollMs, checking stopping_ between them.
                const auto next = std::chrono::steady_clock::now() + script_.dripInterval;
                while (!stopping_ && std::chrono::steady_clock::now() < next) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
                }
            }
            break;
        case Behaviour::Silent:
            // Holds the connection open, reading whatever comes, until told to stop.
            while (!stopping_) {
                pollfd waiting{connection, POLLIN, 0};
                if (::poll(&waiting, 1, kPollMs) <= 0) continue;
                char buffer[4096];
                // A return of 0 or an error means the client has gone, which ends the hold.
                if (::recv(connection, buffer, sizeof(buffer), 0) <= 0) break;
            }
            break;
    }
}

UnansweringHost::UnansweringHost() {
    // A queue of one taken by connections that are never accepted: further connection
    // requests are dropped by the kernel without a reply.
    listener_ = Listen(0, port_);
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, so connect returns at once even for a connection the full queue never
        // answers, and the constructor cannot hang.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port_));
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        queued_.push_back(fd);
    }
    // The handshakes of the queued connections complete on loopback at once; wait until the
    // first one is in the queue, so the queue is full before the test connects.
    pollfd waiting{queued_.front(), POLLOUT, 0};
    ::poll(&waiting, 1, 1000);
}

// The queued client ends are closed before the listener they are waiting on.
UnansweringHost::~UnansweringHost() {
    for (const int fd : queued_) ::close(fd);
    ::close(listener_);
}

// extraHeaders goes in verbatim, so each of its lines must end in CRLF. For body "{}" the head
// ends with "Content-Length: 2".
std::string HttpReply(const std::string& body, const std::string& extraHeaders) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Gzip(const std::string& data) {
    z_stream stream{};
    // Window bits of 15 + 16 ask zlib for a gzip wrapper instead of a zlib one.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound gives room for the whole output, so the single Z_FINISH call below completes
    // the stream.
    std::string packed(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    // The string is cut to the bytes actually written.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}
