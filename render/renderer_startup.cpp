// Renderer start-up: the surface, the projection, the shaders, the pipeline and buffers, the
// UI library with its fonts and Vulkan back end, and the background texture.
#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "GW/GCore.h"
#include "GW/GWindow.h"
#include "app/game_config.h"
#include "app/stop_program.h"
#include "components/DRAW.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "platform/terminal_text.h"
#include "render/hlsl_compiler.h"
#include "render/menu_fonts.h"
#include "render/renderer_systems.h"
#include "render/shader_interface.h"
#include "render/shader_sources.h"

namespace {

// How a start-up stop names a shader: `pixel shader "../Shaders/PixelShader.hlsl"`.
std::string ShaderName(ShaderStage stage, const std::string& path) {
    return std::string(stage == ShaderStage::Vertex ? "vertex shader" : "pixel shader") + " \"" + path + "\"";
}

// Missing, or a path through something that is not a folder: what the reader's line says.
bool IsMissing(const FileRead& read) { return read.error == ENOENT || read.error == ENOTDIR; }

// The line the shader reader writes for a file that is not there; a file that is there but
// gives no text (a folder, a pipe, too large, a link loop, empty) has a line of its own.
void ReportIfMissing(const ShaderSourceFile& file) {
    if (!IsMissing(file.read)) return;
    std::cout << "ERROR: File \"" << VisiblyEscaped(file.path) << "\" Not Found!" << std::endl;
}

// One stage's SPIR-V from the compilation under way; a missing, unreadable, empty or failed
// compilation is fatal, because a renderer without its shaders would run on and draw nothing.
std::vector<uint32_t> CompileShader(ShaderSources& shaders, ShaderStage stage) {
    const ShaderSourceFile& file = stage == ShaderStage::Vertex ? shaders.vertex : shaders.pixel;
    const char* errorHeader =
        stage == ShaderStage::Vertex ? "Vertex Shader Errors : \n" : "Fragment Shader Errors : \n";
    ReportIfMissing(file);
    if (file.read.error != 0 && !IsMissing(file.read)) {
        StopWithMessage(std::string(errorHeader) + "the shader source cannot be read: " + file.read.reason + "\n",
                        ShaderName(stage, file.path) + " cannot be read: " + file.read.reason);
    }
    if (file.text.empty()) {
        StopWithMessage(std::string(errorHeader) + "the shader source is empty\n",
                        ShaderName(stage, file.path) + " is missing or empty");
    }
    std::optional<CompiledShader> compiled = shaders.compilation->Take(stage, GW::SYSTEM::StopRequested);
    // Asked to stop while it compiled: the compiler has been ended, and the game ends as asked,
    // with nothing of it running yet to save.
    if (!compiled) StopProgramNow(EXIT_SUCCESS);
    if (compiled->words.empty()) {
        // The console keeps the compiler's message as it gave it, its own line end included; the
        // one-line reason goes without it. The message repeats the shader's offending code,
        // whose control bytes would act on the terminal: they are shown escaped.
        const std::string message = VisiblyEscaped(compiled->errors);
        std::string oneLine = message;
        while (!oneLine.empty() && oneLine.back() == '\n') oneLine.pop_back();
        StopWithMessage(std::string(errorHeader) + message + "\n",
                        ShaderName(stage, file.path) + " does not compile: " + oneLine);
    }
    return std::move(compiled->words);
}

VkShaderModule CreateShaderModule(VkDevice device, const std::vector<uint32_t>& words) {
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = words.size() * sizeof(uint32_t);
    info.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    VkResultCheck(vkCreateShaderModule(device, &info, nullptr, &module), "vkCreateShaderModule");
    return module;
}

void CreateUIDescriptorPool(DRAW::VulkanRenderer& renderer) {
    VkDescriptorPoolSize sizes[11];
    for (int type = VK_DESCRIPTOR_TYPE_SAMPLER; type <= VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT; ++type)
        sizes[type] = {static_cast<VkDescriptorType>(type), 1000};
    VkDescriptorPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    info.maxSets = 1000 * 11;
    info.poolSizeCount = 11;
    info.pPoolSizes = sizes;
    if (vkCreateDescriptorPool(renderer.device, &info, nullptr, &renderer.imguiDescriptorPool) != VK_SUCCESS) {
        renderer.imguiDescriptorPool = VK_NULL_HANDLE;
        throw std::runtime_error("Failed to create ImGui descriptor pool!");
    }
}

void InitUIBackend(DRAW::VulkanRenderer& renderer) {
    VkInstance instance = VK_NULL_HANDLE;
    renderer.surface.QueryVkInstance(instance);
    const uint32_t queueFamily = ImGui_ImplVulkanH_SelectQueueFamilyIndex(renderer.physicalDevice);
    VkQueue queue = VK_NULL_HANDLE;
    vkGetDeviceQueue(renderer.device, queueFamily, 0, &queue);
    VkRenderPass renderPass = VK_NULL_HANDLE;
    renderer.surface.QueryVkRenderPass(renderPass);
    unsigned int imageCount = 0;
    renderer.surface.QueryImageCount(imageCount);

    ImGui_ImplVulkan_InitInfo info{};
    info.ApiVersion = 0;
    info.Instance = instance;
    info.PhysicalDevice = renderer.physicalDevice;
    info.Device = renderer.device;
    info.QueueFamily = queueFamily;
    info.Queue = queue;
    info.DescriptorPool = renderer.imguiDescriptorPool;
    info.DescriptorPoolSize = 0;
    info.MinImageCount = imageCount;
    info.ImageCount = imageCount;
    info.PipelineCache = VK_NULL_HANDLE;
#if IMGUI_VERSION_NUM >= 19240
    info.PipelineInfoMain.RenderPass = renderPass;
    info.PipelineInfoMain.Subpass = 0;
    info.PipelineInfoMain.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
#else
    info.RenderPass = renderPass;
    info.Subpass = 0;
    info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
#endif
    info.UseDynamicRendering = false;
    info.Allocator = nullptr;
    // The back end hands over only the result; its own checks name no call.
    info.CheckVkResultFn = [](VkResult result) { VkResultCheck(result, "the UI library's Vulkan back end"); };
    info.MinAllocationSize = 0;
    ImGui_ImplVulkan_Init(&info);
}

}  // namespace

[[noreturn]] void StopWithMessage(const std::string& message, const std::string& reason) {
    std::cout << message << std::flush;
    StopWithFatalError(reason);
}

void VkResultCheck(VkResult result, const char* call) {
    if (result == VK_SUCCESS) return;
    std::fprintf(stderr, "[vulkan] Error: VkResult = %d\n", static_cast<int>(result));
    std::fflush(stderr);
    if (result < 0) StopWithFatalError(std::string(call) + " failed: VkResult = " + std::to_string(result));
}

std::string ReadTextFile(const std::string& path) {
    ShaderSourceFile file = ReadShaderSource(path);
    ReportIfMissing(file);
    if (file.read.error != 0 && !IsMissing(file.read)) {
        std::cout << "ERROR: File \"" << VisiblyEscaped(file.path) << "\" cannot be read: " << file.read.reason
                  << std::endl;
    }
    return std::move(file.text);
}

uint32_t FindMemoryType(entt::registry& registry, entt::entity entity, uint32_t typeMask, uint32_t propertyFlags) {
    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(registry.get<DRAW::VulkanRenderer>(entity).physicalDevice, &memory);
    return FindMemoryTypeIndex(memory, typeMask, propertyFlags);
}

std::array<float, 16> MakeProjectionMatrix(float aspectRatio, float fovDegrees, float nearPlane, float farPlane) {
    std::array<float, 16> m{};
    if (std::fabs(aspectRatio) <= 1.1920929e-6f) return m;
    const float fov = fovDegrees * 0.017453292f;
    const float s = 1.0f / std::tan(fov * 0.5f);
    const float depth = farPlane / (farPlane - nearPlane);
    m[0] = s / aspectRatio;
    m[5] = -s;
    m[10] = depth;
    m[11] = 1.0f;
    m[14] = -nearPlane * depth;
    return m;
}

void InitVulkanRenderer(entt::registry& registry, entt::entity entity) {
    if (!registry.all_of<GW::SYSTEM::GWindow>(entity))
        StopWithMessage("Window not added to the registry yet!\n", "the renderer was started without its window");
    if (!registry.all_of<DRAW::VulkanRendererInitialization>(entity))
        StopWithMessage("Initialization Data not added to the registry yet!\n",
                        "the renderer was started without its settings");

    auto& renderer = registry.get<DRAW::VulkanRenderer>(entity);
    const DRAW::VulkanRendererInitialization settings = registry.get<DRAW::VulkanRendererInitialization>(entity);
    GW::SYSTEM::GWindow window = registry.get<GW::SYSTEM::GWindow>(entity);
    if (static_cast<int>(renderer.surface.Init(window, GW::GRAPHICS::DEPTH_BUFFER_SUPPORT)) < 1)
        StopWithMessage("Failed to create Vulkan Surface!\n",
                        "the Vulkan surface of the game window could not be created");

    renderer.clearValues[0].color = settings.clearColor;
    renderer.clearValues[1].depthStencil = settings.depthStencil;

    float aspectRatio = 0.0f;
    renderer.surface.QueryAspectRatio(aspectRatio);
    if (std::fabs(aspectRatio) > 1.1920929e-6f)
        renderer.projection =
            MakeProjectionMatrix(aspectRatio, settings.fovDegrees, settings.nearPlane, settings.farPlane);

    renderer.surface.QueryVkDevice(renderer.device);
    renderer.surface.QueryVkPhysicalDevice(renderer.physicalDevice);
    renderer.surface.QueryVkRenderPass(renderer.renderPass);

    std::vector<uint32_t> vertexWords, pixelWords;
    {
        ShaderSources shaders = TakeShaderSources(registry, settings.vertexShader, settings.pixelShader);
        vertexWords = CompileShader(shaders, ShaderStage::Vertex);
        pixelWords = CompileShader(shaders, ShaderStage::Pixel);
    }
    // A shader that compiles but declares what the pipeline or the device lacks would crash the
    // driver when the pipeline is made, hold it there, or draw nothing: it stops here like one
    // that does not compile.
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(renderer.physicalDevice, &properties);
    if (const std::optional<ShaderMisfit> misfit = FindShaderMisfit(vertexWords, pixelWords, properties.limits)) {
        const std::string& path = misfit->stage == ShaderStage::Vertex ? settings.vertexShader : settings.pixelShader;
        StopWithFatalError(ShaderName(misfit->stage, path) + " " + misfit->reason);
    }
    DropUnrollRequests(vertexWords);
    DropUnrollRequests(pixelWords);
    ShareConstantTables(vertexWords);
    ShareConstantTables(pixelWords);
    renderer.vertexShader = CreateShaderModule(renderer.device, vertexWords);
    renderer.fragmentShader = CreateShaderModule(renderer.device, pixelWords);

    CreateGraphicsPipeline(registry, entity);
    // The pipeline's emplacements may have moved the record: look it up again.
    auto& started = registry.get<DRAW::VulkanRenderer>(entity);
    CreateUIDescriptorPool(started);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext(nullptr);
    // No layout file, ever: not even when the renderer goes before its first frame (the
    // library would otherwise write "imgui.ini" when the context is destroyed).
    ImGui::GetIO().IniFilename = nullptr;
    auto& config = *registry.ctx().get<UTIL::Config>().gameConfig;
    LoadFonts(config.at("Text").at("fontMainMenu").as<std::string>(), registry.ctx().get<UI::UIManager>());
    const std::string backgroundPath = config.at("Images").at("background").as<std::string>();

    InitUIBackend(started);

    DRAW::TextureData texture{};
    LoadImageTexture(registry, &entity, backgroundPath.c_str(), &texture);
    registry.emplace<DRAW::TextureData>(entity, texture);

    registry.remove<DRAW::VulkanRendererInitialization>(entity);
}
