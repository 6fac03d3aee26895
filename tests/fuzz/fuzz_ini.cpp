// The INI parser: any text is read or refused with its logic_error, and a document that was
// read, saved and read again has the same sections, keys and values.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/game_config.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ini::IniFile document;
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    try {
        document.ParseIniStream(text);
    } catch (const std::logic_error&) { return 0; }
    std::ostringstream saved;
    document.WriteIniStream(saved);
    ini::IniFile reread;
    std::istringstream savedText(saved.str());
    try {
        reread.ParseIniStream(savedText);
    } catch (const std::logic_error&) { FUZZ_CHECK(!"a saved document must read again"); }
    FUZZ_CHECK(static_cast<const ini::IniFile::Base&>(reread) == static_cast<const ini::IniFile::Base&>(document));
    return 0;
}
