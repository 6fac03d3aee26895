// Mesh pixel shader: the scene's sun on the surface, from the flat material terms the vertex
// shader has already put under the sun's colours; only what changes across a triangle (the
// normal and the direction to the eye) is worked out here.
#pragma pack_matrix(row_major)

struct SceneData {
  float4 sunDirection;
  float4 sunColor;
  float4 sunAmbient;
  float4 camPos;
  float4x4 view;
  float4x4 projection;
};

[[vk::binding(0, 0)]] ConstantBuffer<SceneData> scene : register(b0);

struct PixelIn {
  float4 clipPosition : SV_POSITION;
  [[vk::location(0)]] float3 toEye : TOEYE;
  [[vk::location(1)]] float3 worldNormal : NORMAL;
  [[vk::location(2)]] nointerpolation float3 unlit : UNLIT;
  [[vk::location(3)]] nointerpolation float3 sunlit : SUNLIT;
  [[vk::location(4)]] nointerpolation float4 specular : SPECULAR;  // colour, then exponent
  [[vk::location(5)]] nointerpolation float3 toSun : TOSUN;
};

float4 main(PixelIn input) : SV_TARGET {
  float3 normal = normalize(input.worldNormal);
  float3 toSun = input.toSun;
  float3 toEye = normalize(input.toEye);

  float lambert = saturate(dot(normal, toSun));
  float3 halfway = normalize(toSun + toEye);
  float3 specular = input.specular.rgb * pow(saturate(dot(normal, halfway)), input.specular.w) *
                    (lambert > 0.0f ? 1.0f : 0.0f);

  float3 color = input.unlit + input.sunlit * lambert + specular;
  return float4(saturate(color), 1.0f);
}
