/*
 * Reads the two shader files, strips a leading UTF-8 byte-order mark, and hands each stage's text,
 * or nothing, to a shared ShaderCompilation. StartShaderCompilation does this early and parks the
 * result in the registry context. TakeShaderSources later claims that result and reuses it only
 * when both paths still match; otherwise it reads and compiles again.
 */
#include "render/shader_sources.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "app/game_config.h"
#include "components/UTIL.h"

namespace {

constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// A failed read or an empty file gives that stage no source, while its FileRead stays for the
// report.
std::optional<std::string> Compilable(const ShaderSourceFile& file) {
    if (file.read.error != 0 || file.text.empty()) return std::nullopt;
    return file.text;
}

}  // namespace

ShaderSourceFile ReadShaderSource(const std::string& path) {
    ShaderSourceFile file;
    file.path = path;
    file.read = ReadWholeFile(path, file.text, kLargestShaderSource);
    // The compiler takes the mark for a stray token.
    if (file.text.rfind(kUtf8ByteOrderMark, 0) == 0) file.text.erase(0, sizeof kUtf8ByteOrderMark - 1);
    return file;
}

ShaderSources StartShaderSources(const std::string& vertexPath, const std::string& pixelPath) {
    ShaderSources sources;
    sources.vertex = ReadShaderSource(vertexPath);
    sources.pixel = ReadShaderSource(pixelPath);
    sources.compilation = std::make_shared<ShaderCompilation>(Compilable(sources.vertex), Compilable(sources.pixel));
    return sources;
}

void StartShaderCompilation(entt::registry& registry) {
    const UTIL::Config* config = registry.ctx().find<UTIL::Config>();
    if (config == nullptr || !config->gameConfig) return;
    std::string vertexPath, pixelPath;
    // A missing [Shaders] section or key throws out_of_range, and then nothing starts.
    try {
        const auto& shaders = config->gameConfig->at("Shaders");
        vertexPath = shaders.at("vertex").text();
        pixelPath = shaders.at("pixel").text();
    } catch (const std::out_of_range&) { return; }
    registry.ctx().insert_or_assign(StartShaderSources(vertexPath, pixelPath));
}

ShaderSources TakeShaderSources(entt::registry& registry, const std::string& vertexPath, const std::string& pixelPath) {
    if (ShaderSources* started = registry.ctx().find<ShaderSources>()) {
        ShaderSources taken = std::move(*started);
        // The entry is erased even on a mismatch, so a stale early compilation is dropped here and
        // not taken later.
        registry.ctx().erase<ShaderSources>();
        if (taken.vertex.path == vertexPath && taken.pixel.path == pixelPath) return taken;
    }
    return StartShaderSources(vertexPath, pixelPath);
}
