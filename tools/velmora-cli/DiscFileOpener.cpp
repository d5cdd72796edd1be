/*
 * Opens one file of a disc or image at its extents on the device. It accepts only the single name
 * "DEVICE:/PATH" built at construction, and keeps the last failure so the caller can report it.
 */
#include "DiscFileOpener.h"

#include "platform/DeviceExtentFile.h"
#include "platform/PathText.h"

namespace cli {

DiscFileOpener::DiscFileOpener(std::filesystem::path deviceOrImage, std::string pathOnDisc)
    : FDeviceOrImage(std::move(deviceOrImage)),
      FPathOnDisc(pathOnDisc.starts_with('/') ? std::move(pathOnDisc) : "/" + pathOnDisc),
      FSourceName(
          platform::PathFromUtf8(platform::Utf8FromPath(FDeviceOrImage) + ":" + FPathOnDisc)) {}

std::unique_ptr<platform::IUnbufferedFile> DiscFileOpener::Open(const std::filesystem::path& path,
                                                                std::string& error) {
  std::unique_ptr<platform::IUnbufferedFile> file;
  if (path != FSourceName)
    error = "only " + platform::Utf8FromPath(FSourceName) + " can be opened, not " +
            platform::Utf8FromPath(path);
  else
    file = platform::OpenOnDevice(FDeviceOrImage, FPathOnDisc, error);
  // FWhyNot keeps the latest failure, including a refused name, for the caller to report after the
  // copy.
  if (!file) FWhyNot = error;
  return file;
}

}  // namespace cli
