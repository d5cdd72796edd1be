// The drive table on Windows: the drive letters of GetLogicalDrives, each
// designated by its root folder ("D:\"), with the system's own drive types
// (whose numbers the type codes keep) and volume information. The system's
// "insert a disc" box is turned off around every query, so that an empty
// drive answers "no volume" instead of asking the user.

#include "platform/DriveTable.h"
#include "platform/PathText.h"
#include "platform/Win32_win.h"

namespace platform {

namespace {

class TNoErrorBoxes {
 public:
  TNoErrorBoxes() { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &FOld); }
  ~TNoErrorBoxes() { ::SetThreadErrorMode(FOld, nullptr); }
  TNoErrorBoxes(const TNoErrorBoxes&) = delete;
  TNoErrorBoxes& operator=(const TNoErrorBoxes&) = delete;

 private:
  DWORD FOld = 0;
};

// A designator or any absolute folder, with the trailing delimiter the
// volume calls want.
std::wstring RootOf(const std::string& ADesignator) {
  std::wstring root = WideFromUtf8(ADesignator);
  if (!root.empty() && root.back() != L'\\') root.push_back(L'\\');
  return root;
}

class TWinDriveTable final : public IDriveTable {
 public:
  std::vector<DriveListing> ListDrives() override {
    const TNoErrorBoxes quiet;
    std::vector<DriveListing> drives;
    const DWORD letters = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
      if ((letters & (1u << i)) == 0) continue;
      const std::string designator = std::string(1, static_cast<char>('A' + i)) + ":\\";
      const UINT type = ::GetDriveTypeW(WideFromUtf8(designator).c_str());
      drives.push_back({designator, type <= DRIVE_RAMDISK ? static_cast<DriveTypeCode>(type)
                                                          : DriveTypeCode::Unknown});
    }
    return drives;
  }

  bool QueryVolume(const std::string& ADesignator, VolumeInfo& AInfo) override {
    const TNoErrorBoxes quiet;
    wchar_t label[MAX_PATH + 1] = {}, fileSystem[MAX_PATH + 1] = {};
    DWORD serial = 0, maximumLength = 0, flags = 0;
    if (!::GetVolumeInformationW(RootOf(ADesignator).c_str(), label, MAX_PATH + 1, &serial,
                                 &maximumLength, &flags, fileSystem, MAX_PATH + 1))
      return false;
    AInfo.label = Utf8FromWide(label);
    AInfo.serialNumber = serial;
    AInfo.maximumComponentLength = maximumLength;
    AInfo.fileSystemFlags = flags;
    AInfo.fileSystemName = Utf8FromWide(fileSystem);
    return true;
  }

  std::optional<DiskSpace> QueryDiskSpace(const std::string& ADesignator) override {
    const TNoErrorBoxes quiet;
    ULARGE_INTEGER available{}, total{};
    if (!::GetDiskFreeSpaceExW(RootOf(ADesignator).c_str(), &available, &total, nullptr))
      return std::nullopt;
    return DiskSpace{available.QuadPart, total.QuadPart};
  }
};

}  // namespace

IDriveTable& SystemDriveTable() {
  static TWinDriveTable table;
  return table;
}

}  // namespace platform
