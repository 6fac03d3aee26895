// Mesh pixel shader: the scene's sun on the instance's material, which the vertex shader
// hands over as flat values. The diffuse term is kept bright across the board (a soft wrap of
// the sun) so the pieces read clearly by colour when the camera looks straight down on them.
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
  [[vk::location(0)]] float3 worldPosition : WORLDPOS;
  [[vk::location(1)]] float3 worldNormal : NORMAL;
  [[vk::location(2)]] nointerpolation float3 diffuse : DIFFUSE;
  [[vk::location(3)]] nointerpolation float4 specular : SPECULAR;  // colour, then exponent
  [[vk::location(4)]] nointerpolation float3 ambient : AMBIENT;
  [[vk::location(5)]] nointerpolation float3 emissive : EMISSIVE;
};

float4 main(PixelIn input) : SV_TARGET {
  float3 normal = normalize(input.worldNormal);
  float3 toSun = normalize(-scene.sunDirection.xyz);
  float3 toEye = normalize(scene.camPos.xyz - input.worldPosition);

  float lambert = saturate(dot(normal, toSun));
  float3 diffuse = input.diffuse * scene.sunColor.rgb * (0.35f + 0.65f * lambert);
  float3 ambient = (input.diffuse + input.ambient) * scene.sunAmbient.rgb;

  float3 halfway = normalize(toSun + toEye);
  float shininess = max(input.specular.w, 1.0f);
  float3 specular = input.specular.rgb * scene.sunColor.rgb * pow(saturate(dot(normal, halfway)), shininess) *
                    (lambert > 0.0f ? 1.0f : 0.0f);

  float3 color = ambient + diffuse + specular + input.emissive;
  return float4(saturate(color), 1.0f);
}
