// The HTTP exchange with the online leaderboard server: fetch the ten scores, save them.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/clamp_to_int32.h"
#include "app/game_config.h"
#include "components/UI.h"
#include "platform/terminal_text.h"
#include "scores/http_client.h"
#include "scores/leaderboard_host.h"
#include "scores/leaderboard_reply.h"

namespace {

// The reply size cap is the same for every request; only the deadline is the record's own.
HttpRequestLimits RequestLimits(std::chrono::milliseconds deadline) {
    HttpRequestLimits limits;
    limits.deadline = deadline;
    return limits;
}

constexpr const char* kApiPath = "/sb/api.php";
// A save reply is the server's free text; a line of it is plenty on a console.
constexpr std::size_t kMaxReplyShown = 200;

void PrintRequestError(const std::string& libraryError) {
    // The library's own text and number, e.g. "Error: Connection (2)", or the limit the
    // request ran into. Never the URL: it carries the access identifier.
    std::cout << "Error: " << libraryError << "\n";
}

// Why a request cannot be made: no host given, or one the client cannot take.
void PrintNoClient(const std::string& unusableHost) {
    if (unusableHost.empty()) {
        std::cout << "Error: no leaderboard server set ([OnlineLeaderboard] host and accessId)\n";
    } else {
        std::cout << "Error: " << unusableHost << "\n";
    }
}

void PrintStatusError(int status) {
    // The request itself went through, so the library reports no error; what went wrong is
    // the server's answer.
    std::cout << "Error: server answered HTTP status " << status << "\n";
}

// True when the server answered with status 200; otherwise prints what went wrong.
bool AnsweredOk(const HttpGetResult& result) {
    if (!result.responded) {
        PrintRequestError(result.error);
        return false;
    }
    if (result.status != 200) {
        PrintStatusError(result.status);
        return false;
    }
    return true;
}

bool MatchesIgnoringCase(const std::string& text, std::size_t at, const std::string& word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) !=
            std::tolower(static_cast<unsigned char>(word[i]))) {
            return false;
        }
    }
    return true;
}

// The longest name DNS can carry: a longer one is a mistake in the setting, never a server.
constexpr std::size_t kMaxHostNameLength = 253;
constexpr int kMaxPort = 65535;

}  // namespace

// Split here rather than in the library (see NewHttpClient). A pasted URL or a path is the
// likeliest slip in this setting, and a name or port that cannot be one would only fail to
// connect, naming nothing: both are refused here with the setting named.
ServerAddress SplitHostSetting(const std::string& host) {
    ServerAddress address;
    address.name = host;
    if (host.find('/') != std::string::npos) {
        address.problem = "a host name has no \"/\" (give name or name:port, without http:// or a path)";
        return address;
    }
    std::string portText;
    bool portGiven = false;
    if (!host.empty() && host.front() == '[') {
        // An IPv6 address is written in brackets, which are no part of it; the port follows them.
        const std::size_t close = host.find(']');
        if (close == std::string::npos || (close + 1 < host.size() && host[close + 1] != ':')) {
            address.problem = "an IPv6 address is written [address] or [address]:port";
            return address;
        }
        address.name = host.substr(1, close - 1);
        portGiven = close + 1 < host.size();
        if (portGiven) portText = host.substr(close + 2);
    } else if (const std::size_t colon = host.find(':'); colon != std::string::npos && host.rfind(':') == colon) {
        // Two colons or more outside brackets are an IPv6 address, whose last group is no port.
        address.name = host.substr(0, colon);
        portGiven = true;
        portText = host.substr(colon + 1);
    }
    if (portGiven) {
        const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
        if (portText.empty() || !std::all_of(portText.begin(), portText.end(), isDigit)) {
            address.problem = "port must be digits";
            return address;
        }
        long port = 0;  // saturates just past the range, so no count of digits overflows it
        for (const char digit : portText) port = std::min(port * 10 + (digit - '0'), kMaxPort + 1L);
        if (port < 1 || port > kMaxPort) address.problem = "port must be between 1 and " + std::to_string(kMaxPort);
        address.port = static_cast<int>(port);
    }
    if (address.name.size() > kMaxHostNameLength) {
        address.problem = "longer than a host name can be (" + std::to_string(address.name.size()) +
                          " characters, at most " + std::to_string(kMaxHostNameLength) + ")";
    }
    // The library would take an empty name for this machine, and send it the identifier.
    if (address.name.empty()) address.problem = "no host name given";
    return address;
}

// In one pass: the identifier is looked for in the reply as received, never in what has
// already been replaced, so a short identifier that "***" itself contains cannot match again.
std::string PrintableReply(const std::string& body, const std::string& accessId) {
    std::string shown;
    bool cut = false;
    std::size_t at = 0;
    while (at < body.size()) {
        std::string piece;
        uint32_t codePoint = 0;
        std::size_t length = 0;
        if (!accessId.empty() && MatchesIgnoringCase(body, at, accessId)) {
            piece = "***";
            at += accessId.size();
        } else if ((length = DecodeUtf8(body, at, codePoint)) == 0 || ActsOnTheTerminal(codePoint)) {
            at += length == 0 ? 1 : length;
            if (shown.empty() || shown.back() == ' ') continue;
            piece = " ";
        } else {
            piece = body.substr(at, length);
            at += length;
        }
        if (shown.size() + piece.size() > kMaxReplyShown) {
            cut = true;
            break;
        }
        shown += piece;
    }
    if (cut) shown += "...";
    return shown;
}

namespace UI {

LeaderboardApi::LeaderboardApi(const std::string& id, const std::string& host, const std::string& hostOrigin)
    : accessId(id) {
    const ServerAddress address = SplitHostSetting(host);
    if (!address.problem.empty()) {
        unusableHost = ini::WithOrigin(hostOrigin, address.problem);
        return;
    }
    client = NewHttpClient(address.name, address.port);
}

bool LeaderboardApi::FetchScores(int32_t (&scores)[10]) {
    if (!client) {
        PrintNoClient(unusableHost);
        return false;
    }
    const std::string target = std::string(kApiPath) + "?uuid=" + PercentEncoded(accessId);
    const HttpGetResult result = HttpGet(*client, target, RequestLimits(requestDeadline));
    if (!AnsweredOk(result)) return false;
    if (result.body.empty()) return false;
    if (!ParseScores(result.body, scores)) return false;
    for (int i = 0; i < 10; ++i) std::cout << "Score #" << i << " = " << scores[i] << "\n";
    return true;
}

bool LeaderboardApi::ParseScores(const std::string& body, int32_t (&scores)[10]) const {
    const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) return false;
    const auto member = reply.find("scores");
    if (member == reply.end()) return false;
    std::string text;
    if (member->is_string()) {
        text = member->get<std::string>();
    } else if (member->is_array() && !member->empty() && (*member)[0].is_string()) {
        text = (*member)[0].get<std::string>();
    } else {
        return false;
    }

    // strtol skips leading white space and takes a sign; whatever follows the digits up to
    // the next separator is ignored, so "10 points,9" still reads 10 and 9.
    const char* cursor = text.c_str();
    const char* const end = cursor + text.size();
    bool used_up = false;
    for (int i = 0; i < 10; ++i) {
        if (used_up) {
            scores[i] = 0;
            continue;
        }
        char* number_end = nullptr;
        const long value = std::strtol(cursor, &number_end, 10);
        if (number_end == cursor) {
            used_up = true;
            scores[i] = 0;
            continue;
        }
        scores[i] = ClampToInt32(value);
        const char* next = number_end;
        while (next < end && *next != separator) ++next;
        cursor = next < end ? next + 1 : end;
    }
    return true;
}

bool LeaderboardApi::SaveScores(const int32_t (&scores)[10]) {
    if (!client) {
        PrintNoClient(unusableHost);
        return false;
    }
    const std::string target =
        std::string(kApiPath) + "?uuid=" + PercentEncoded(accessId) + "&scores=" + JoinScores(scores);
    const HttpGetResult result = HttpGet(*client, target, RequestLimits(requestDeadline));
    if (!AnsweredOk(result)) return false;
    std::cout << PrintableReply(result.body, accessId) << "\n";
    return true;
}

std::string LeaderboardApi::JoinScores(const int32_t (&scores)[10]) const {
    std::string joined;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) joined += separator;
        joined += std::to_string(scores[i]);
    }
    return joined;
}

}  // namespace UI
