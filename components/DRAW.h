#pragma once
// Components and context variables of the DRAW namespace shared by several subsystems.
#include <string>

#include <vulkan/vulkan.h>

#include "GW/GMath.h"

namespace DRAW {

// ---- Application shell ----

// Start-up settings of the renderer, consumed when DRAW::VulkanRenderer is emplaced.
struct VulkanRendererInitialization {
    std::string vertexShader;  // path of the vertex shader source
    std::string pixelShader;   // path of the pixel shader source
    VkClearColorValue clearColor{{0.1f, 0.1f, 0.15f, 1.0f}};
    VkClearDepthStencilValue depthStencil{1.0f, 0u};
    float fovDegrees = 75.0f;
    float nearPlane = 0.1f;
    float farPlane = 100.0f;
};

// The camera; its world matrix's fourth row is the camera's position.
struct Camera {
    GW::MATH::GMATRIXF worldMatrix;
};

}  // namespace DRAW
