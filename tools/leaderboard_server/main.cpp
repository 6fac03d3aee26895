// Test leaderboard server.
//
//   lb_test_server --score-file PATH --access-id ID [--scores LIST] [--mode MODE]
//                  [--request-log PATH]
//
// Binds 127.0.0.1 on a free port and prints that port as its first line. Answers
// GET /sb/api.php?uuid=ID with {"scores":"<the ten scores>"} and
// GET /sb/api.php?uuid=ID&scores=a,b,...,j by storing the ten scores in the score file.
// --scores replaces the file's content at start (given as is, so "5,4,3" is served as
// "5,4,3"); without it the file is served, or 1000 down to 100 when there is none.
// --mode picks a misbehaviour (see kModes). --request-log appends each raw request target,
// identifier masked, one per line. SIGTERM or SIGINT stops it cleanly (exit status 0).
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::set<std::string> kModes = {
    "ok",  // well-formed replies
    "array",  // fetch reply {"scores":["<scores>"]}
    "empty",  // fetch: status 200, empty body
    "not-json",  // fetch: status 200, a body that is not JSON
    "no-scores",  // fetch: a JSON object without "scores"
    "scores-number",  // fetch: "scores" is a number
    "empty-array",  // fetch: "scores" is an empty array
    "non-string-first",  // fetch: "scores" is an array whose first element is a number
    "status-404",  // every request: status 404
    "status-500",  // every request: status 500
    "hostile-save",  // save: stores, then replies with terminal escapes and a long text
};

struct Options {
    std::string scoreFile;
    std::string accessId;
    std::string startScores;
    bool haveStartScores = false;
    std::string mode = "ok";
    std::string requestLog;
};

std::mutex fileMutex;

int Usage(const std::string& problem) {
    std::cerr << "lb_test_server: " << problem << "\n"
              << "usage: lb_test_server --score-file PATH --access-id ID [--scores LIST]"
                 " [--mode MODE] [--request-log PATH]\n";
    return 2;
}

bool WriteFileAtomically(const std::string& path, const std::string& content) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << content;
        out.flush();
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::string ReadScoreFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

// Exactly ten decimal integers separated by ",", each fitting 32 bits.
bool ValidTenScores(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ',')) parts.push_back(part);
    if (!text.empty() && text.back() == ',') return false;
    if (parts.size() != 10) return false;
    for (const std::string& value : parts) {
        std::size_t digits_from = (!value.empty() && value[0] == '-') ? 1 : 0;
        if (value.size() == digits_from || value.size() - digits_from > 10) return false;
        for (std::size_t i = digits_from; i < value.size(); ++i) {
            if (value[i] < '0' || value[i] > '9') return false;
        }
        const long long number = std::stoll(value);
        if (number < -2147483648LL || number > 2147483647LL) return false;
    }
    return true;
}

std::string MaskIdentifier(std::string target) {
    const std::size_t key = target.find("uuid=");
    if (key == std::string::npos) return target;
    const std::size_t from = key + 5;
    const std::size_t to = target.find('&', from);
    target.replace(from, (to == std::string::npos ? target.size() : to) - from, "<id>");
    return target;
}

// Terminal escapes (C0, and a C1 one in its UTF-8 form), the identifier echoed back, a
// non-ASCII letter and a long tail of two-byte letters, so a cut at any length splits one.
std::string HostileSaveReply(const std::string& accessId) {
    std::string reply =
        "\x1b[2J\x1b[31mSaved \xC2\x9B"
        "31m for " +
        accessId + " \xC3\xA9\r\n\x07";
    reply += std::string(150, 'X');
    for (int i = 0; i < 2000; ++i) reply += "\xC3\xA9";
    return reply;
}

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) return Usage("missing value after " + flag);
        const std::string value = argv[++i];
        if (flag == "--score-file") {
            options.scoreFile = value;
        } else if (flag == "--access-id") {
            options.accessId = value;
        } else if (flag == "--scores") {
            options.startScores = value;
            options.haveStartScores = true;
        } else if (flag == "--mode") {
            options.mode = value;
        } else if (flag == "--request-log") {
            options.requestLog = value;
        } else {
            return Usage("unknown option " + flag);
        }
    }
    if (options.scoreFile.empty()) return Usage("--score-file is required");
    if (options.accessId.empty()) return Usage("--access-id is required");
    if (!kModes.count(options.mode)) return Usage("unknown mode " + options.mode);

    if (options.haveStartScores) {
        if (!WriteFileAtomically(options.scoreFile, options.startScores + "\n")) {
            return Usage("cannot write " + options.scoreFile);
        }
    } else {
        std::ifstream existing(options.scoreFile);
        if (!existing && !WriteFileAtomically(options.scoreFile, "1000,900,800,700,600,500,400,300,200,100\n")) {
            return Usage("cannot write " + options.scoreFile);
        }
    }

    // The stop signals are taken by one thread with sigwait; every other thread (the
    // server's pool included) inherits the blocked mask, so no handler runs in the middle of
    // the library.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server server;
    server.Get("/sb/api.php", [&options](const httplib::Request& request, httplib::Response& response) {
        if (!options.requestLog.empty()) {
            std::lock_guard<std::mutex> lock(fileMutex);
            std::ofstream log(options.requestLog, std::ios::app);
            log << MaskIdentifier(request.target) << "\n";
        }
        const std::string& mode = options.mode;
        if (mode == "status-404" || mode == "status-500") {
            response.status = mode == "status-404" ? 404 : 500;
            response.set_content("not available", "text/plain");
            return;
        }
        if (!request.has_param("uuid") || request.get_param_value("uuid") != options.accessId) {
            response.status = 403;
            response.set_content("access denied", "text/plain");
            return;
        }
        if (request.has_param("scores")) {
            const std::string scores = request.get_param_value("scores");
            if (!ValidTenScores(scores)) {
                response.status = 400;
                response.set_content("expected ten integers separated by ','", "text/plain");
                return;
            }
            {
                std::lock_guard<std::mutex> lock(fileMutex);
                if (!WriteFileAtomically(options.scoreFile, scores + "\n")) {
                    response.status = 500;
                    response.set_content("could not store the scores", "text/plain");
                    return;
                }
            }
            if (mode == "hostile-save") {
                response.set_content(HostileSaveReply(options.accessId), "text/plain");
            } else {
                response.set_content("Scores saved", "text/plain");
            }
            return;
        }
        std::string scores;
        {
            std::lock_guard<std::mutex> lock(fileMutex);
            scores = ReadScoreFile(options.scoreFile);
        }
        std::string body;
        if (mode == "empty") {
            body = "";
        } else if (mode == "not-json") {
            body = "<html>scores: " + scores + "</html>";
        } else if (mode == "no-scores") {
            body = "{\"points\":" + JsonString(scores) + "}";
        } else if (mode == "scores-number") {
            body = "{\"scores\":1000}";
        } else if (mode == "empty-array") {
            body = "{\"scores\":[]}";
        } else if (mode == "non-string-first") {
            body = "{\"scores\":[1000," + JsonString(scores) + "]}";
        } else if (mode == "array") {
            body = "{\"scores\":[" + JsonString(scores) + "]}";
        } else {
            body = "{\"scores\":" + JsonString(scores) + "}";
        }
        response.set_content(body, "application/json");
    });

    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::cerr << "lb_test_server: cannot bind 127.0.0.1\n";
        return 1;
    }
    std::cout << port << std::endl;

    std::atomic<bool> stopRequested{false};
    std::thread stopper([&server, &stopRequested, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        stopRequested = true;
        // A signal that lands before the accept loop runs would otherwise be lost.
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server.stop();
    });
    stopper.detach();

    const bool listened = server.listen_after_bind();
    return (listened || stopRequested) ? 0 : 1;
}
