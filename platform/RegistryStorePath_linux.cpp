// Where the current user's registry store lives on Linux: the XDG
// configuration folder, like the settings of other desktop programs.

#include "platform/RegistrySqlite.h"
#include "platform/SpecialFolders.h"

namespace platform {

// The special folder of per-user settings (APPDATA, $XDG_CONFIG_HOME here).
constexpr std::uint16_t kCsidlAppData = 0x1A;

std::filesystem::path RegistryStorePath() {
  std::string config = SystemSpecialFolders().FolderPath(kCsidlAppData);
  if (config.empty()) config = "/.config";  // an account without a home
  return std::filesystem::path(config) / "Velmora Free" / "registry.sqlite3";
}

}  // namespace platform
