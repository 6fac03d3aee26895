# shaderc's pkg-config file leaves glslang unresolved; the combined archive plus glslang's
# static parts is the set that links and runs. Shared by the game and the fuzz project.
find_package(Threads REQUIRED)
add_library(vexbane_shaderc INTERFACE)
target_link_libraries(vexbane_shaderc INTERFACE
  -Wl,--start-group shaderc_combined glslang MachineIndependent GenericCodeGen OSDependent
  OGLCompiler SPIRV HLSL SPIRV-Tools-opt SPIRV-Tools -Wl,--end-group Threads::Threads)
