#include "render/hlsl_compiler.h"

#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

// What a compilation hands back across the pipe: one byte saying which, then the module's
// bytes or the compiler's message.
constexpr char kWords = 'W';
constexpr char kErrors = 'E';

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string ReadAll(int fd) {
    std::string data;
    char buffer[16384];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return data;
        data.append(buffer, static_cast<std::size_t>(count));
    }
}

// Why the compiling process ended without handing a result back.
std::string CompilerStopped(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return "the shader compiler crashed on this source (signal " + std::to_string(signal) + ", " +
               ::strsignal(signal) + ")\n";
    }
    return "the shader compiler ended without a result (status " + std::to_string(WEXITSTATUS(status)) + ")\n";
}

}  // namespace

HlslCompiler::HlslCompiler()
    : compiler_(shaderc_compiler_initialize()), options_(shaderc_compile_options_initialize()) {
    shaderc_compile_options_set_source_language(options_, shaderc_source_language_hlsl);
    shaderc_compile_options_set_invert_y(options_, false);
}

HlslCompiler::~HlslCompiler() {
    shaderc_compile_options_release(options_);
    shaderc_compiler_release(compiler_);
}

HlslCompiler::Result HlslCompiler::CompileHere(const std::string& source, ShaderStage stage) const {
    const bool vertex = stage == ShaderStage::Vertex;
    // The input name starts every line of the compiler's messages.
    shaderc_compilation_result_t compiled = shaderc_compile_into_spv(
        compiler_, source.c_str(), source.size(), vertex ? shaderc_vertex_shader : shaderc_fragment_shader,
        vertex ? "main.vert" : "main.frag", kShaderEntryPoint, options_);
    Result result;
    const size_t bytes = shaderc_result_get_length(compiled);
    if (shaderc_result_get_compilation_status(compiled) != shaderc_compilation_status_success || bytes == 0) {
        result.errors = shaderc_result_get_error_message(compiled);
    } else {
        result.words.resize(bytes / sizeof(uint32_t));
        std::memcpy(result.words.data(), shaderc_result_get_bytes(compiled), result.words.size() * sizeof(uint32_t));
    }
    shaderc_result_release(compiled);
    return result;
}

HlslCompiler::Result HlslCompiler::Compile(const std::string& source, ShaderStage stage) const {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return {{}, std::string("the shader compiler could not be started: ") + std::strerror(errno) + "\n"};
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(channel[0]);
        ::close(channel[1]);
        return {{}, std::string("the shader compiler could not be started: ") + std::strerror(error) + "\n"};
    }
    if (child == 0) {
        // Only the compilation happens here; _exit leaves everything the game holds (its
        // window, its console buffers, its saves) to the game.
        ::close(channel[0]);
        // A crash ends this process by its signal, whatever handlers the game's process has
        // (a sanitizer's or a fuzzer's would report it as the game's own).
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(fault, SIG_DFL);
        const Result result = CompileHere(source, stage);
        const char kind = result.words.empty() ? kErrors : kWords;
        const bool sent = WriteAll(channel[1], &kind, 1) &&
                          (kind == kWords ? WriteAll(channel[1], reinterpret_cast<const char*>(result.words.data()),
                                                     result.words.size() * sizeof(uint32_t))
                                          : WriteAll(channel[1], result.errors.data(), result.errors.size()));
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    const std::string reply = ReadAll(channel[0]);
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.empty()) return {{}, CompilerStopped(status)};

    Result result;
    const std::string payload = reply.substr(1);
    if (reply[0] == kWords && !payload.empty() && payload.size() % sizeof(uint32_t) == 0) {
        result.words.resize(payload.size() / sizeof(uint32_t));
        std::memcpy(result.words.data(), payload.data(), payload.size());
    } else {
        result.errors = reply[0] == kErrors ? payload : CompilerStopped(status);
    }
    return result;
}
