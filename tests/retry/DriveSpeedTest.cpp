// The Linux drive speed request (CDROM_SELECT_SPEED) on what the tests have:
// a block device that is no optical drive refuses it with the system's
// reason; a FUSE disc has no drive device to ask.

#include <gtest/gtest.h>

#include "FaultDisc.h"
#include "LoopDevice.h"
#include "TempDir.h"
#include "platform/DriveSpeed.h"

namespace {

using testsupport::TempDir;

TEST(DriveSpeed, ABlockDeviceThatIsNoOpticalDriveRefusesWithTheReason) {
  TempDir dir;
  testsupport::WriteFileBytes(dir / "image.iso", std::string(64 * 2048, 'x'));
  testsupport::LoopDevice loop(dir / "image.iso");
  std::string error;
  auto speed = platform::OpenDriveSpeed(loop.device().string(), error);
  ASSERT_TRUE(speed) << error;
  EXPECT_FALSE(speed->SetReadSpeed(4, error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(speed->SetReadSpeed(platform::kMaximumSpeed, error));
  EXPECT_FALSE(error.empty());
}

TEST(DriveSpeed, AFuseDiscHasNoDriveToAsk) {
  TempDir dir;
  testsupport::FaultDisc disc(dir.path());
  const std::string drive = (disc.mountPoint() / "").string();  // a folder on the disc
  std::string error;
  EXPECT_FALSE(platform::OpenDriveSpeed(drive, error));
  EXPECT_EQ(error, "no drive device for \"" + drive + "\"");
}

}  // namespace
