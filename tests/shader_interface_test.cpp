// The shader check against the pipeline's layout, on small HLSL texts compiled as the game
// compiles its shaders: the shipped pair fits, and each kind of misfit is turned away with a
// reason naming what does not fit (before a driver would crash on it or draw nothing).
#include <gtest/gtest.h>
#include <spirv-tools/libspirv.h>
#include <spirv_cross/spirv.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "render/hlsl_compiler.h"
#include "render/shader_interface.h"
#include "support/fitting_shaders.h"
#include "support/required_device_limits.h"
#include "support/runaway_shaders.h"
#include "support/temp_folder.h"

namespace {

std::vector<uint32_t> Compiled(const std::string& source, ShaderStage stage) {
    CompiledShader result = CompileHlsl(source, stage);
    EXPECT_FALSE(result.words.empty()) << result.errors << source;
    return result.words;
}

const std::string& ShippedSource(ShaderStage stage) {
    static const std::string vertex = testsupport::ReadFile(VEXBANE_SOURCE_DIR "/assets/VertexShader.hlsl");
    static const std::string pixel = testsupport::ReadFile(VEXBANE_SOURCE_DIR "/assets/PixelShader.hlsl");
    return stage == ShaderStage::Vertex ? vertex : pixel;
}

// The shader of one stage checked with the shipped shader of the other, for a device of the
// limits every device has unless others are given.
std::optional<ShaderMisfit> CheckWithShipped(
    const std::string& source, ShaderStage stage,
    const VkPhysicalDeviceLimits& limits = testsupport::RequiredDeviceLimits()) {
    const bool vertex = stage == ShaderStage::Vertex;
    const std::vector<uint32_t> words = Compiled(source, stage);
    const std::vector<uint32_t> other = Compiled(ShippedSource(vertex ? ShaderStage::Pixel : ShaderStage::Vertex),
                                                 vertex ? ShaderStage::Pixel : ShaderStage::Vertex);
    return vertex ? FindShaderMisfit(words, other, limits) : FindShaderMisfit(other, words, limits);
}

// The shipped vertex shader's outputs, which the shipped pixel shader reads, and `more`.
std::string VertexShaderWriting(const std::string& more) {
    const std::string shipped =
        "struct Out { float4 p : SV_POSITION; [[vk::location(0)]] float3 a : A; [[vk::location(1)]] float3 b : B;\n"
        "  [[vk::location(2)]] nointerpolation float3 c : C; [[vk::location(3)]] nointerpolation float3 d : D;\n"
        "  [[vk::location(4)]] nointerpolation float4 e : E; [[vk::location(5)]] nointerpolation float3 f : F;\n";
    return shipped + "  " + more +
           " };\nOut main([[vk::location(2)]] float3 normal : NORMAL) {\n"
           "  Out o = (Out)0; o.p = float4(normal, 1); return o; }\n";
}

// The shipped vertex shader with the record's colour after its dissolve: glslang places the
// colour at offset 68, as HLSL packs it, but strides the records by 160 bytes.
std::string PackedVertexShader() {
    std::string source = ShippedSource(ShaderStage::Vertex);
    const std::string shipped = "float3 diffuse;\n  float dissolve;";
    const std::size_t at = source.find(shipped);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) source.replace(at, shipped.size(), "float dissolve;\n  float3 diffuse;");
    return source;
}

TEST(ShaderInterface, TheShippedShadersAndLeanerOnesThatStayWithinThePipelineFit) {
    std::vector<testsupport::FittingShader> cases = {
        {"the shipped vertex shader", ShaderStage::Vertex, ShippedSource(ShaderStage::Vertex).c_str()},
        {"the shipped pixel shader", ShaderStage::Pixel, ShippedSource(ShaderStage::Pixel).c_str()},
    };
    cases.insert(cases.end(), testsupport::FittingShaders().begin(), testsupport::FittingShaders().end());
    for (const testsupport::FittingShader& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ShaderMisfit> misfit = CheckWithShipped(c.source, c.stage);
        EXPECT_FALSE(misfit.has_value()) << misfit->reason;
    }
}

TEST(ShaderInterface, AShaderThatDoesNotFitThePipelineIsTurnedAwayWithWhatDoesNotFit) {
    struct Case {
        ShaderStage stage;
        const char* source;
        const char* reason;
    };
    const std::string packedRecords = PackedVertexShader();
    const std::string vertexAtLocation40 = VertexShaderWriting("[[vk::location(40)]] float4 x : X;");
    const std::string vertexMatrixPastTheEnd = VertexShaderWriting("[[vk::location(13)]] float4x4 x : X;");

    const std::string unrolledJustOver =
        "float4 main(float4 at : SV_POSITION) : SV_TARGET { float4 color = at;\n"
        "  [unroll] for (int q = 0; q < 239; ++q) color.x = sin(color.x * 1.0001f + q);\n"
        "  return color; }\n";
    std::string writtenTable = testsupport::PermutationTable("counts", 600);
    writtenTable.replace(writtenTable.find("const "), 6, "");
    writtenTable += "float4 main(float4 at : SV_POSITION) : SV_TARGET { uint i = uint(at.x * at.y);\n"
                    "  counts[i % 600] += 1; return counts[(i * 7) % 600]; }\n";
    const std::string constantsJustOver =
        testsupport::ConstantTable(65) +
        "float4 main(float4 at : SV_POSITION) : SV_TARGET { return table[uint(at.x * at.y) % 65]; }\n";
    const std::string nestedConstants =
        "#define ROW { 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f, 10.5f, 11.5f, 12.5f, 13.5f, 14.5f, 15.5f, 16.5f }\n"
        "#define PLANE { ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW }\n"
        "static const float t[16][16][16] = { PLANE, PLANE, PLANE, PLANE, PLANE, PLANE, PLANE, PLANE,\n"
        "  PLANE, PLANE, PLANE, PLANE, PLANE, PLANE, PLANE, PLANE };\n"
        "float4 main(float4 at : SV_POSITION) : SV_TARGET { uint i = uint(at.x * at.y);\n"
        "  return t[i & 15][(i >> 4) & 15][(i >> 8) & 15]; }\n";
    const Case cases[] = {
        // Valid for Vulkan 1.1, but its records are not the ones the renderer writes.
        {ShaderStage::Vertex, packedRecords.c_str(),
         "declares a storage buffer of 160-byte records at set 0, binding 1, where the instance records have 144 "
         "bytes"},
        // Descriptors: a set the layout does not have, another type than the binding's, an array,
        // buffers laid out otherwise than the renderer fills them, push constants.
        {ShaderStage::Pixel,
         "[[vk::binding(0, 3)]] Texture2D picture;\n"
         "[[vk::binding(1, 3)]] SamplerState smooth;\n"
         "float4 main(float4 at : SV_POSITION) : SV_TARGET { return picture.Sample(smooth, at.xy); }\n",
         "declares a sampled image at set 3, binding 0, which the pipeline does not have"},
        {ShaderStage::Pixel,
         "[[vk::binding(0, 0)]] RWStructuredBuffer<float4> colours;\n"
         "float4 main() : SV_TARGET { return colours[0]; }\n",
         "declares a storage buffer at set 0, binding 0, where the pipeline has a uniform buffer"},
        {ShaderStage::Vertex,
         "[[vk::binding(1, 0)]] Texture2D heights;\n"
         "float4 main(float3 p : POSITION) : SV_POSITION { return heights.Load(int3(0, 0, 0)) + p.x; }\n",
         "declares a sampled image at set 0, binding 1, where the pipeline has a storage buffer"},
        {ShaderStage::Vertex,
         "struct Scene { float4 sun; };\n"
         "[[vk::binding(0, 0)]] ConstantBuffer<Scene> scenes[2];\n"
         "float4 main(float3 p : POSITION) : SV_POSITION { return scenes[1].sun + p.x; }\n",
         "declares an array of uniform buffers at set 0, binding 0, where the pipeline has 1"},
        {ShaderStage::Pixel,
         "[[vk::binding(0, 0)]] cbuffer Scene { float4 values[13]; };\n"
         "float4 main() : SV_TARGET { return values[12]; }\n",
         "declares a uniform buffer of 208 bytes at set 0, binding 0, where the scene block has 192"},
        {ShaderStage::Vertex,
         "[[vk::binding(1, 0)]] StructuredBuffer<float4x4> records;\n"
         "float4 main(float3 p : POSITION, uint i : SV_InstanceID) : SV_POSITION {\n"
         "  return mul(float4(p, 1), records[i]); }\n",
         "declares a storage buffer of 64-byte records at set 0, binding 1, where the instance records have 144 bytes"},
        {ShaderStage::Vertex,
         "[[vk::binding(1, 0)]] ByteAddressBuffer records;\n"
         "float4 main(float3 p : POSITION, uint i : SV_InstanceID) : SV_POSITION {\n"
         "  return asfloat(records.Load4(i * 16)) + p.x; }\n",
         "declares a storage buffer of 4-byte records at set 0, binding 1, where the instance records have 144 bytes"},
        {ShaderStage::Pixel,
         "struct Tint { float4 colour; };\n"
         "[[vk::push_constant]] ConstantBuffer<Tint> tint;\n"
         "float4 main() : SV_TARGET { return tint.colour; }\n",
         "declares a push-constant block, which the pipeline does not have"},
        // What the device would have to be created with a feature for: writes to a storage
        // buffer, and capabilities beyond what Vulkan 1.1 grants without one.
        {ShaderStage::Vertex,
         "struct Record { float4x4 transform; float4 rest[5]; };\n"
         "[[vk::binding(1, 0)]] RWStructuredBuffer<Record> records;\n"
         "float4 main(float3 p : POSITION, uint i : SV_InstanceID) : SV_POSITION {\n"
         "  records[i].rest[0] = 1; return mul(float4(p, 1), records[i].transform); }\n",
         "declares a writable storage buffer at set 0, binding 1, and writing to it needs a device feature the "
         "renderer does not enable"},
        {ShaderStage::Pixel, "float4 main(uint prim : SV_PrimitiveID) : SV_TARGET { return prim; }\n",
         "declares the SPIR-V capability Geometry, which needs a device feature the renderer does not enable"},
        {ShaderStage::Pixel,
         "float4 main([[vk::location(0)]] sample float3 toEye : TOEYE) : SV_TARGET { return toEye.xyzz; }\n",
         "declares the SPIR-V capability SampleRateShading, which needs a device feature the renderer does not "
         "enable"},
        {ShaderStage::Vertex,
         "struct Out { float4 p : SV_POSITION; float clip : SV_ClipDistance0; };\n"
         "Out main(float3 p : POSITION) { Out o; o.p = float4(p, 1); o.clip = p.y; return o; }\n",
         "declares the SPIR-V capability ClipDistance, which needs a device feature the renderer does not enable"},
        {ShaderStage::Pixel,
         "float4 main(float4 at : SV_POSITION) : SV_TARGET { double d = at.x; d = d * 3.0 + at.y;\n"
         "  return float4((float)d, 0, 0, 1); }\n",
         "declares the SPIR-V capability Float64, which needs a device feature the renderer does not enable"},
        // Vertex inputs the pipeline does not feed, or feeds with floats.
        {ShaderStage::Vertex, "float4 main([[vk::location(3)]] float3 p : POSITION) : SV_POSITION { return p.xyzz; }\n",
         "reads a vertex input at location 3, which the pipeline does not feed"},
        {ShaderStage::Vertex, "float4 main(int3 p : POSITION) : SV_POSITION { return float4(p, 1); }\n",
         "reads a vertex input of type int3 at location 0, where the pipeline feeds 32-bit floats"},
        // Pixel inputs the vertex shader does not write as read.
        {ShaderStage::Pixel, "float4 main([[vk::location(6)]] float3 c : COLOR) : SV_TARGET { return c.xyzz; }\n",
         "reads an input at location 6, which the vertex shader does not write"},
        {ShaderStage::Pixel, "float4 main([[vk::location(0)]] float4 c : COLOR) : SV_TARGET { return c; }\n",
         "reads an input of type float4 at location 0, where the vertex shader writes float3"},
        {ShaderStage::Pixel,
         "float4 main([[vk::location(2)]] nointerpolation int3 c : COLOR) : SV_TARGET { return c.xyzz; }\n",
         "reads an input of type int3 at location 2, where the vertex shader writes float3"},
        // What each stage must write, and a file of nothing but blanks, which compiles to an
        // entry point that does nothing.
        {ShaderStage::Vertex, "void main(float3 p : POSITION) {}\n", "writes no position"},
        {ShaderStage::Vertex, "  \n\n   \n\t\n", "writes no position"},
        {ShaderStage::Pixel, "  \n\n   \n\t\n", "writes no colour"},
        {ShaderStage::Pixel, "float main() : SV_DEPTH { return 0.5; }\n", "writes no colour"},
        {ShaderStage::Pixel, "float4 main() : SV_TARGET1 { return 1; }\n",
         "writes a colour at location 1, which the pipeline has no attachment for"},
        {ShaderStage::Pixel, "int4 main() : SV_TARGET { return 1; }\n",
         "writes a colour of type int4 at location 0, where the attachment takes 32-bit floats"},
        // Past the locations the device has between the stages (a quarter of its components).
        {ShaderStage::Vertex, vertexAtLocation40.c_str(),
         "writes an output at location 40, past the 16 locations the device has for a vertex shader's outputs"},
        {ShaderStage::Vertex, vertexMatrixPastTheEnd.c_str(),
         "writes an output at location 13, past the 16 locations the device has for a vertex shader's outputs"},
        {ShaderStage::Pixel, "float4 main([[vk::location(16)]] float c : C) : SV_TARGET { return c; }\n",
         "reads an input at location 16, past the 16 locations the device has for a pixel shader's inputs"},
        // HLSL's printf, which needs an extension the device is not created with.
        {ShaderStage::Pixel,
         "float4 main(float4 at : SV_POSITION) : SV_TARGET { printf(\"at %f\", at.x); return 1; }\n",
         "declares the SPIR-V extension SPV_KHR_non_semantic_info, which needs a device extension the renderer does "
         "not enable"},
        // What the driver builds for minutes, growing by gigabytes: a large module, and a large
        // local array; then arrays a little over the cap, one of arrays of matrices (a static
        // that only main uses becomes main's local).
        {ShaderStage::Pixel, testsupport::kUnrolledPixelShader,
         "compiles to 836332 bytes of SPIR-V, more than the 49152 the driver can build in bounded time"},
        {ShaderStage::Pixel, unrolledJustOver.c_str(),
         "compiles to 49320 bytes of SPIR-V, more than the 49152 the driver can build in bounded time"},
        {ShaderStage::Pixel, testsupport::kLocalArrayPixelShader,
         "declares 1048592 bytes of local and private variables, more than the 2048 the driver can build in bounded "
         "time"},
        {ShaderStage::Pixel,
         "float4 main(float4 at : SV_POSITION) : SV_TARGET { float big[512];\n"
         "  [loop] for (int i = 0; i < 512; ++i) big[i] = i * at.x; return big[uint(at.x * at.y) % 512]; }\n",
         "declares 2064 bytes of local and private variables, more than the 2048 the driver can build in bounded time"},
        {ShaderStage::Vertex,
         "static float2x3 kept[2][50];\n"
         "float4 main(float3 p : POSITION, uint i : SV_VertexID) : SV_POSITION {\n"
         "  kept[i % 2][i % 50][0] = p.xyz; return float4(kept[(i + 1) % 2][i % 50][0], 1); }\n",
         "declares 2400 bytes of local and private variables, more than the 2048 the driver can build in bounded time"},
        // A table initialised with constants and written after is a variable like any other.
        {ShaderStage::Pixel, writtenTable.c_str(),
         "declares 2416 bytes of local and private variables, more than the 2048 the driver can build in bounded "
         "time"},
        // Constant tables, which the driver builds spelled out, once in each function that copies
        // them: one just over their cap; Perlin noise and a palette, whose tables are larger however
        // few the copies; skinning from a table of matrices, whose copies the driver builds each;
        // and 16 KB of nested constants written in 1.5 KB.
        {ShaderStage::Pixel, constantsJustOver.c_str(),
         "copies 1040 bytes of constant tables into local variables, more than the 1024 the driver can build in "
         "bounded time"},
        {ShaderStage::Pixel, testsupport::PerlinNoisePixelShader().c_str(),
         "copies 2192 bytes of constant tables into local variables, more than the 1024 the driver can build in "
         "bounded time"},
        {ShaderStage::Pixel, testsupport::PalettePixelShader().c_str(),
         "copies 3072 bytes of constant tables into local variables, more than the 1024 the driver can build in "
         "bounded time"},
        {ShaderStage::Vertex, testsupport::BoneBlendingVertexShader().c_str(),
         "copies 4096 bytes of constant tables into local variables, more than the 1024 the driver can build in "
         "bounded time"},
        {ShaderStage::Pixel, nestedConstants.c_str(),
         "copies 16384 bytes of constant tables into local variables, more than the 1024 the driver can build in "
         "bounded time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::optional<ShaderMisfit> misfit = CheckWithShipped(c.source, c.stage);
        ASSERT_TRUE(misfit.has_value());
        EXPECT_EQ(misfit->stage, c.stage);
        EXPECT_EQ(misfit->reason, c.reason);
    }
}

// A null constant is as large as its type, however few words write it: 4 MiB of float4 table in
// a module of a few hundred bytes, copied once as its initializer.
TEST(ShaderInterface, ANullConstantTableCountsAtItsSizeSpelledOut) {
    const char* assembly =
        "OpCapability Shader\nOpMemoryModel Logical GLSL450\n"
        "OpEntryPoint Fragment %main \"main\" %at %colour\nOpExecutionMode %main OriginUpperLeft\n"
        "OpDecorate %at BuiltIn FragCoord\nOpDecorate %colour Location 0\n"
        "%void = OpTypeVoid\n%action = OpTypeFunction %void\n%float = OpTypeFloat 32\n"
        "%float4 = OpTypeVector %float 4\n%uint = OpTypeInt 32 0\n%entries = OpConstant %uint 262144\n"
        "%table = OpTypeArray %float4 %entries\n%toTable = OpTypePointer Function %table\n"
        "%toEntry = OpTypePointer Function %float4\n%toInput = OpTypePointer Input %float4\n"
        "%toOutput = OpTypePointer Output %float4\n%at = OpVariable %toInput Input\n"
        "%colour = OpVariable %toOutput Output\n%nothing = OpConstantNull %table\n"
        "%main = OpFunction %void None %action\n%start = OpLabel\n"
        "%copy = OpVariable %toTable Function %nothing\n%position = OpLoad %float4 %at\n"
        "%x = OpCompositeExtract %float %position 0\n%index = OpConvertFToU %uint %x\n"
        "%entry = OpAccessChain %toEntry %copy %index\n%value = OpLoad %float4 %entry\n"
        "OpStore %colour %value\nOpReturn\nOpFunctionEnd\n";
    spv_context tools = spvContextCreate(SPV_ENV_VULKAN_1_1);
    spv_binary binary = nullptr;
    ASSERT_EQ(spvTextToBinary(tools, assembly, std::strlen(assembly), &binary, nullptr), SPV_SUCCESS);
    const std::vector<uint32_t> pixel(binary->code, binary->code + binary->wordCount);
    spvBinaryDestroy(binary);
    spvContextDestroy(tools);
    ASSERT_LT(pixel.size() * sizeof(uint32_t), 1024u);

    const std::vector<uint32_t> vertex = Compiled(ShippedSource(ShaderStage::Vertex), ShaderStage::Vertex);
    const std::optional<ShaderMisfit> misfit = FindShaderMisfit(vertex, pixel, testsupport::RequiredDeviceLimits());
    ASSERT_TRUE(misfit.has_value());
    EXPECT_EQ(misfit->stage, ShaderStage::Pixel);
    EXPECT_EQ(misfit->reason,
              "copies 4194304 bytes of constant tables into local variables, more than the 1024 the driver can build "
              "in bounded time");
}

// The locations are the device's own: lavapipe's 128 components are 32 locations.
TEST(ShaderInterface, AStageOutputFitsTheLocationsOfTheDeviceItIsCheckedFor) {
    VkPhysicalDeviceLimits limits = testsupport::RequiredDeviceLimits();
    limits.maxVertexOutputComponents = 128;
    const std::string lastLocation = VertexShaderWriting("[[vk::location(31)]] float4 x : X;");
    const std::optional<ShaderMisfit> fits = CheckWithShipped(lastLocation, ShaderStage::Vertex, limits);
    EXPECT_FALSE(fits.has_value()) << fits->reason;
    const std::optional<ShaderMisfit> past =
        CheckWithShipped(VertexShaderWriting("[[vk::location(32)]] float4 x : X;"), ShaderStage::Vertex, limits);
    ASSERT_TRUE(past.has_value());
    EXPECT_EQ(past->reason,
              "writes an output at location 32, past the 32 locations the device has for a vertex shader's outputs");
    EXPECT_TRUE(CheckWithShipped(lastLocation, ShaderStage::Vertex).has_value());
}

// The words handed over need not be a module of the stage they stand for, nor SPIR-V at all:
// the validator turns those away before the reflection reads them.
TEST(ShaderInterface, WordsThatAreNoModuleOfTheirStageAreTurnedAway) {
    const std::vector<uint32_t> vertex = Compiled(ShippedSource(ShaderStage::Vertex), ShaderStage::Vertex);
    const std::vector<uint32_t> pixel = Compiled(ShippedSource(ShaderStage::Pixel), ShaderStage::Pixel);

    const VkPhysicalDeviceLimits limits = testsupport::RequiredDeviceLimits();
    std::optional<ShaderMisfit> misfit = FindShaderMisfit(vertex, vertex, limits);
    ASSERT_TRUE(misfit.has_value());
    EXPECT_EQ(misfit->stage, ShaderStage::Pixel);
    EXPECT_EQ(misfit->reason, "has no pixel entry point \"main\"");

    misfit = FindShaderMisfit(pixel, pixel, limits);
    ASSERT_TRUE(misfit.has_value());
    EXPECT_EQ(misfit->stage, ShaderStage::Vertex);
    EXPECT_EQ(misfit->reason, "has no vertex entry point \"main\"");

    for (const std::vector<uint32_t>& words :
         {std::vector<uint32_t>{}, std::vector<uint32_t>(vertex.begin(), vertex.begin() + 3),
          std::vector<uint32_t>(64, 0xdeadbeef)}) {
        misfit = FindShaderMisfit(vertex, words, limits);
        ASSERT_TRUE(misfit.has_value());
        EXPECT_EQ(misfit->stage, ShaderStage::Pixel);
        EXPECT_EQ(misfit->reason.rfind("is not a valid SPIR-V module", 0), 0u) << misfit->reason;
    }
}

// Where each loop's controls stand in the module: the word after the merge block and the
// continue target of each OpLoopMerge.
std::vector<std::size_t> LoopControlWords(const std::vector<uint32_t>& words) {
    std::vector<std::size_t> found;
    for (std::size_t at = 5; at < words.size() && (words[at] >> 16) != 0; at += words[at] >> 16) {
        if ((words[at] & 0xffff) == SpvOpLoopMerge) found.push_back(at + 3);
    }
    return found;
}

// The compiler unrolls an [unroll] loop it can count through, and leaves one that exits early
// rolled with the request, which the driver would then carry out in full. The request goes;
// the other controls and their operands, and every other word, stay, and the module still
// passes the check.
TEST(ShaderInterface, AnUnrollRequestLeftOnALoopIsDroppedAndTheRestOfTheModuleKept) {
    const std::vector<uint32_t> compiled = Compiled(
        "float4 main(float4 at : SV_POSITION) : SV_TARGET { float x = at.x;\n"
        "  [unroll] for (int i = 0; i < 100; ++i) { if (x > 50) break; x = x * 1.5f + 1; }\n"
        "  [loop] for (int j = 0; j < 100; ++j) x = sin(x);\n"
        "  for (int k = 0; k < int(at.y); ++k) x += 1;\n"
        "  return x; }\n",
        ShaderStage::Pixel);
    const std::vector<std::size_t> controls = LoopControlWords(compiled);
    ASSERT_EQ(controls.size(), 3u);
    // The first loop also with a dependency length, whose operand follows the controls (in a
    // module of SPIR-V 1.1, which has them).
    std::vector<uint32_t> withOperand = compiled;
    withOperand[1] = 0x00010100;
    withOperand[controls[0]] |= SpvLoopControlDependencyLengthMask;
    withOperand.insert(withOperand.begin() + static_cast<std::ptrdiff_t>(controls[0]) + 1, 4);
    withOperand[controls[0] - 3] += 1 << 16;
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        std::vector<uint32_t> before, after;
    };
    const Case cases[] = {
        {"as compiled", compiled,
         {SpvLoopControlUnrollMask, SpvLoopControlDontUnrollMask, SpvLoopControlMaskNone},
         {SpvLoopControlMaskNone, SpvLoopControlDontUnrollMask, SpvLoopControlMaskNone}},
        {"with an operand after the request", withOperand,
         {SpvLoopControlUnrollMask | SpvLoopControlDependencyLengthMask, SpvLoopControlDontUnrollMask,
          SpvLoopControlMaskNone},
         {SpvLoopControlDependencyLengthMask, SpvLoopControlDontUnrollMask, SpvLoopControlMaskNone}},
    };
    const std::vector<uint32_t> vertex = Compiled(ShippedSource(ShaderStage::Vertex), ShaderStage::Vertex);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::size_t> at = LoopControlWords(c.words);
        ASSERT_EQ(at.size(), c.before.size());
        for (std::size_t loop = 0; loop < at.size(); ++loop) EXPECT_EQ(c.words[at[loop]], c.before[loop]);
        const std::optional<ShaderMisfit> given = FindShaderMisfit(vertex, c.words, testsupport::RequiredDeviceLimits());
        ASSERT_FALSE(given.has_value()) << given->reason;

        std::vector<uint32_t> edited = c.words;
        DropUnrollRequests(edited);
        ASSERT_EQ(edited.size(), c.words.size());
        for (std::size_t word = 0; word < edited.size(); ++word) {
            const auto loop = std::find(at.begin(), at.end(), word);
            const uint32_t expected = loop == at.end() ? c.words[word] : c.after[loop - at.begin()];
            EXPECT_EQ(edited[word], expected) << "word " << word;
        }
        const std::optional<ShaderMisfit> misfit = FindShaderMisfit(vertex, edited, testsupport::RequiredDeviceLimits());
        EXPECT_FALSE(misfit.has_value()) << misfit->reason;
    }
}


// The function-local array variables of a module, by the word each starts at.
std::vector<std::size_t> LocalArrays(const std::vector<uint32_t>& words) {
    std::vector<uint32_t> arrays, toArrays;
    std::vector<std::size_t> at;
    for (std::size_t word = 5; word < words.size() && (words[word] >> 16) != 0; word += words[word] >> 16) {
        const uint32_t opcode = words[word] & 0xffff;
        if (opcode == SpvOpTypeArray) arrays.push_back(words[word + 1]);
        if (opcode == SpvOpTypePointer && words[word + 2] == SpvStorageClassFunction &&
            std::find(arrays.begin(), arrays.end(), words[word + 3]) != arrays.end())
            toArrays.push_back(words[word + 1]);
        if (opcode == SpvOpVariable && std::find(toArrays.begin(), toArrays.end(), words[word + 1]) != toArrays.end())
            at.push_back(word);
    }
    return at;
}

// The compiler copies a static const table at each read at a run-time index; the driver is
// given one variable for them all, in a module that is valid and fits as before. A module with
// one copy is left as it is, and so are copies of a table of matrices.
TEST(ShaderInterface, CopiesOfAConstantTableShareOneVariable) {
    const std::vector<uint32_t> vertex = Compiled(ShippedSource(ShaderStage::Vertex), ShaderStage::Vertex);
    const std::vector<uint32_t> noise = Compiled(testsupport::ValueNoisePixelShader(), ShaderStage::Pixel);
    ASSERT_EQ(LocalArrays(noise).size(), 8u);
    std::vector<uint32_t> shared = noise;
    ShareConstantTables(shared);
    EXPECT_EQ(LocalArrays(shared).size(), 1u);
    EXPECT_LT(shared.size(), noise.size());
    spv_context tools = spvContextCreate(SPV_ENV_VULKAN_1_1);
    spv_diagnostic diagnostic = nullptr;
    EXPECT_EQ(spvValidateBinary(tools, shared.data(), shared.size(), &diagnostic), SPV_SUCCESS)
        << (diagnostic != nullptr ? diagnostic->error : "");
    spvDiagnosticDestroy(diagnostic);
    spvContextDestroy(tools);
    const std::optional<ShaderMisfit> misfit = FindShaderMisfit(vertex, shared, testsupport::RequiredDeviceLimits());
    EXPECT_FALSE(misfit.has_value()) << misfit->reason;

    const auto atTheCaps = std::find_if(
        testsupport::FittingShaders().begin(), testsupport::FittingShaders().end(),
        [](const testsupport::FittingShader& s) { return std::strstr(s.what, "pixel shader at every cap") != nullptr; });
    ASSERT_NE(atTheCaps, testsupport::FittingShaders().end());
    const testsupport::FittingShader kept[] = {
        {"one copy", ShaderStage::Pixel, atTheCaps->source},
        {"copies of a table of matrices", ShaderStage::Vertex, testsupport::BoneBlendingVertexShader().c_str()},
    };
    for (const testsupport::FittingShader& c : kept) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> words = Compiled(c.source, c.stage);
        std::vector<uint32_t> untouched = words;
        ShareConstantTables(untouched);
        EXPECT_EQ(untouched, words);
    }
}

}  // namespace
