// Mesh vertex shader: one instance per draw, its record chosen by the instance index (which
// includes the draw's first instance). Matrices are row-major, for row vectors. The material
// goes on to the pixel shader as flat values: read once per vertex here, it costs the
// software rasteriser far less than a record read for every pixel.
#pragma pack_matrix(row_major)

struct SceneData {
  float4 sunDirection;
  float4 sunColor;
  float4 sunAmbient;
  float4 camPos;
  float4x4 view;
  float4x4 projection;
};

struct GPUInstance {
  float4x4 transform;
  float3 diffuse;
  float dissolve;
  float3 specular;
  float specularExponent;
  float3 ambient;
  float sharpness;
  float3 transmissionFilter;
  float opticalDensity;
  float3 emissive;
  uint illuminationModel;
};

[[vk::binding(0, 0)]] ConstantBuffer<SceneData> scene : register(b0);
[[vk::binding(1, 0)]] StructuredBuffer<GPUInstance> instances : register(t1);

struct VertexIn {
  [[vk::location(0)]] float3 position : POSITION;
  [[vk::location(1)]] float2 uv : TEXCOORD0;
  [[vk::location(2)]] float3 normal : NORMAL;
  uint instance : SV_InstanceID;
};

struct VertexOut {
  float4 clipPosition : SV_POSITION;
  [[vk::location(0)]] float3 worldPosition : WORLDPOS;
  [[vk::location(1)]] float3 worldNormal : NORMAL;
  [[vk::location(2)]] nointerpolation float3 diffuse : DIFFUSE;
  [[vk::location(3)]] nointerpolation float4 specular : SPECULAR;  // colour, then exponent
  [[vk::location(4)]] nointerpolation float3 ambient : AMBIENT;
  [[vk::location(5)]] nointerpolation float3 emissive : EMISSIVE;
};

VertexOut main(VertexIn input) {
  GPUInstance record = instances[input.instance];
  // The whole homogeneous point goes through: piece transforms carry a w other than 1 in
  // their translation row, and rebuilding w as 1 would move and scale the pieces.
  float4 world = mul(float4(input.position, 1.0f), record.transform);
  VertexOut output;
  output.clipPosition = mul(mul(world, scene.view), scene.projection);
  output.worldPosition = world.xyz / (abs(world.w) > 1e-6f ? world.w : 1.0f);
  output.worldNormal = mul(float4(input.normal, 0.0f), record.transform).xyz;
  output.diffuse = record.diffuse;
  output.specular = float4(record.specular, record.specularExponent);
  output.ambient = record.ambient;
  output.emissive = record.emissive;
  return output;
}
