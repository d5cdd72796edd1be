// The special folders on Windows: the shell's own, by their CSIDL numbers.

#include "platform/SpecialFolders.h"
#include "platform/Win32_win.h"

#include <shlobj.h>

namespace platform {

namespace {

class TWinSpecialFolders final : public ISpecialFolders {
 public:
  std::string FolderPath(std::uint16_t ACsidl) const override {
    wchar_t path[MAX_PATH] = {};
    // A folder that does not exist yet is named all the same; a virtual
    // folder (the Control Panel, the printers) has no path.
    if (FAILED(::SHGetFolderPathW(nullptr, ACsidl, nullptr, SHGFP_TYPE_CURRENT, path)))
      return std::string();
    std::wstring text = path;
    while (text.size() > 3 && text.back() == L'\\') text.pop_back();
    return Utf8FromWide(text);
  }
};

}  // namespace

const ISpecialFolders& SystemSpecialFolders() {
  static const TWinSpecialFolders kFolders;
  return kFolders;
}

}  // namespace platform
