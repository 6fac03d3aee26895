// The online leaderboard client against the test server running as its own process, and
// against hostile peers of the test's own.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "components/UI.h"
#include "hostile_http_peer.h"
#include "leaderboard_server_process.h"
#include "scores/http_client.h"
#include "scores/leaderboard_load.h"
#include "scores/leaderboard_reply.h"

namespace {

// Recognisable, so any leak into the console shows up in a plain search.
const std::string kAccessId = "c0ffee00-1234-4abc-9def-0123456789ab";

// Splits on '\n' only, so a line from an HTTP head keeps its trailing '\r', and a final newline
// adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Matches whole lines exactly, so "Score #1 = 4" does not match inside "Score #1 = 40".
bool HasLine(const std::string& output, const std::string& line) {
    const std::vector<std::string> lines = Lines(output);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Every server started this way knows kAccessId and begins with the given comma-separated scores;
// mode "ok" is the plain, well-behaved reply.
LeaderboardServerProcess::Settings ServerWith(const std::string& scores, const std::string& mode = "ok") {
    LeaderboardServerProcess::Settings settings;
    settings.accessId = kAccessId;
    settings.haveStartScores = true;
    settings.startScores = scores;
    settings.mode = mode;
    return settings;
}

// Copies the board's fixed scores array into a vector so gtest can compare and print it whole.
std::vector<int32_t> ScoresOf(const UI::Leaderboard& board) {
    return std::vector<int32_t>(std::begin(board.scores), std::end(board.scores));
}

// The board's fallback scores, expected whenever a fetch fails.
const std::vector<int32_t> kDefaultScores = {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};

// Loads the board from host and returns what it printed.
std::string LoadBoard(UI::Leaderboard& board) {
    // Captures stdout through gtest's internal API, so everything LoadOnlineScores prints is
    // returned rather than shown.
    testing::internal::CaptureStdout();
    LoadOnlineScores(board);
    return testing::internal::GetCapturedStdout();
}

// Checks the full fallback state: default scores, rows named from "Score 1", the failure and
// initialisation messages, no "Score #" lines (those appear only after a successful fetch), and no
// trace of the identifier.
void ExpectDefaultBoard(const UI::Leaderboard& board, const std::string& output) {
    EXPECT_EQ(ScoresOf(board), kDefaultScores);
    ASSERT_EQ(board.entries.size(), 10u);
    EXPECT_EQ(board.entries[0].name, "Score 1");
    EXPECT_EQ(board.entries[9].score, 100);
    EXPECT_TRUE(HasLine(output, "Error getting scores from API")) << output;
    EXPECT_TRUE(HasLine(output, "Failed to load from API, initializing with default scores")) << output;
    EXPECT_TRUE(HasLine(output, "Leaderboard initialized with 10 entries")) << output;
    EXPECT_TRUE(HasLine(output, "=== Leaderboard Initialization Complete ===")) << output;
    EXPECT_EQ(output.find("Score #"), std::string::npos) << output;
    EXPECT_EQ(output.find(kAccessId), std::string::npos) << output;
}

}  // namespace

TEST(LeaderboardApiTest, FetchOfAShortListFillsTenScoresAndRows) {
    // The server holds only three scores, so the client must fill the other seven slots.
    LeaderboardServerProcess server(ServerWith("5,4,3"));
    ASSERT_TRUE(server.started());
    UI::Leaderboard board(kAccessId, server.host());

    const std::string output = LoadBoard(board);

    // The three sent scores, then zeros up to ten.
    EXPECT_EQ(ScoresOf(board), (std::vector<int32_t>{5, 4, 3, 0, 0, 0, 0, 0, 0, 0}));
    // Once the scores have been checked, the printed lines and rows are compared against them.
    const std::vector<int32_t> expected = ScoresOf(board);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(HasLine(output, "Score #" + std::to_string(i) + " = " + std::to_string(expected[i]))) << output;
    }
    ASSERT_EQ(board.entries.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // Row names count from 1 while the printed "Score #" index counts from 0.
        EXPECT_EQ(board.entries[i].name, "Score " + std::to_string(i + 1));
        EXPECT_EQ(board.entries[i].score, expected[i]);
        EXPECT_EQ(board.entries[i].virusesCleared, 0);
    }
    // The exact, ordered output: one line per slot, then the three summary lines and nothing else.
    EXPECT_EQ(Lines(output), (std::vector<std::string>{
                                 "Score #0 = 5", "Score #1 = 4", "Score #2 = 3", "Score #3 = 0", "Score #4 = 0",
                                 "Score #5 = 0", "Score #6 = 0", "Score #7 = 0", "Score #8 = 0", "Score #9 = 0",
                                 "Successfully loaded 10 scores from API", "Leaderboard initialized with 10 entries",
                                 "=== Leaderboard Initialization Complete ==="}));
    EXPECT_EQ(output.find(kAccessId), std::string::npos);
    // The identifier travels only as the query value, and the request path is the fixed one.
    EXPECT_EQ(server.RequestTargets(), (std::vector<std::string>{"/sb/api.php?uuid=<id>"}));
    // A zero from Stop is expected once the server shuts down.
    EXPECT_EQ(server.Stop(), 0);
}

TEST(LeaderboardApiTest, FetchTakesTheFirstStringOfAnArray) {
    // In "array" mode the server sends the scores as an array; the first string in it is the list
    // used.
    LeaderboardServerProcess server(ServerWith("50,40", "array"));
    ASSERT_TRUE(server.started());
    UI::Leaderboard board(kAccessId, server.host());
    const std::string output = LoadBoard(board);
    EXPECT_EQ(ScoresOf(board), (std::vector<int32_t>{50, 40, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(HasLine(output, "Successfully loaded 10 scores from API")) << output;
}

TEST(LeaderboardApiTest, SaveSendsTheTenScoresAndTheServerStoresThem) {
    // Ten ones are stored first, so any other stored value proves the save reached the server.
    LeaderboardServerProcess server(ServerWith("1,1,1,1,1,1,1,1,1,1"));
    ASSERT_TRUE(server.started());
    UI::LeaderboardApi api(kAccessId, server.host());
    // The last score is negative, to show a minus sign survives both the query and storage.
    const int32_t scores[10] = {1000, 900, 800, 700, 600, 500, 400, 300, 200, -5};

    testing::internal::CaptureStdout();
    const bool saved = api.SaveScores(scores);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(saved) << output;
    EXPECT_EQ(output, "Scores saved\n");
    EXPECT_EQ(server.StoredScores(), "1000,900,800,700,600,500,400,300,200,-5");
    // cpp-httplib's path encoding sends the separators as %2C; "-" travels unchanged.
    EXPECT_EQ(server.RequestTargets(),
              (std::vector<std::string>{"/sb/api.php?uuid=<id>&scores=1000%2C900%2C800%2C700%2C"
                                        "600%2C500%2C400%2C300%2C200%2C-5"}));

    // What was saved is what the next fetch returns.
    int32_t fetched[10] = {};
    testing::internal::CaptureStdout();
    // Round trip: the same client reads back the ten values it saved.
    EXPECT_TRUE(api.FetchScores(fetched));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::vector<int32_t>(fetched, fetched + 10), std::vector<int32_t>(scores, scores + 10));
}

TEST(LeaderboardApiTest, FailedSaveReportsTheStatusAndReturnsFalse) {
    // Mode "status-500" answers every request with 500, so the store must keep its starting ones.
    LeaderboardServerProcess server(ServerWith("1,1,1,1,1,1,1,1,1,1", "status-500"));
    ASSERT_TRUE(server.started());
    UI::LeaderboardApi api(kAccessId, server.host());
    const int32_t scores[10] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(api.SaveScores(scores));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "Error: server answered HTTP status 500\n");
    EXPECT_EQ(server.StoredScores(), "1,1,1,1,1,1,1,1,1,1");

    // A second client points at a closed loopback port, so the save fails at connection time
    // rather than on a status.
    UI::LeaderboardApi down(kAccessId, "127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(down.SaveScores(scores));
    const std::string downOutput = testing::internal::GetCapturedStdout();
    EXPECT_EQ(downOutput, "Error: Connection (2)\n");
}

TEST(LeaderboardApiTest, SaveReplyIsPrintedWithoutControlCharactersAndCut) {
    // In "hostile-save" mode the save reply is crafted to contain terminal controls, the
    // identifier and an over-long body.
    LeaderboardServerProcess server(ServerWith("1,1,1,1,1,1,1,1,1,1", "hostile-save"));
    ASSERT_TRUE(server.started());
    UI::LeaderboardApi api(kAccessId, server.host());
    const int32_t scores[10] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(api.SaveScores(scores));
    const std::string output = testing::internal::GetCapturedStdout();

    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.back(), '\n');
    // The client adds exactly one trailing newline, so the rest of the text must contain no line
    // break of its own.
    const std::string line = output.substr(0, output.size() - 1);
    EXPECT_EQ(line.find_first_of("\x1b\r\n\x07"), std::string::npos) << line;
    // This two-byte sequence is a C1 control written in UTF-8, which must be removed as well as
    // the raw single bytes.
    EXPECT_EQ(line.find("\xC2\x9B"), std::string::npos) << line;
    EXPECT_EQ(line.find(kAccessId), std::string::npos) << line;
    EXPECT_NE(line.find("Saved"), std::string::npos) << line;
    // The identifier appears masked as "***", followed by text that must survive intact.
    EXPECT_NE(line.find("for *** \xC3\xA9 "), std::string::npos) << line;
    // The bound of 203 leaves room for the three-dot marker after the kept text.
    EXPECT_LE(line.size(), 203u);
    // Cut whole: it ends in "..." right after a complete two-byte letter.
    ASSERT_GE(line.size(), 5u);
    // The cut never splits a multibyte character: the last five bytes are a complete two-byte
    // character and then "...".
    EXPECT_EQ(line.substr(line.size() - 5), "\xC3\xA9...");
}

TEST(LeaderboardApiTest, ServerDownGivesTheErrorLineAndTheDefaultScores) {
    // Nothing listens on this port, so the load must fall back without waiting on a server.
    UI::Leaderboard board(kAccessId, "127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
    const std::string output = LoadBoard(board);
    EXPECT_EQ(Lines(output).front(), "Error: Connection (2)");
    ExpectDefaultBoard(board, output);
}

// Every reply that is not a 200 carrying the expected JSON is a failed fetch.
TEST(LeaderboardApiTest, BadRepliesFailTheFetchAndLeaveTheDefaultScores) {
    // Each mode makes the test server send one kind of bad reply.
    struct Case {
        std::string mode;
        std::string errorLine;  // empty: no "Error: " line at all
    };
    // Modes with an empty errorLine reach the client as a 200 whose body is rejected without
    // printing; only status failures print an "Error: " line.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not-json", ""},
        {"no-scores", ""},
        {"scores-number", ""},
        {"empty-array", ""},
        {"non-string-first", ""},
        {"status-404", "Error: server answered HTTP status 404"},
        {"status-500", "Error: server answered HTTP status 500"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the mode, since all cases run in one test.
        SCOPED_TRACE(c.mode);
        // A fresh server process per case, so no mode carries over to the next.
        LeaderboardServerProcess server(ServerWith("9,8,7,6,5,4,3,2,1,0", c.mode));
        ASSERT_TRUE(server.started());
        UI::Leaderboard board(kAccessId, server.host());
        const std::string output = LoadBoard(board);
        if (c.errorLine.empty()) {
            EXPECT_EQ(output.find("Error: "), std::string::npos) << output;
        } else {
            EXPECT_EQ(Lines(output).front(), c.errorLine);
        }
        ExpectDefaultBoard(board, output);
        EXPECT_EQ(server.Stop(), 0);
    }
}

TEST(LeaderboardApiTest, WrongIdentifierIsRefusedWithoutShowingEither) {
    LeaderboardServerProcess server(ServerWith("9,8,7,6,5,4,3,2,1,0"));
    ASSERT_TRUE(server.started());
    // The server knows only kAccessId, so this identifier must be refused with 403.
    const std::string otherId = "deadbeef-0000-4000-8000-000000000000";
    UI::Leaderboard board(otherId, server.host());
    const std::string output = LoadBoard(board);
    EXPECT_EQ(Lines(output).front(), "Error: server answered HTTP status 403");
    ExpectDefaultBoard(board, output);
    // ExpectDefaultBoard already checks kAccessId, and this line adds the identifier that was
    // sent.
    EXPECT_EQ(output.find(otherId), std::string::npos);
}

TEST(LeaderboardApiTest, TheIdentifierIsPercentEncodedButForTheUnreservedCharacters) {
    struct Case {
        std::string id, sent;
    };
    // Letters, digits and "-._~" pass unchanged; every other byte, including NUL and each byte of
    // a multibyte or invalid sequence, becomes "%" plus two uppercase hex digits, e.g. '&' becomes
    // %26 and ',' becomes %2C. The NUL case is built with an explicit length of 6 so the NUL stays
    // in the string.
    const std::vector<Case> cases = {
        {kAccessId, kAccessId},
        {"AZaz09-._~", "AZaz09-._~"},
        {"abc&scores=1,2", "abc%26scores%3D1%2C2"},
        {"a?b#c d%e+f/g", "a%3Fb%23c%20d%25e%2Bf%2Fg"},
        {"caf\xC3\xA9\xFF", "caf%C3%A9%FF"},
        {std::string("nul\0\r\n", 6), "nul%00%0D%0A"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PercentEncoded(c.id), c.sent) << c.id;
}

// An identifier that would end its query value and start a scores parameter turns the fetch
// at start-up into a save over the server's board. Sent encoded, it is one identifier, which
// this server does not know; a server whose identifier has such characters still knows it.
TEST(LeaderboardApiTest, AnIdentifierWithQueryCharactersStaysOneValueInBothRequests) {
    // The stored list differs from the injected one, so any write reaching the store would show.
    const std::string stored = "9,8,7,6,5,4,3,2,1,0";
    LeaderboardServerProcess::Settings settings = ServerWith(stored);
    // The server's identifier is "abc", the part before "&" in the injected value; sent raw, the
    // injected value would match it and carry its own scores.
    settings.accessId = "abc";
    LeaderboardServerProcess server(settings);
    ASSERT_TRUE(server.started());
    const std::string injected = "abc&scores=1,2,3,4,5,6,7,8,9,10";
    UI::Leaderboard board(injected, server.host());
    const std::string output = LoadBoard(board);
    // Sent encoded, the whole value is one unknown identifier, so the fetch is refused.
    EXPECT_EQ(Lines(output).front(), "Error: server answered HTTP status 403");
    ExpectDefaultBoard(board, output);
    const int32_t scores[10] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    testing::internal::CaptureStdout();
    // A real save with the same identifier is refused too, and the store is unchanged.
    EXPECT_FALSE(board.api.SaveScores(scores));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: server answered HTTP status 403\n");
    EXPECT_EQ(server.StoredScores(), stored);
    // The whole identifier is the one value: nothing of it is left after the masked "uuid".
    EXPECT_EQ(server.RequestTargets(), (std::vector<std::string>{"/sb/api.php?uuid=<id>",
                                                                 "/sb/api.php?uuid=<id>&scores=10%2C9%2C8%2C7%2C6%2C5%"
                                                                 "2C4%2C3%2C2%2C1"}));

    // Reserved query characters, a space, a percent sign and a non-ASCII character in one
    // identifier the server does know.
    const std::string reserved = "a&b=c d+e%f#g?h/caf\xC3\xA9";
    settings.accessId = reserved;
    LeaderboardServerProcess knowing(settings);
    ASSERT_TRUE(knowing.started());
    // Save and fetch both succeed only if the server decodes each request to exactly this
    // identifier.
    UI::LeaderboardApi api(reserved, knowing.host());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(api.SaveScores(scores));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Scores saved\n");
    EXPECT_EQ(knowing.StoredScores(), "10,9,8,7,6,5,4,3,2,1");
    int32_t fetched[10] = {};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(api.FetchScores(fetched));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::vector<int32_t>(fetched, fetched + 10), std::vector<int32_t>(scores, scores + 10));
}

// Hostile peers: whatever a server sends, or fails to send, the client neither grows without
// bound nor waits past its deadline, the board keeps the default scores, and nothing unsafe
// reaches the console.
namespace {

// A well-formed fetch body with ten scores, used by the hostile peers that need a valid reply.
const std::string kTenScores = "{\"scores\":\"9,8,7,6,5,4,3,2,1,0\"}";

// Reads one field of /proc/self/status, e.g. "VmRSS:  1234 kB"; atol skips the spaces after the
// colon and stops at " kB". A missing key gives -1.
long StatusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    }
    return -1;
}

// How far the process's peak memory rises over a stretch of the test.
class PeakMemoryGrowth {
public:
    PeakMemoryGrowth() {
        // start_ is read after the peak has been reset, so Kilobytes measures growth over the
        // resident size at construction.
        std::ofstream("/proc/self/clear_refs") << "5";  // peak := current
        start_ = StatusKilobytes("VmRSS");
    }
    // VmHWM is the peak resident size since the reset, so the difference includes memory used and
    // released again within the stretch.
    long Kilobytes() const { return StatusKilobytes("VmHWM") - start_; }

private:
    long start_ = 0;
};

// Valid UTF-8 (checked by the C library's converter), and no control character but the line
// breaks, and no bidirectional formatting character.
bool SafeOnATerminal(const std::string& text) {
    // Converting to UTF-32 fails on overlong forms, surrogates, code points past U+10FFFF and
    // cut-off sequences, so any of these makes the text unsafe.
    iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
    std::string input = text;
    // Each UTF-8 byte yields at most one code point, so one slot per input byte plus one is always
    // enough room.
    std::vector<char32_t> output(text.size() + 1);
    char* in = input.data();
    char* out = reinterpret_cast<char*>(output.data());
    std::size_t inLeft = input.size(), outLeft = output.size() * sizeof(char32_t);
    const bool converted = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    if (!converted) return false;
    // Keeps only the code points actually written, based on the output space iconv left unused.
    output.resize(output.size() - outLeft / sizeof(char32_t));
    for (const char32_t c : output) {
        // Among C0 characters only '\n' passes, so a carriage return fails; DEL and the whole C1
        // range fail too.
        if ((c < 0x20 && c != '\n') || (c >= 0x7F && c <= 0x9F)) return false;
        // The Arabic letter mark, left-to-right and right-to-left marks, embeddings, overrides and
        // isolates can reorder how the console shows text.
        if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
            return false;
        }
    }
    return true;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(LeaderboardHostileTest, OversizedCompressedAndEndlessRepliesFailTheFetchAndStaySmall) {
    using Behaviour = HostileHttpPeer::Behaviour;
    struct Case {
        std::string name;
        HostileHttpPeer::Script script;
        std::string errorLine;  // empty: the fetch fails on the body, without an "Error: " line
    };
    // The expected first line when a body or head grows past the client's limit.
    const std::string tooLong = "Error: reply longer than 65536 bytes";
    // An 8 MiB (8 << 20 bytes) pad inside otherwise valid JSON, well past the 65536-byte limit.
    const std::string padded = "{\"scores\":\"9,8,7,6,5,4,3,2,1,0\",\"pad\":\"" + std::string(8 << 20, 'x') + "\"}";
    // Unpacked, this is a valid reply of 32 MiB; packed it is a few kilobytes.
    const std::string bomb = Gzip(kTenScores + std::string(32 << 20, ' '));
    // A status line and one header with no ending blank line; the endless cases extend it with
    // more body or more headers.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    // The compressed case expects no "Error: " line: the packed bytes are small and reach the
    // client undecoded, so they fail as a body that is not the expected JSON.
    const std::vector<Case> cases = {
        {"several megabytes", {Behaviour::Reply, HttpReply(padded)}, tooLong},
        {"compressed", {Behaviour::Reply, HttpReply(bomb, "Content-Encoding: gzip\r\n")}, ""},
        {"endless body", {Behaviour::EndlessBody, head + "\r\n"}, tooLong},
        {"endless headers", {Behaviour::EndlessHeaders, head}, tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpPeer peer(c.script);
        UI::Leaderboard board(kAccessId, peer.host());
        // Started after the board is built, so only the load itself is measured.
        const PeakMemoryGrowth memory;
        const auto start = std::chrono::steady_clock::now();
        const std::string output = LoadBoard(board);
        EXPECT_LT(SecondsSince(start), 5.0) << "the limits, not the deadline, end these";
        // 16 * 1024 kB is 16 MiB, half the 32 MiB the bomb would unpack to and twice the padded
        // reply.
        EXPECT_LT(memory.Kilobytes(), 16 * 1024);
        if (c.errorLine.empty()) {
            EXPECT_EQ(output.find("Error: "), std::string::npos) << output;
        } else {
            EXPECT_EQ(Lines(output).front(), c.errorLine);
        }
        ExpectDefaultBoard(board, output);
        ASSERT_EQ(peer.Requests().size(), 1u);
        // The client must not invite a compressed reply, so a gzip body stays packed.
        EXPECT_EQ(peer.Requests()[0].find("Accept-Encoding"), std::string::npos)
            << "no compressed reply is asked for:\n"
            << peer.Requests()[0];
    }
}

TEST(LeaderboardHostileTest, SlowSilentAndUnreachablePeersEndAtTheDeadline) {
    // A 500 ms deadline; late is its expected message.
    const std::chrono::milliseconds deadline{500};
    const std::string late = "Error: no complete reply within 0.5 s";
    // The drip peer sends a complete, valid reply, spread out at a 50 ms step; the test expects it
    // still unfinished at 0.5 s.
    const HostileHttpPeer::Script drip{HostileHttpPeer::Behaviour::Drip, HttpReply(kTenScores),
                                       std::chrono::milliseconds(50)};
    // At least 0.5 s shows the deadline ended the request, not an early error; under 2 s shows it
    // was enforced.
    const auto expectOnTime = [&](std::chrono::steady_clock::time_point start) {
        const double seconds = SecondsSince(start);
        EXPECT_GE(seconds, 0.5);
        EXPECT_LT(seconds, 2.0);
    };
    // Only one of peer and deadHost is set per kind, and it stays alive until the load has
    // finished.
    for (const std::string peerKind : {"drip", "silent", "unanswering host"}) {
        SCOPED_TRACE(peerKind);
        std::unique_ptr<HostileHttpPeer> peer;
        std::unique_ptr<UnansweringHost> deadHost;
        std::string host;
        if (peerKind == "unanswering host") {
            deadHost = std::make_unique<UnansweringHost>();
            host = deadHost->host();
        } else {
            peer = std::make_unique<HostileHttpPeer>(
                peerKind == "drip" ? drip : HostileHttpPeer::Script{HostileHttpPeer::Behaviour::Silent, ""});
            host = peer->host();
        }
        UI::Leaderboard board(kAccessId, host);
        // The deadline must be set before LoadBoard, which performs the fetch.
        board.api.requestDeadline = deadline;
        const auto start = std::chrono::steady_clock::now();
        const std::string output = LoadBoard(board);
        expectOnTime(start);
        EXPECT_EQ(Lines(output).front(), late);
        ExpectDefaultBoard(board, output);
    }

    // A save, which blocks a frame, is held to the deadline as well.
    HostileHttpPeer peer(drip);
    // The save uses the same drip peer and deadline, and must fail with the same message.
    UI::LeaderboardApi api(kAccessId, peer.host());
    api.requestDeadline = deadline;
    const int32_t scores[10] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(api.SaveScores(scores));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), late + "\n");
    expectOnTime(start);
}

TEST(LeaderboardHostileTest, ServerTextReachesTheConsoleOnlyInSafeForm) {
    // A save reply full of what a terminal acts on, with the identifier in capitals.
    std::string upperId = kAccessId;
    // The identifier in capitals, so that masking must ignore case to catch it.
    for (char& c : upperId) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Escape sequences (C0, raw C1, C1 in UTF-8), a right-to-left override and an isolate,
    // an overlong form, a surrogate, a code point past U+10FFFF, a cut-off character, a NUL.
    const std::string hostile =
        "ok\x1b]0;title\x07\x9b"
        "2J\xC2\x9B"
        "31m\xE2\x80\xAE"
        "evil\xE2\x81\xA6"
        "x"
        "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82" +
        upperId + std::string("\r\n\0caf\xC3\xA9 \xE2\x9C\x93", 12);
    // Content-Length counts every byte, the NUL included, so the client receives the whole hostile
    // body.
    HostileHttpPeer peer(
        {HostileHttpPeer::Behaviour::Reply,
         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(hostile.size()) + "\r\n\r\n" + hostile});
    UI::LeaderboardApi api(kAccessId, peer.host());
    const int32_t scores[10] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(api.SaveScores(scores));
    const std::string output = testing::internal::GetCapturedStdout();
    // Checks the output as a whole: valid UTF-8 and free of controls and bidirectional characters.
    EXPECT_TRUE(SafeOnATerminal(output)) << output;
    // Each run of removed bytes becomes one space, the capitalised identifier becomes "***", valid
    // multibyte characters pass, and one newline ends the line.
    EXPECT_EQ(output, "ok ]0;title 2J 31m evil x *** caf\xC3\xA9 \xE2\x9C\x93\n");
    EXPECT_EQ(output.find(kAccessId), std::string::npos);

    // A fetch reply never reaches the console but as numbers.
    HostileHttpPeer fetchPeer({HostileHttpPeer::Behaviour::Reply, HttpReply("{\"scores\":\"7\\u001b[2J\\u202e,\xff\xfe"
                                                                            "6\"}")});
    // The scores string mixes an escape sequence, a bidirectional override and invalid bytes with
    // digits; whatever the client makes of it, only safe text may be printed.
    UI::Leaderboard board(kAccessId, fetchPeer.host());
    const std::string fetchOutput = LoadBoard(board);
    EXPECT_TRUE(SafeOnATerminal(fetchOutput)) << fetchOutput;
}

TEST(LeaderboardHostileTest, TheIdentifierIsMaskedInOnePassInAnyCase) {
    struct Case {
        std::string body, accessId, shown;
    };
    // Masking scans once and never rescans what it inserted: "a*b**c" with "*" gives
    // "a***b******c"; "***" with "**" masks the first two stars and keeps the third, giving
    // "****"; a body equal to the mask stays the same; matches ignore case; an empty identifier
    // leaves the body unchanged.
    const std::vector<Case> cases = {
        {"a*b**c", "*", "a***b******c"},
        {"***", "**", "****"},
        {"x***y", "***", "x***y"},
        {"id AbC-def and abc-DEF", "abc-def", "id *** and ***"},
        {"no identifier", "", "no identifier"},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintableReply(c.body, c.accessId), c.shown) << c.body;
}

// HTTP/1.1 writes an IP literal in the Host header in brackets, and a strict server refuses
// a bare "Host: ::1". On the default port the header carries no port, and the library once
// wrote the address bare there.
TEST(LeaderboardHostileTest, AnIpv6AddressIsBracketedInTheHostHeaderOnAnyPort) {
    using Loopback = HostileHttpPeer::Loopback;
    struct Case {
        std::string name;
        Loopback loopback;
        // Port 0 asks for a free port, which is then appended to the host the client is given;
        // port 80 is the default, so the host carries no port.
        int port;  // 0: a free one, added to the host
        std::string host;
        std::string hostHeader;  // "{port}" stands for the peer's port
    };
    const std::vector<Case> cases = {
        {"bracketed, with a port", Loopback::Ipv6, 0, "[::1]", "Host: [::1]:{port}"},
        {"bracketed, on the default port", Loopback::Ipv6, 80, "[::1]", "Host: [::1]"},
        {"bare, on the default port", Loopback::Ipv6, 80, "::1", "Host: [::1]"},
        {"IPv4, with a port", Loopback::Ipv4, 0, "127.0.0.1", "Host: 127.0.0.1:{port}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<HostileHttpPeer> peer;
        // The peer throws system_error when it cannot bind, and that case is reported and skipped
        // rather than failed.
        try {
            peer = std::make_unique<HostileHttpPeer>(
                HostileHttpPeer::Script{HostileHttpPeer::Behaviour::Reply, HttpReply(kTenScores)}, c.loopback, c.port);
        } catch (const std::system_error& error) {
            // Port 80 needs root (or a lowered ip_unprivileged_port_start), and must be free.
            std::cout << "skipped (" << error.what() << "): " << c.name << std::endl;
            continue;
        }
        const std::string port = std::to_string(peer->port());
        // Only the free-port cases append the port to the host string.
        UI::Leaderboard board(kAccessId, c.port == 0 ? c.host + ":" + port : c.host);
        const std::string output = LoadBoard(board);
        // The first fetched score of 9 shows the reply was accepted and the request reached this
        // peer.
        EXPECT_EQ(board.scores[0], 9) << output;
        ASSERT_EQ(peer->Requests().size(), 1u);
        std::string expected = c.hostHeader;
        // Replaces the six characters of "{port}" with the peer's actual port.
        if (const std::size_t at = expected.find("{port}"); at != std::string::npos) expected.replace(at, 6, port);
        const std::vector<std::string> head = Lines(peer->Requests()[0]);
        std::vector<std::string> hostLines;
        // Collects every line of the request head that starts with "Host:", so a duplicate header
        // would also fail.
        std::copy_if(head.begin(), head.end(), std::back_inserter(hostLines),
                     [](const std::string& line) { return line.rfind("Host:", 0) == 0; });
        // Exactly one Host line, ending in '\r' because Lines splits only on '\n'.
        EXPECT_EQ(hostLines, std::vector<std::string>{expected + "\r"}) << peer->Requests()[0];
    }
}
