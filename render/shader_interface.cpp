// Reads what each module declares through SPIRV-Cross's reflection (no code is generated) and
// compares it with the pipeline's layout.
#include "render/shader_interface.h"

#include <spirv-tools/libspirv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "platform/vulkan_api_version.h"

namespace {

// What does not fit; empty when everything does.
using Reason = std::string;

struct ContextDeleter {
    void operator()(spvc_context context) const { spvc_context_destroy(context); }
};
using Context = std::unique_ptr<spvc_context_s, ContextDeleter>;

// One parsed module; its reflection lives in the context.
struct Module {
    spvc_compiler compiler = nullptr;
    spvc_resources resources = nullptr;
};

// The vertex-input check compares a shader's inputs with 32-bit float attributes only.
constexpr bool EveryAttributeIsFloat32() {
    for (const VkVertexInputAttributeDescription& attribute : kVertexAttributes) {
        if (attribute.format != VK_FORMAT_R32_SFLOAT && attribute.format != VK_FORMAT_R32G32_SFLOAT &&
            attribute.format != VK_FORMAT_R32G32B32_SFLOAT && attribute.format != VK_FORMAT_R32G32B32A32_SFLOAT)
            return false;
    }
    return true;
}
static_assert(EveryAttributeIsFloat32(), "a vertex attribute of another format needs its own type check");

std::vector<spvc_reflected_resource> Resources(const Module& module, spvc_resource_type type) {
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    if (spvc_resources_get_resource_list_for_type(module.resources, type, &list, &count) != SPVC_SUCCESS) return {};
    return std::vector<spvc_reflected_resource>(list, list + count);
}

bool WritesBuiltin(const Module& module, SpvBuiltIn builtin) {
    const spvc_reflected_builtin_resource* list = nullptr;
    size_t count = 0;
    if (spvc_resources_get_builtin_resource_list_for_type(module.resources, SPVC_BUILTIN_RESOURCE_TYPE_STAGE_OUTPUT,
                                                          &list, &count) != SPVC_SUCCESS)
        return false;
    return std::any_of(list, list + count,
                       [&](const spvc_reflected_builtin_resource& output) { return output.builtin == builtin; });
}

unsigned Decoration(const Module& module, const spvc_reflected_resource& resource, SpvDecoration decoration) {
    return spvc_compiler_get_decoration(module.compiler, resource.id, decoration);
}

spvc_type Type(const Module& module, spvc_type_id id) { return spvc_compiler_get_type_handle(module.compiler, id); }

// As HLSL spells it: "float3", "int", "float4x4", "float2[3]".
std::string TypeName(spvc_type type) {
    if (!type) return "unknown";
    std::string name;
    switch (spvc_type_get_basetype(type)) {
        case SPVC_BASETYPE_BOOLEAN: name = "bool"; break;
        case SPVC_BASETYPE_INT8: name = "int8_t"; break;
        case SPVC_BASETYPE_UINT8: name = "uint8_t"; break;
        case SPVC_BASETYPE_INT16: name = "int16_t"; break;
        case SPVC_BASETYPE_UINT16: name = "uint16_t"; break;
        case SPVC_BASETYPE_INT32: name = "int"; break;
        case SPVC_BASETYPE_UINT32: name = "uint"; break;
        case SPVC_BASETYPE_INT64: name = "int64_t"; break;
        case SPVC_BASETYPE_UINT64: name = "uint64_t"; break;
        case SPVC_BASETYPE_FP16: name = "half"; break;
        case SPVC_BASETYPE_FP32: name = "float"; break;
        case SPVC_BASETYPE_FP64: name = "double"; break;
        case SPVC_BASETYPE_STRUCT: name = "struct"; break;
        default: name = "opaque"; break;
    }
    const unsigned rows = spvc_type_get_vector_size(type), columns = spvc_type_get_columns(type);
    if (columns > 1) {
        name += std::to_string(rows) + "x" + std::to_string(columns);
    } else if (rows > 1) {
        name += std::to_string(rows);
    }
    for (unsigned d = 0; d < spvc_type_get_num_array_dimensions(type); ++d) {
        name += "[";
        if (spvc_type_array_dimension_is_literal(type, d) && spvc_type_get_array_dimension(type, d) > 0)
            name += std::to_string(spvc_type_get_array_dimension(type, d));
        name += "]";
    }
    return name;
}

bool IsFloat32Vector(spvc_type type) {
    return type && spvc_type_get_basetype(type) == SPVC_BASETYPE_FP32 && spvc_type_get_columns(type) == 1 &&
           spvc_type_get_num_array_dimensions(type) == 0;
}

// What the pixel shader reads at a location is what the vertex shader writes there, or its
// first components.
bool ReadsWhatIsWritten(spvc_type read, spvc_type written) {
    if (!read || !written || spvc_type_get_basetype(read) != spvc_type_get_basetype(written) ||
        spvc_type_get_bit_width(read) != spvc_type_get_bit_width(written) ||
        spvc_type_get_columns(read) != spvc_type_get_columns(written) ||
        spvc_type_get_vector_size(read) > spvc_type_get_vector_size(written) ||
        spvc_type_get_num_array_dimensions(read) != spvc_type_get_num_array_dimensions(written))
        return false;
    for (unsigned d = 0; d < spvc_type_get_num_array_dimensions(read); ++d) {
        if (spvc_type_get_array_dimension(read, d) != spvc_type_get_array_dimension(written, d)) return false;
    }
    return true;
}

const char* DescriptorName(VkDescriptorType type) {
    switch (type) {
        case VK_DESCRIPTOR_TYPE_SAMPLER: return "sampler";
        case VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER: return "combined image sampler";
        case VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE: return "sampled image";
        case VK_DESCRIPTOR_TYPE_STORAGE_IMAGE: return "storage image";
        case VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER: return "uniform texel buffer";
        case VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER: return "storage texel buffer";
        case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER: return "uniform buffer";
        case VK_DESCRIPTOR_TYPE_STORAGE_BUFFER: return "storage buffer";
        case VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT: return "input attachment";
        case VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR: return "acceleration structure";
        default: return "descriptor";
    }
}

std::string WithArticle(const std::string& noun) { return (noun[0] == 'a' || noun[0] == 'i' ? "an " : "a ") + noun; }

// The descriptor type a resource of one of the reflection's lists takes; a typed buffer
// (HLSL Buffer<T>, RWBuffer<T>) is an image of the buffer dimension to SPIR-V.
VkDescriptorType DescriptorType(const Module& module, spvc_resource_type list,
                                const spvc_reflected_resource& resource) {
    const spvc_type base = Type(module, resource.base_type_id);
    const bool texelBuffer = base && spvc_type_get_image_dimension(base) == SpvDimBuffer;
    switch (list) {
        case SPVC_RESOURCE_TYPE_UNIFORM_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        case SPVC_RESOURCE_TYPE_STORAGE_BUFFER: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        case SPVC_RESOURCE_TYPE_SUBPASS_INPUT: return VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT;
        case SPVC_RESOURCE_TYPE_STORAGE_IMAGE:
            return texelBuffer ? VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER : VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        case SPVC_RESOURCE_TYPE_SAMPLED_IMAGE:
            return texelBuffer ? VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER : VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        case SPVC_RESOURCE_TYPE_SEPARATE_IMAGE:
            return texelBuffer ? VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER : VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        case SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS: return VK_DESCRIPTOR_TYPE_SAMPLER;
        case SPVC_RESOURCE_TYPE_ACCELERATION_STRUCTURE: return VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
        default: return VK_DESCRIPTOR_TYPE_MAX_ENUM;
    }
}

// How many descriptors the variable takes: 1, or an array's size; 0 for an array whose size
// is not fixed in the module.
uint64_t DescriptorCount(spvc_type type) {
    if (!type) return 0;
    uint64_t count = 1;
    for (unsigned d = 0; d < spvc_type_get_num_array_dimensions(type); ++d) {
        if (!spvc_type_array_dimension_is_literal(type, d)) return 0;
        count *= spvc_type_get_array_dimension(type, d);
        if (count > UINT32_MAX) return 0;
    }
    return count;
}

// The renderer fills the scene block with 192 bytes: a larger block reads past it.
Reason CheckSceneBlock(const Module& module, const spvc_reflected_resource& resource, const std::string& where) {
    size_t size = 0;
    const spvc_type block = Type(module, resource.base_type_id);
    if (!block || spvc_compiler_get_declared_struct_size(module.compiler, block, &size) != SPVC_SUCCESS)
        return "declares a uniform buffer at " + where + " whose size cannot be read";
    if (size > kSceneDataSize)
        return "declares a uniform buffer of " + std::to_string(size) + " bytes at " + where +
               ", where the scene block has " + std::to_string(kSceneDataSize);
    return {};
}

// The renderer writes one 144-byte record per instance: records of another size are read from
// the wrong places, and past the end of the buffer.
Reason CheckInstanceRecords(const Module& module, const spvc_reflected_resource& resource, const std::string& where) {
    const spvc_type block = Type(module, resource.base_type_id);
    const spvc_type member = block && spvc_type_get_num_member_types(block) == 1
                                 ? Type(module, spvc_type_get_member_type(block, 0))
                                 : nullptr;
    unsigned stride = 0;
    const bool oneArrayOfRecords =
        member && spvc_type_get_num_array_dimensions(member) == 1 && spvc_type_array_dimension_is_literal(member, 0) &&
        spvc_type_get_array_dimension(member, 0) == 0 &&
        spvc_compiler_type_struct_member_array_stride(module.compiler, block, 0, &stride) == SPVC_SUCCESS;
    if (!oneArrayOfRecords)
        return "declares a storage buffer at " + where + " that is not an array of instance records";
    if (stride != kInstanceRecordSize)
        return "declares a storage buffer of " + std::to_string(stride) + "-byte records at " + where +
               ", where the instance records have " + std::to_string(kInstanceRecordSize) + " bytes";
    return {};
}

// The capabilities a Vulkan 1.1 device grants without a feature, an extension or a property:
// the renderer's device is created with none of those.
constexpr SpvCapability kCapabilitiesWithoutFeatures[] = {
    SpvCapabilityMatrix,      SpvCapabilityShader,     SpvCapabilityInputAttachment,
    SpvCapabilitySampled1D,   SpvCapabilityImage1D,    SpvCapabilitySampledBuffer,
    SpvCapabilityImageBuffer, SpvCapabilityImageQuery, SpvCapabilityDerivativeControl,
    SpvCapabilityDeviceGroup,
};
static_assert(kVulkanApiVersion == VK_API_VERSION_1_1, "the capabilities granted without a feature are 1.1's");

// The names of the capabilities HLSL commonly asks for; others go by number.
std::string CapabilityName(SpvCapability capability) {
    switch (capability) {
        case SpvCapabilityGeometry: return "Geometry";
        case SpvCapabilityTessellation: return "Tessellation";
        case SpvCapabilityFloat16: return "Float16";
        case SpvCapabilityFloat64: return "Float64";
        case SpvCapabilityInt64: return "Int64";
        case SpvCapabilityInt16: return "Int16";
        case SpvCapabilityInt8: return "Int8";
        case SpvCapabilityClipDistance: return "ClipDistance";
        case SpvCapabilityCullDistance: return "CullDistance";
        case SpvCapabilitySampleRateShading: return "SampleRateShading";
        case SpvCapabilityImageCubeArray: return "ImageCubeArray";
        case SpvCapabilitySampledCubeArray: return "SampledCubeArray";
        case SpvCapabilityImageGatherExtended: return "ImageGatherExtended";
        case SpvCapabilityStorageImageExtendedFormats: return "StorageImageExtendedFormats";
        case SpvCapabilityMinLod: return "MinLod";
        case SpvCapabilitySparseResidency: return "SparseResidency";
        case SpvCapabilityMultiViewport: return "MultiViewport";
        case SpvCapabilityDrawParameters: return "DrawParameters";
        case SpvCapabilityMultiView: return "MultiView";
        case SpvCapabilityGroupNonUniform: return "GroupNonUniform";
        default: return std::to_string(static_cast<unsigned>(capability));
    }
}

// A capability the device grants only with a feature the renderer does not enable: a driver
// may refuse the module, or crash on it.
Reason CheckCapabilities(const Module& module) {
    const SpvCapability* declared = nullptr;
    size_t count = 0;
    if (spvc_compiler_get_declared_capabilities(module.compiler, &declared, &count) != SPVC_SUCCESS)
        return "declares capabilities that cannot be read";
    for (const SpvCapability* capability = declared; capability != declared + count; ++capability) {
        if (std::find(std::begin(kCapabilitiesWithoutFeatures), std::end(kCapabilitiesWithoutFeatures), *capability) ==
            std::end(kCapabilitiesWithoutFeatures))
            return "declares the SPIR-V capability " + CapabilityName(*capability) +
                   ", which needs a device feature the renderer does not enable";
    }
    return {};
}

constexpr bool SameName(const char* a, const char* b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {}
    return *a == *b;
}

// The SPIR-V extensions Vulkan 1.1 takes without a device extension (the capabilities they bring
// still need their features, which CheckCapabilities sees to). The swapchain, the only
// extension the device is created with, adds none.
constexpr const char* kExtensionsWithoutDeviceExtensions[] = {
    "SPV_KHR_16bit_storage",
    "SPV_KHR_device_group",
    "SPV_KHR_multiview",
    "SPV_KHR_shader_draw_parameters",
    "SPV_KHR_storage_buffer_storage_class",
    "SPV_KHR_variable_pointers",
};
static_assert(std::size(kVulkanDeviceExtensions) == 1 &&
                  SameName(kVulkanDeviceExtensions[0], VK_KHR_SWAPCHAIN_EXTENSION_NAME),
              "a device extension that brings SPIR-V extensions adds them to the ones a module may declare");

// An extension the device was not created with: the driver may refuse the module, or crash on
// it (HLSL's printf declares SPV_KHR_non_semantic_info).
Reason CheckExtensions(const Module& module) {
    const char** declared = nullptr;
    size_t count = 0;
    if (spvc_compiler_get_declared_extensions(module.compiler, &declared, &count) != SPVC_SUCCESS)
        return "declares extensions that cannot be read";
    for (const char** extension = declared; extension != declared + count; ++extension) {
        if (std::none_of(std::begin(kExtensionsWithoutDeviceExtensions), std::end(kExtensionsWithoutDeviceExtensions),
                         [&](const char* allowed) { return std::strcmp(allowed, *extension) == 0; }))
            return std::string("declares the SPIR-V extension ") + *extension +
                   ", which needs a device extension the renderer does not enable";
    }
    return {};
}

// Writing to a storage buffer from a vertex or pixel shader needs a device feature the
// renderer does not enable: every storage buffer there must be read-only.
Reason CheckStorageIsReadOnly(const Module& module) {
    for (const spvc_reflected_resource& buffer : Resources(module, SPVC_RESOURCE_TYPE_STORAGE_BUFFER)) {
        const SpvDecoration* decorations = nullptr;
        size_t count = 0;
        const bool readOnly =
            spvc_compiler_has_decoration(module.compiler, buffer.id, SpvDecorationNonWritable) ||
            (spvc_compiler_get_buffer_block_decorations(module.compiler, buffer.id, &decorations, &count) ==
                 SPVC_SUCCESS &&
             std::find(decorations, decorations + count, SpvDecorationNonWritable) != decorations + count);
        if (!readOnly)
            return "declares a writable storage buffer at set " +
                   std::to_string(Decoration(module, buffer, SpvDecorationDescriptorSet)) + ", binding " +
                   std::to_string(Decoration(module, buffer, SpvDecorationBinding)) +
                   ", and writing to it needs a device feature the renderer does not enable";
    }
    return {};
}

Reason CheckDescriptors(const Module& module) {
    constexpr spvc_resource_type descriptorLists[] = {
        SPVC_RESOURCE_TYPE_UNIFORM_BUFFER,    SPVC_RESOURCE_TYPE_STORAGE_BUFFER,
        SPVC_RESOURCE_TYPE_SUBPASS_INPUT,     SPVC_RESOURCE_TYPE_STORAGE_IMAGE,
        SPVC_RESOURCE_TYPE_SAMPLED_IMAGE,     SPVC_RESOURCE_TYPE_SEPARATE_IMAGE,
        SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS, SPVC_RESOURCE_TYPE_ACCELERATION_STRUCTURE};
    for (spvc_resource_type list : descriptorLists) {
        for (const spvc_reflected_resource& resource : Resources(module, list)) {
            const unsigned set = Decoration(module, resource, SpvDecorationDescriptorSet);
            const unsigned binding = Decoration(module, resource, SpvDecorationBinding);
            const VkDescriptorType type = DescriptorType(module, list, resource);
            const std::string where = "set " + std::to_string(set) + ", binding " + std::to_string(binding);
            const auto fixed = std::find_if(
                std::begin(kDescriptorBindings), std::end(kDescriptorBindings),
                [&](const VkDescriptorSetLayoutBinding& b) { return set == kDescriptorSet && b.binding == binding; });
            if (fixed == std::end(kDescriptorBindings))
                return "declares " + WithArticle(DescriptorName(type)) + " at " + where +
                       ", which the pipeline does not have";
            if (fixed->descriptorType != type)
                return "declares " + WithArticle(DescriptorName(type)) + " at " + where + ", where the pipeline has " +
                       WithArticle(DescriptorName(fixed->descriptorType));
            if (DescriptorCount(Type(module, resource.type_id)) != fixed->descriptorCount)
                return "declares an array of " + std::string(DescriptorName(type)) + "s at " + where +
                       ", where the pipeline has " + std::to_string(fixed->descriptorCount);
            Reason reason;
            if (binding == kSceneBlockBinding.binding) reason = CheckSceneBlock(module, resource, where);
            if (binding == kInstanceRecordsBinding.binding) reason = CheckInstanceRecords(module, resource, where);
            if (!reason.empty()) return reason;
        }
    }
    if (!Resources(module, SPVC_RESOURCE_TYPE_PUSH_CONSTANT).empty())
        return "declares a push-constant block, which the pipeline does not have";
    return {};
}

Reason CheckVertexInterface(const Module& module) {
    for (const spvc_reflected_resource& input : Resources(module, SPVC_RESOURCE_TYPE_STAGE_INPUT)) {
        const unsigned location = Decoration(module, input, SpvDecorationLocation);
        const std::string at = "location " + std::to_string(location);
        if (std::none_of(std::begin(kVertexAttributes), std::end(kVertexAttributes),
                         [&](const VkVertexInputAttributeDescription& a) { return a.location == location; }))
            return "reads a vertex input at " + at + ", which the pipeline does not feed";
        const spvc_type type = Type(module, input.type_id);
        if (!IsFloat32Vector(type))
            return "reads a vertex input of type " + TypeName(type) + " at " + at +
                   ", where the pipeline feeds 32-bit floats";
    }
    if (!WritesBuiltin(module, SpvBuiltInPosition)) return "writes no position";
    return {};
}

uint64_t SaturatingProduct(uint64_t a, uint64_t b) {
    return a != 0 && b > std::numeric_limits<uint64_t>::max() / a ? std::numeric_limits<uint64_t>::max() : a * b;
}

uint64_t SaturatingSum(uint64_t a, uint64_t b) {
    return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

// How many locations a stage variable of the type takes, as Vulkan assigns them: a scalar or
// vector one, but a 64-bit vector of three or four two; a matrix those of its columns, an array
// those of its elements, a struct those of its members from where each starts. The most there
// is when the module does not say.
uint64_t LocationsTaken(const Module& module, spvc_type_id id) {
    const spvc_type type = Type(module, id);
    if (!type) return std::numeric_limits<uint64_t>::max();
    uint64_t elements = 1;
    for (unsigned d = 0; d < spvc_type_get_num_array_dimensions(type); ++d) {
        if (!spvc_type_array_dimension_is_literal(type, d)) return std::numeric_limits<uint64_t>::max();
        elements = SaturatingProduct(elements, spvc_type_get_array_dimension(type, d));
    }
    uint64_t each = 0;
    if (spvc_type_get_basetype(type) == SPVC_BASETYPE_STRUCT) {
        const spvc_type_id structId = spvc_type_get_base_type_id(type);
        uint64_t next = 0;
        for (unsigned m = 0; m < spvc_type_get_num_member_types(type); ++m) {
            if (spvc_compiler_has_member_decoration(module.compiler, structId, m, SpvDecorationLocation))
                next = spvc_compiler_get_member_decoration(module.compiler, structId, m, SpvDecorationLocation);
            next = SaturatingSum(next, LocationsTaken(module, spvc_type_get_member_type(type, m)));
            each = std::max(each, next);
        }
    } else {
        const bool wide = spvc_type_get_bit_width(type) == 64 && spvc_type_get_vector_size(type) > 2;
        each = spvc_type_get_columns(type) * (wide ? 2u : 1u);
    }
    return SaturatingProduct(elements, each);
}

// Each location holds four components, so the device's limit of components between two stages
// is one of locations. Built-ins take none of them (the validation layer agrees).
Reason CheckLocationLimit(const Module& module, spvc_resource_type list, uint32_t maxComponents) {
    const bool outputs = list == SPVC_RESOURCE_TYPE_STAGE_OUTPUT;
    const uint64_t locations = maxComponents / 4;
    for (const spvc_reflected_resource& variable : Resources(module, list)) {
        const unsigned location = Decoration(module, variable, SpvDecorationLocation);
        if (SaturatingSum(location, LocationsTaken(module, variable.type_id)) > locations)
            return std::string(outputs ? "writes an output" : "reads an input") + " at location " +
                   std::to_string(location) + ", past the " + std::to_string(locations) +
                   " locations the device has for a " + (outputs ? "vertex shader's outputs" : "pixel shader's inputs");
    }
    return {};
}

// The colours are bound by the pipeline's attachments, which fit every device: each has at least
// four for a pixel shader's outputs (maxFragmentOutputAttachments).
static_assert(kColourAttachmentCount <= 4, "more colour attachments than every device has need its limit checked");

Reason CheckColour(const Module& module) {
    bool writesColour = false;
    for (const spvc_reflected_resource& output : Resources(module, SPVC_RESOURCE_TYPE_STAGE_OUTPUT)) {
        const unsigned location = Decoration(module, output, SpvDecorationLocation);
        const std::string at = "location " + std::to_string(location);
        if (location >= kColourAttachmentCount)
            return "writes a colour at " + at + ", which the pipeline has no attachment for";
        const spvc_type type = Type(module, output.type_id);
        if (!IsFloat32Vector(type))
            return "writes a colour of type " + TypeName(type) + " at " + at +
                   ", where the attachment takes 32-bit floats";
        writesColour = true;
    }
    return writesColour ? Reason() : Reason("writes no colour");
}

Reason CheckPixelInputs(const Module& pixel, const Module& vertex) {
    const std::vector<spvc_reflected_resource> written = Resources(vertex, SPVC_RESOURCE_TYPE_STAGE_OUTPUT);
    for (const spvc_reflected_resource& input : Resources(pixel, SPVC_RESOURCE_TYPE_STAGE_INPUT)) {
        const unsigned location = Decoration(pixel, input, SpvDecorationLocation);
        const std::string at = "location " + std::to_string(location);
        const auto output = std::find_if(written.begin(), written.end(), [&](const spvc_reflected_resource& o) {
            return Decoration(vertex, o, SpvDecorationLocation) == location;
        });
        if (output == written.end()) return "reads an input at " + at + ", which the vertex shader does not write";
        const spvc_type read = Type(pixel, input.type_id), wrote = Type(vertex, output->type_id);
        if (!ReadsWhatIsWritten(read, wrote))
            return "reads an input of type " + TypeName(read) + " at " + at + ", where the vertex shader writes " +
                   TypeName(wrote);
    }
    return {};
}

// SPIR-V's validator's name for the Vulkan version the instance is created for.
constexpr spv_target_env ValidationTarget(uint32_t apiVersion) {
    switch (apiVersion) {
        case VK_API_VERSION_1_0: return SPV_ENV_VULKAN_1_0;
        case VK_API_VERSION_1_1: return SPV_ENV_VULKAN_1_1;
        case VK_API_VERSION_1_2: return SPV_ENV_VULKAN_1_2;
        default: return SPV_ENV_VULKAN_1_3;
    }
}

// What the module's function-local and private variables ask the driver to build. A variable
// that only ever holds a constant (its initializer, or whole stores of constants, and is
// otherwise only read) is no constant data to the driver: it builds each such variable as its
// constant spelled out, at a cost that grows faster than the table, several times that of a
// variable of the same size the shader writes. shaderc copies a static const array into a
// fresh variable at each read at a run-time index; the copies of one constant in one function
// are given to the driver as one variable (ShareConstantTables), and count once. The bytes
// are the variables' types', however little of the module spells their constants (nested
// composites that reuse one another, a null constant).
struct VariableFootprint {
    uint64_t writtenBytes = 0;
    uint64_t constantCopyBytes = 0;
};

// Sizes come from the types as the module defines them (a validated module defines each type
// and value before it is used, but for a phi's, so one pass sees them). A boolean takes 4
// bytes, as the driver keeps it; a type without a size here (a pointer, an image) 8; an array
// whose length is no constant the most there is. The parser names which operands are ids.
class FootprintReader {
public:
    // Constant-only function-local variables of one constant and one pointer type in one
    // function: the first is kept, the others are copies of it.
    struct TableCopies {
        std::vector<uint32_t> variables;
        uint32_t constant = 0;
        size_t storeAt = 0;  // the word where the function's first block ends its variables
    };

    VariableFootprint Read(const std::vector<uint32_t>& words) {
        spv_context tools = spvContextCreate(ValidationTarget(kVulkanApiVersion));
        parsed_ = tools != nullptr && spvBinaryParse(tools, this, words.data(), words.size(), nullptr,
                                                     &FootprintReader::Take, nullptr) == SPV_SUCCESS;
        spvContextDestroy(tools);
        VariableFootprint footprint;
        for (const auto& [id, variable] : variables_) {
            const bool constantOnly = ConstantOnly(variable);
            if (constantOnly && Shared(variable) && Tables().at(TableOf(variable)).variables.front() != id) continue;
            uint64_t& bytes = constantOnly ? footprint.constantCopyBytes : footprint.writtenBytes;
            bytes = SaturatingSum(bytes, variable.bytes);
        }
        return footprint;
    }

    // After Read: each table with more than one copy, as the driver would build it once.
    std::vector<TableCopies> SharedTables() {
        std::vector<TableCopies> shared;
        for (auto& [key, table] : Tables()) {
            if (table.variables.size() > 1) shared.push_back(table);
        }
        return shared;
    }

    // After Read: the instructions that name a variable and are no uses of it (its
    // declaration, whole stores to it, its names and decorations), by the word each starts at.
    const std::vector<size_t>& Mentions(uint32_t variable) { return mentions_[variable]; }
    const std::vector<size_t>& Stores(uint32_t variable) { return variables_[variable].stores; }

private:
    struct Variable {
        uint64_t bytes = 0;
        bool written = false;  // by anything but a whole store of a constant
        bool holdsConstant = false;
        uint32_t constant = 0;  // the one it holds; none when it holds several
        bool shareable = false;  // a local table of scalars or vectors
        uint32_t function = 0, pointer = 0;
        std::vector<size_t> stores;
    };
    using TableKey = std::tuple<uint32_t, uint32_t, uint32_t>;

    bool ConstantOnly(const Variable& variable) const {
        return parsed_ && !pointersMerge_ && !variable.written && variable.holdsConstant;
    }
    static bool Shared(const Variable& variable) { return variable.shareable && variable.constant != 0; }
    static TableKey TableOf(const Variable& variable) {
        return {variable.function, variable.constant, variable.pointer};
    }

    // The constant-only local variables grouped by table, in the order they are declared.
    std::map<TableKey, TableCopies>& Tables() {
        if (grouped_ || !parsed_) return tables_;
        grouped_ = true;
        for (const uint32_t id : declared_) {
            const Variable& variable = variables_[id];
            if (!ConstantOnly(variable) || !Shared(variable)) continue;
            TableCopies& table = tables_[TableOf(variable)];
            table.variables.push_back(id);
            table.constant = variable.constant;
            table.storeAt = storeAt_[variable.function];
        }
        return tables_;
    }

    static spv_result_t Take(void* reader, const spv_parsed_instruction_t* instruction) {
        static_cast<FootprintReader*>(reader)->Take(*instruction);
        return SPV_SUCCESS;
    }

    uint64_t Bytes(uint32_t type) const {
        const auto found = typeBytes_.find(type);
        return found == typeBytes_.end() ? 8 : found->second;
    }

    void Take(const spv_parsed_instruction_t& instruction) {
        const size_t at = at_;
        at_ += instruction.num_words;
        const auto word = [&](uint16_t operand) { return instruction.words[instruction.operands[operand].offset]; };
        const uint16_t operands = instruction.num_operands;
        const uint32_t result = instruction.result_id;
        const SpvOp opcode = static_cast<SpvOp>(instruction.opcode);
        // Where the first block's variables end, the first instruction that is none of them.
        if (function_ != 0 && storeAt_.count(function_) == 0 && opcode != SpvOpFunctionParameter &&
            opcode != SpvOpVariable && opcode != SpvOpLine && opcode != SpvOpNoLine &&
            (opcode != SpvOpLabel || labelled_))
            storeAt_[function_] = at;
        switch (opcode) {
            // Names and decorations are no uses.
            case SpvOpName:
            case SpvOpDecorate:
            case SpvOpDecorateString:
                if (operands > 0) mentions_[word(0)].push_back(at);
                return;
            case SpvOpMemberName:
            case SpvOpMemberDecorate:
            case SpvOpMemberDecorateString:
            case SpvOpEntryPoint: return;
            case SpvOpFunction:
                function_ = result;
                labelled_ = false;
                break;
            case SpvOpLabel: labelled_ = true; break;
            case SpvOpFunctionEnd: function_ = 0; break;
            case SpvOpTypeBool:
                typeBytes_[result] = 4;
                plain_.insert(result);
                return;
            case SpvOpTypeInt:
            case SpvOpTypeFloat:
                typeBytes_[result] = word(1) / 8;
                plain_.insert(result);
                return;
            case SpvOpTypeVector:
            case SpvOpTypeMatrix:
                typeBytes_[result] = SaturatingProduct(Bytes(word(1)), word(2));
                if (opcode == SpvOpTypeVector) plain_.insert(result);
                return;
            case SpvOpTypeArray: {
                if (plain_.count(word(1)) != 0) plain_.insert(result);
                const auto length = lengths_.find(word(2));
                typeBytes_[result] = length == lengths_.end() ? std::numeric_limits<uint64_t>::max()
                                                              : SaturatingProduct(Bytes(word(1)), length->second);
                return;
            }
            case SpvOpTypeStruct: {
                uint64_t sum = 0;
                for (uint16_t m = 1; m < operands; ++m) sum = SaturatingSum(sum, Bytes(word(m)));
                typeBytes_[result] = sum;
                return;
            }
            case SpvOpTypePointer: pointees_[result] = word(2); return;
            case SpvOpConstant:
            case SpvOpSpecConstant: {
                const spv_parsed_operand_t& value = instruction.operands[2];
                lengths_[result] = word(2) | (value.num_words > 1 ? uint64_t{instruction.words[value.offset + 1]} << 32 : 0);
                if (instruction.opcode == SpvOpConstant) constants_.insert(result);
                return;
            }
            case SpvOpConstantTrue:
            case SpvOpConstantFalse:
            case SpvOpConstantNull:
            case SpvOpConstantComposite: constants_.insert(result); return;
            case SpvOpVariable: {
                const uint32_t storage = word(2);
                if (storage != SpvStorageClassFunction && storage != SpvStorageClassPrivate) break;
                const auto pointee = pointees_.find(instruction.type_id);
                Variable& variable = variables_[result];
                variable.bytes = pointee == pointees_.end() ? 8 : Bytes(pointee->second);
                // Shared, a table of scalars or vectors is built once (a 256-int table read at
                // eight places reaches the first frame in 0.8 s, not 3-4 s); a table of matrices
                // costs the driver more shared than copied (a 1 KB float4x4 table read at four
                // places: 7-11 s shared, 5-9 s as four copies), so its copies stay and count.
                variable.shareable = storage == SpvStorageClassFunction && function_ != 0 &&
                                 pointee != pointees_.end() && plain_.count(pointee->second) != 0;
                variable.function = function_;
                variable.pointer = instruction.type_id;
                if (operands > 3) Hold(variable, word(3));
                roots_[result] = result;
                declared_.push_back(result);
                mentions_[result].push_back(at);
                return;
            }
            // A pointer chosen at run time hides which variable it writes.
            case SpvOpPhi:
            case SpvOpSelect:
                if (pointees_.count(instruction.type_id) != 0) pointersMerge_ = true;
                break;
            default: break;
        }
        for (uint16_t operand = 0; operand < operands; ++operand) {
            const spv_operand_type_t type = instruction.operands[operand].type;
            if (type != SPV_OPERAND_TYPE_ID && type != SPV_OPERAND_TYPE_SCOPE_ID &&
                type != SPV_OPERAND_TYPE_MEMORY_SEMANTICS_ID)
                continue;
            const uint32_t id = word(operand);
            const auto root = roots_.find(id);
            if (root == roots_.end()) continue;
            Variable& variable = variables_[root->second];
            switch (opcode) {
                case SpvOpLoad:
                    if (operand == 2) continue;
                    break;
                case SpvOpAccessChain:
                case SpvOpInBoundsAccessChain:
                    if (operand == 2) {
                        roots_[result] = root->second;
                        continue;
                    }
                    break;
                case SpvOpStore:
                    if (operand == 0 && id == root->second && operands > 1) {
                        Hold(variable, word(1));
                        variable.stores.push_back(at);
                        continue;
                    }
                    break;
                default: break;
            }
            variable.written = true;
        }
    }

    void Hold(Variable& variable, uint32_t value) {
        if (constants_.count(value) == 0) {
            variable.written = true;
            return;
        }
        variable.constant = !variable.holdsConstant || variable.constant == value ? value : 0;
        variable.holdsConstant = true;
    }

    bool parsed_ = false;
    size_t at_ = 5;  // the header's words come first
    uint32_t function_ = 0;
    bool labelled_ = false;
    std::unordered_map<uint32_t, uint64_t> typeBytes_, lengths_;
    std::unordered_set<uint32_t> constants_, plain_;
    std::unordered_map<uint32_t, uint32_t> pointees_, roots_;
    std::unordered_map<uint32_t, Variable> variables_;
    std::unordered_map<uint32_t, std::vector<size_t>> mentions_;
    std::unordered_map<uint32_t, size_t> storeAt_;
    std::vector<uint32_t> declared_;
    std::map<TableKey, TableCopies> tables_;
    bool grouped_ = false;
    bool pointersMerge_ = false;
};

// The reflection reads what it is given on trust, and so would the driver: a module goes no
// further unless SPIR-V's own validator passes it for the Vulkan version the renderer uses.
Reason Validate(const std::vector<uint32_t>& words) {
    spv_context tools = spvContextCreate(ValidationTarget(kVulkanApiVersion));
    if (tools == nullptr) return "could not be validated: out of memory";
    spv_diagnostic diagnostic = nullptr;
    const spv_result_t result = spvValidateBinary(tools, words.data(), words.size(), &diagnostic);
    Reason reason;
    if (result != SPV_SUCCESS) {
        reason = "is not a valid SPIR-V module";
        if (diagnostic != nullptr && diagnostic->error != nullptr) reason += std::string(": ") + diagnostic->error;
    }
    spvDiagnosticDestroy(diagnostic);
    spvContextDestroy(tools);
    return reason;
}

Reason Reflect(spvc_context context, const std::vector<uint32_t>& words, ShaderStage stage, Module& module) {
    // What the driver could not build in bounded time goes before it costs the validator too.
    if (words.size() * sizeof(uint32_t) > kMaxShaderModuleBytes)
        return "compiles to " + std::to_string(words.size() * sizeof(uint32_t)) + " bytes of SPIR-V, more than the " +
               std::to_string(kMaxShaderModuleBytes) + " the driver can build in bounded time";
    if (Reason invalid = Validate(words); !invalid.empty()) return invalid;
    const VariableFootprint footprint = FootprintReader().Read(words);
    if (footprint.writtenBytes > kMaxShaderVariableBytes)
        return "declares " + std::to_string(footprint.writtenBytes) +
               " bytes of local and private variables, more than the " + std::to_string(kMaxShaderVariableBytes) +
               " the driver can build in bounded time";
    if (footprint.constantCopyBytes > kMaxShaderConstantCopyBytes)
        return "copies " + std::to_string(footprint.constantCopyBytes) +
               " bytes of constant tables into local variables, more than the " +
               std::to_string(kMaxShaderConstantCopyBytes) + " the driver can build in bounded time";
    spvc_parsed_ir ir = nullptr;
    if (spvc_context_parse_spirv(context, words.data(), words.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(context, SPVC_BACKEND_NONE, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                     &module.compiler) != SPVC_SUCCESS)
        return std::string("is not a SPIR-V module that can be read: ") + spvc_context_get_last_error_string(context);
    // What the driver runs is the entry point of the pipeline's name for the stage; the
    // reflection then sees what that entry point declares. Setting one that is not there
    // throws through the C interface, so it is looked up first.
    const bool vertex = stage == ShaderStage::Vertex;
    const SpvExecutionModel model = vertex ? SpvExecutionModelVertex : SpvExecutionModelFragment;
    const spvc_entry_point* entryPoints = nullptr;
    size_t entryPointCount = 0;
    if (spvc_compiler_get_entry_points(module.compiler, &entryPoints, &entryPointCount) != SPVC_SUCCESS ||
        std::none_of(entryPoints, entryPoints + entryPointCount,
                     [&](const spvc_entry_point& e) {
                         return e.execution_model == model && std::strcmp(e.name, kShaderEntryPoint) == 0;
                     }) ||
        spvc_compiler_set_entry_point(module.compiler, kShaderEntryPoint, model) != SPVC_SUCCESS)
        return std::string("has no ") + (vertex ? "vertex" : "pixel") + " entry point \"" + kShaderEntryPoint + "\"";
    if (spvc_compiler_create_shader_resources(module.compiler, &module.resources) != SPVC_SUCCESS)
        return std::string("is not a SPIR-V module that can be read: ") + spvc_context_get_last_error_string(context);
    return {};
}

}  // namespace

std::optional<ShaderMisfit> FindShaderMisfit(const std::vector<uint32_t>& vertexWords,
                                             const std::vector<uint32_t>& pixelWords,
                                             const VkPhysicalDeviceLimits& limits) {
    spvc_context created = nullptr;
    if (spvc_context_create(&created) != SPVC_SUCCESS)
        return ShaderMisfit{ShaderStage::Vertex, "could not be read: out of memory"};
    const Context context(created);

    Module vertex;
    Reason reason = Reflect(context.get(), vertexWords, ShaderStage::Vertex, vertex);
    if (reason.empty()) reason = CheckCapabilities(vertex);
    if (reason.empty()) reason = CheckExtensions(vertex);
    if (reason.empty()) reason = CheckDescriptors(vertex);
    if (reason.empty()) reason = CheckStorageIsReadOnly(vertex);
    if (reason.empty()) reason = CheckVertexInterface(vertex);
    if (reason.empty())
        reason = CheckLocationLimit(vertex, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, limits.maxVertexOutputComponents);
    if (!reason.empty()) return ShaderMisfit{ShaderStage::Vertex, reason};

    Module pixel;
    reason = Reflect(context.get(), pixelWords, ShaderStage::Pixel, pixel);
    if (reason.empty()) reason = CheckCapabilities(pixel);
    if (reason.empty()) reason = CheckExtensions(pixel);
    if (reason.empty()) reason = CheckDescriptors(pixel);
    if (reason.empty()) reason = CheckStorageIsReadOnly(pixel);
    if (reason.empty()) reason = CheckColour(pixel);
    if (reason.empty())
        reason = CheckLocationLimit(pixel, SPVC_RESOURCE_TYPE_STAGE_INPUT, limits.maxFragmentInputComponents);
    if (reason.empty()) reason = CheckPixelInputs(pixel, vertex);
    if (!reason.empty()) return ShaderMisfit{ShaderStage::Pixel, reason};
    return std::nullopt;
}

void DropUnrollRequests(std::vector<uint32_t>& words) {
    constexpr size_t kHeaderWords = 5;
    // OpLoopMerge: the merge block, the continue target, then the loop controls. Unroll has no
    // operand of its own, so the words that follow stay the other controls' operands.
    constexpr uint32_t kLoopControlWord = 3;
    for (size_t at = kHeaderWords; at < words.size();) {
        const uint32_t count = words[at] >> 16;
        if (count == 0 || count > words.size() - at) return;
        if ((words[at] & 0xffff) == SpvOpLoopMerge && count > kLoopControlWord)
            words[at + kLoopControlWord] &= ~uint32_t{SpvLoopControlUnrollMask};
        at += count;
    }
}

void ShareConstantTables(std::vector<uint32_t>& words) {
    if (words.empty() || words[0] != SpvMagicNumber) return;
    FootprintReader reader;
    reader.Read(words);
    const std::vector<FootprintReader::TableCopies> tables = reader.SharedTables();
    if (tables.empty()) return;
    // The kept variable is stored its constant once, where every use comes after; the copies'
    // declarations, stores, names and decorations go, and their uses name the kept one.
    struct Edit {
        std::unordered_map<uint32_t, uint32_t> kept;
        std::unordered_set<size_t> dropped;
        std::unordered_map<size_t, std::vector<uint32_t>> inserted;
        std::vector<uint32_t> out;
        size_t at = 5;
    } edit;
    for (const FootprintReader::TableCopies& table : tables) {
        const uint32_t first = table.variables.front();
        for (const size_t at : reader.Stores(first)) edit.dropped.insert(at);
        std::vector<uint32_t>& store = edit.inserted[table.storeAt];
        store.insert(store.end(), {3u << 16 | SpvOpStore, first, table.constant});
        for (auto copy = table.variables.begin() + 1; copy != table.variables.end(); ++copy) {
            edit.kept[*copy] = first;
            for (const size_t at : reader.Mentions(*copy)) edit.dropped.insert(at);
            for (const size_t at : reader.Stores(*copy)) edit.dropped.insert(at);
        }
    }
    edit.out.assign(words.begin(), words.begin() + 5);
    const auto take = [](void* user, const spv_parsed_instruction_t* instruction) {
        Edit& e = *static_cast<Edit*>(user);
        const size_t at = e.at;
        e.at += instruction->num_words;
        if (const auto store = e.inserted.find(at); store != e.inserted.end())
            e.out.insert(e.out.end(), store->second.begin(), store->second.end());
        if (e.dropped.count(at) != 0) return SPV_SUCCESS;
        const size_t start = e.out.size();
        e.out.insert(e.out.end(), instruction->words, instruction->words + instruction->num_words);
        for (uint16_t operand = 0; operand < instruction->num_operands; ++operand) {
            if (instruction->operands[operand].type != SPV_OPERAND_TYPE_ID) continue;
            uint32_t& id = e.out[start + instruction->operands[operand].offset];
            if (const auto kept = e.kept.find(id); kept != e.kept.end()) id = kept->second;
        }
        return SPV_SUCCESS;
    };
    spv_context tools = spvContextCreate(ValidationTarget(kVulkanApiVersion));
    const bool parsed = tools != nullptr &&
                        spvBinaryParse(tools, &edit, words.data(), words.size(), nullptr, take, nullptr) == SPV_SUCCESS;
    spvContextDestroy(tools);
    if (parsed) words = std::move(edit.out);
}
