#pragma once
// The shader files the settings name, read and handed to the compiler before the window and
// the Vulkan device start, so that they compile while the rest of start-up runs. What the
// reading and the compiling found is reported only when the renderer starts, as it would be
// had they been done then.
#include <entt/entt.hpp>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/file_read.h"
#include "render/hlsl_compiler.h"

// A shader source is a few kilobytes; a file far larger is not one, and is not read.
constexpr std::size_t kLargestShaderSource = std::size_t{16} << 20;

struct ShaderSourceFile {
    std::string path;
    std::string text;  // without the byte-order mark some editors write first
    FileRead read;
};

// Reads the file quietly: a missing, unreadable or oversized one has an empty text and its
// reader's reason.
ShaderSourceFile ReadShaderSource(const std::string& path);

// The two shader files and their compilation, under way.
struct ShaderSources {
    ShaderSourceFile vertex;
    ShaderSourceFile pixel;
    // Compiles the sources that could be read; ends the compiler when the last copy goes.
    std::shared_ptr<ShaderCompilation> compilation;
};

ShaderSources StartShaderSources(const std::string& vertexPath, const std::string& pixelPath);

// Starts the compilation of the shaders of the configuration's [Shaders] section, kept as a
// context variable until the renderer starts. Does nothing when the section lacks them: the
// application set-up says so.
void StartShaderCompilation(entt::registry& registry);

// The compilation of these two files: the one started early when it is of these files, else
// one started now.
ShaderSources TakeShaderSources(entt::registry& registry, const std::string& vertexPath, const std::string& pixelPath);
