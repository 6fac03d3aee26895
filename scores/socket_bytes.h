#pragma once
// How many bytes a connected TCP socket has received so far, as the kernel counts them
// (0 when it cannot tell). Apart from scores/http_client.cpp because the kernel's
// definition of the counters clashes with the C library's, which httplib.h includes.
#include <cstdint>

uint64_t BytesReceivedOnSocket(int socket);
