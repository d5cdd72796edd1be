/*
 * Writes the bytes to the sibling temporary file in an inner scope, so the stream is closed before
 * the rename moves it over the target; after either failure the temporary is removed and false
 * returned.
 */
#include "platform/ReplaceFile.h"

#include <fstream>
#include <system_error>

namespace platform {

std::filesystem::path ReplacementOf(const std::filesystem::path& APath) {
  auto temporary = APath;
  temporary += ".new";
  return temporary;
}

bool ReplaceFile(const std::filesystem::path& APath, std::string_view ABytes, std::string& AError) {
  const auto temporary = ReplacementOf(APath);
  std::error_code ec;
  std::filesystem::remove(temporary, ec);
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
    out.flush();
    // Tested after flush, so a failure of any buffered write shows in the stream state.
    written = static_cast<bool>(out);
  }
  if (!written) {
    AError = "cannot write \"" + temporary.string() + "\"";
  } else {
    // The same ec is reused, so only the rename's outcome decides success.
    std::filesystem::rename(temporary, APath, ec);
    if (!ec) return true;
    AError = ec.message();
  }
  std::filesystem::remove(temporary, ec);
  return false;
}

}  // namespace platform
