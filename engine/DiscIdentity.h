#pragma once
// API: TDiscIdentity is what tells one disc from another: its label, file
// system, serial number and size. ReadDiscIdentity reads it from a drive,
// SameDisc compares two (the swapped-disc check of the save run and of the
// retry of damaged files), FindDiscDrive finds the drive that holds a disc now
// (a disc is recognised by its identity, not by the drive it was read in), and
// DiscText names a disc in one line of text.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/DriveTable.h"

struct TDiscIdentity {
  std::string Label;         // empty when the volume has none
  std::string FileSystem;    // "iso9660", "udf"; empty when no readable volume
  std::uint32_t Serial = 0;  // 0 when the volume has no numeric serial
  std::uint64_t TotalBytes = 0;
  friend bool operator==(const TDiscIdentity&, const TDiscIdentity&) = default;
};

// The identity of the volume in the drive ADrive; empty fields (and size 0)
// for what the drive cannot tell, all of them when it holds no readable disc.
TDiscIdentity ReadDiscIdentity(platform::IDriveTable& ATable, const std::string& ADrive);

// Whether the disc in a drive (AInDrive) is the disc AExpected was read from:
// label, file system, serial and size all alike.
bool SameDisc(const TDiscIdentity& AExpected, const TDiscIdentity& AInDrive);

// The first drive, in the table's order, that holds ADisc now; nothing when
// none does, and never for a disc of no readable volume.
std::optional<std::string> FindDiscDrive(platform::IDriveTable& ATable, const TDiscIdentity& ADisc);

// "BACKUP_2009 [iso9660, 4.70 GB]"; "(no label)" in place of an empty label.
std::string DiscText(const TDiscIdentity& ADisc);
