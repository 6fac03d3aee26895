#pragma once
// Pixel shaders whose preprocessing runs away: forty macros, each twice the one before. One is
// a sum of 2^40 terms, which grows the compiler's memory by about 100 MB a second; the other
// is 2^40 empty statements, which holds a core with little memory.
#include <string>

namespace testsupport {

inline std::string RunawayShaderSource(bool growing) {
    std::string source = growing ? "#define A0 (1+1)\n" : "#define A0 ;\n";
    for (int i = 1; i <= 40; ++i) {
        const std::string before = "A" + std::to_string(i - 1);
        source += "#define A" + std::to_string(i) + " " +
                  (growing ? "(" + before + "+" + before + ")" : before + " " + before) + "\n";
    }
    return source +
           (growing ? "float4 main() : SV_TARGET { return A40; }\n" : "float4 main() : SV_TARGET { A40 return 1; }\n");
}

}  // namespace testsupport
