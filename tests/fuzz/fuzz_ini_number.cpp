// Number fields of the INI file: any text converts or is refused with the conversion's own
// error, and an integer written back as text reads as the same integer.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "app/game_config.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const int32_t value = ini::ParseIniInt(text);
        ini::IniField field;
        ini::FormatIniInt(field, value);
        FUZZ_CHECK(ini::ParseIniInt(field) == value);
    } catch (const std::invalid_argument&) {}
    try {
        (void)ini::ParseIniFloat(ini::IniField(text));
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {}
    return 0;
}
