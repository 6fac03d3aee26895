# The mesh shaders, compiled from HLSL by the renderer at start-up.
vexbane_stage_asset(VertexShader.hlsl Shaders/VertexShader.hlsl)
vexbane_stage_asset(PixelShader.hlsl Shaders/PixelShader.hlsl)
