// The HTTP exchange with the online leaderboard server: fetch the ten scores, save them.
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/clamp_to_int32.h"
#include "components/UI.h"
#include "scores/http_client.h"

namespace {

constexpr const char* kApiPath = "/sb/api.php";
// A save reply is the server's free text; a line of it is plenty on a console.
constexpr std::size_t kMaxReplyShown = 200;

void PrintRequestError(const std::string& libraryError) {
    // The library's own text and number, e.g. "Error: Connection (2)". Never the URL: it
    // carries the access identifier.
    std::cout << "Error: " << libraryError << "\n";
}

void PrintNoServer() {
    std::cout << "Error: no leaderboard server set ([OnlineLeaderboard] host and accessId)\n";
}

void PrintStatusError(int status) {
    // The request itself went through, so the library reports no error; what went wrong is
    // the server's answer.
    std::cout << "Error: server answered HTTP status " << status << "\n";
}

// The server's reply text made safe to put on a terminal: no control characters (escape
// sequences could rewrite the console, also the C1 ones in their UTF-8 form) and no access
// identifier, cut to one short line without splitting a UTF-8 character.
std::string PrintableReply(const std::string& body, const std::string& accessId) {
    std::string text = body;
    if (!accessId.empty()) {
        for (std::size_t at = text.find(accessId); at != std::string::npos;
             at = text.find(accessId, at)) {
            text.replace(at, accessId.size(), "***");
        }
    }
    std::string shown;
    bool cut = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool c1Control = c == 0xC2 && i + 1 < text.size() &&
                               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                               static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1Control) {
            if (c1Control) ++i;
            if (!shown.empty() && shown.back() != ' ') shown += ' ';
            continue;
        }
        if (shown.size() >= kMaxReplyShown) {
            cut = true;
            break;
        }
        shown += static_cast<char>(c);
    }
    if (cut) {
        // Drop a character whose bytes the cut split.
        std::size_t lead = shown.size();
        while (lead > 0 && (static_cast<unsigned char>(shown[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            const unsigned char first = static_cast<unsigned char>(shown[lead - 1]);
            const std::size_t length =
                first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (shown.size() - (lead - 1) < length) shown.resize(lead - 1);
        }
        shown += "...";
    }
    return shown;
}

}  // namespace

namespace UI {

LeaderboardApi::LeaderboardApi(const std::string& id, const std::string& host)
    : accessId(id), client(NewHttpClient("http://" + host)) {}

bool LeaderboardApi::FetchScores(int32_t (&scores)[10]) {
    if (!client) {
        PrintNoServer();
        return false;
    }
    const std::string target = std::string(kApiPath) + "?uuid=" + accessId;
    const HttpGetResult result = HttpGet(*client, target);
    if (!result.responded) {
        PrintRequestError(result.error);
        return false;
    }
    if (result.status != 200) {
        PrintStatusError(result.status);
        return false;
    }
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
        PrintNoServer();
        return false;
    }
    const std::string target =
        std::string(kApiPath) + "?uuid=" + accessId + "&scores=" + JoinScores(scores);
    const HttpGetResult result = HttpGet(*client, target);
    if (!result.responded) {
        PrintRequestError(result.error);
        return false;
    }
    if (result.status != 200) {
        PrintStatusError(result.status);
        return false;
    }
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
