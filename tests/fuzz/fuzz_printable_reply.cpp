// The leaderboard reply as the console shows it: whatever the server sends, the line holds no
// control byte and no spelling of the access identifier. The input's first line gives the
// identifier, the rest is the reply. Identifiers are what the server hands out (a UUID), so
// the line's bytes are mapped onto letters, digits and "-".
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "scores/printable_reply.h"

namespace {

std::string IdentifierFrom(const std::string& line) {
  static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-";
  std::string identifier;
  for (const char c : line) identifier += kAlphabet[static_cast<unsigned char>(c) % (sizeof kAlphabet - 1)];
  return identifier;
}

bool IsControlByte(const std::string& text, std::size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x20 || c == 0x7F) return true;
  // A C1 control in its UTF-8 form.
  return c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = input.find('\n');
  if (lineEnd == std::string::npos) return 0;
  const std::string accessId = IdentifierFrom(input.substr(0, lineEnd));
  const std::string body = input.substr(lineEnd + 1);

  const std::string shown = PrintableReply(body, accessId);
  for (std::size_t at = 0; at < shown.size(); ++at) FUZZ_CHECK(!IsControlByte(shown, at));
  if (!accessId.empty()) FUZZ_CHECK(shown.find(accessId) == std::string::npos);
  return 0;
}
