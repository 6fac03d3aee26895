// Mesh vertex shader: one instance per draw, its record chosen by the instance index (which
// includes the draw's first instance). Matrices are row-major, for row vectors. Everything the
// lighting needs that is the same across a mesh (the material under the sun's colours) is
// worked out here once per vertex and handed over as flat values: the software rasteriser
// runs the pixel shader about a hundred times more often than this one.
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
  [[vk::location(0)]] float3 toEye : TOEYE;  // unnormalised: it varies linearly across a triangle
  [[vk::location(1)]] float3 worldNormal : NORMAL;
  [[vk::location(2)]] nointerpolation float3 unlit : UNLIT;        // ambient, emissive and the diffuse floor
  [[vk::location(3)]] nointerpolation float3 sunlit : SUNLIT;      // the diffuse share the sun's angle scales
  [[vk::location(4)]] nointerpolation float4 specular : SPECULAR;  // colour under the sun, then exponent
  [[vk::location(5)]] nointerpolation float3 toSun : TOSUN;  // the same everywhere: normalised once per vertex
};

VertexOut main(VertexIn input) {
  GPUInstance record = instances[input.instance];
  // The whole homogeneous point goes through: piece transforms carry a w other than 1 in
  // their translation row, and rebuilding w as 1 would move and scale the pieces.
  float4 world = mul(float4(input.position, 1.0f), record.transform);
  VertexOut output;
  output.clipPosition = mul(mul(world, scene.view), scene.projection);
  float3 worldPosition = world.xyz / (abs(world.w) > 1e-6f ? world.w : 1.0f);
  output.toEye = scene.camPos.xyz - worldPosition;
  output.worldNormal = mul(float4(input.normal, 0.0f), record.transform).xyz;
  // The diffuse term is kept bright across the board (a soft wrap of the sun) so the pieces
  // read clearly by colour when the camera looks straight down on them.
  float3 diffuse = record.diffuse * scene.sunColor.rgb;
  output.unlit = (record.diffuse + record.ambient) * scene.sunAmbient.rgb + record.emissive + 0.35f * diffuse;
  output.sunlit = 0.65f * diffuse;
  output.specular = float4(record.specular * scene.sunColor.rgb, max(record.specularExponent, 1.0f));
  output.toSun = normalize(-scene.sunDirection.xyz);
  return output;
}
