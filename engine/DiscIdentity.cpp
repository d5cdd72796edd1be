/*
 * Reads a drive's volume information and disk space into one identity record, compares two
 * identities field by field through the defaulted equality, and searches the drive table for the
 * drive whose disc now has a remembered identity. FindDiscDrive reads each candidate drive's
 * identity afresh, so a disc is found by what it holds, not by where it was read.
 */
#include "engine/DiscIdentity.h"

#include "engine/Drives.h"

TDiscIdentity ReadDiscIdentity(platform::IDriveTable& ATable, const std::string& ADrive) {
  TVolumeInformationRecord rec;
  ReadVolumeInformation(ATable, ADrive, rec);
  TDiskSpace space;
  ReadDiskSpace(ATable, ADrive, space);
  return {.Label = rec.VolumeName,
          .FileSystem = rec.FileSystemName,
          .Serial = rec.SerialNumber,
          .TotalBytes = space.TotalBytes};
}

bool SameDisc(const TDiscIdentity& AExpected, const TDiscIdentity& AInDrive) {
  return AExpected == AInDrive;
}

std::optional<std::string> FindDiscDrive(platform::IDriveTable& ATable,
                                         const TDiscIdentity& ADisc) {
  // Without a readable volume there is nothing to recognise the disc by: an empty drive reads with
  // the same empty fields.
  if (ADisc.FileSystem.empty()) return std::nullopt;
  // An exception from listing or from reading any one drive ends the whole search, so later drives
  // are not tried.
  try {
    for (const auto& drive : ATable.ListDrives()) {
      // A share that does not answer would stall the search; discs are never on one.
      if (drive.designator.empty() || drive.type == platform::DriveTypeCode::Network) continue;
      if (SameDisc(ADisc, ReadDiscIdentity(ATable, drive.designator))) return drive.designator;
    }
  } catch (const std::exception&) {
    // No drive table: no drive holds the disc.
  }
  return std::nullopt;
}

std::string DiscText(const TDiscIdentity& ADisc) {
  std::string text = ADisc.Label.empty() ? "(no label)" : ADisc.Label;
  text += " [" + (ADisc.FileSystem.empty() ? std::string("no file system") : ADisc.FileSystem);
  // A size of 0 means the drive could not tell it, so no size is shown.
  if (ADisc.TotalBytes > 0)
    text += ", " + FormatSize(static_cast<std::int64_t>(ADisc.TotalBytes), ".");
  return text + "]";
}
