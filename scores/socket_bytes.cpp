/*
 * Asks the kernel for the socket's TCP_INFO record and returns its received-byte counter, or 0
 * when the query fails or the record stops short of that counter.
 */
#include "scores/socket_bytes.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

uint64_t BytesReceivedOnSocket(int socket) {
    struct tcp_info info {};
    socklen_t length = sizeof(info);
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return 0;
    // Older kernels fill a shorter record without this counter.
    if (length < offsetof(struct tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received)) return 0;
    return info.tcpi_bytes_received;
}
