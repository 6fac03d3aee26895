#pragma once
// The [OnlineLeaderboard] host setting, split into the server's name and port.
#include <string>

struct ServerAddress {
    std::string name;
    int port = 80;
    std::string problem;  // why the client cannot take the setting; empty when it can
};

// host is "name", "name:port", "[IPv6 address]" or "[IPv6 address]:port" (port 80 when none
// is given); a name with more than one ':' and no brackets is an IPv6 address, on port 80. A
// "/" anywhere (a URL, a path), a port that is not digits or outside 1..65535, brackets not
// closed or followed by anything but a port, an empty name, or one longer than a host name can
// be (253 characters) is a problem.
ServerAddress SplitHostSetting(const std::string& host);
