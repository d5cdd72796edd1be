#pragma once
// Tells when drives may have come or gone: on Linux the kernel's mount table
// changed or the device manager reported a block device added, removed or
// changed (a disc inserted or ejected); on Windows a volume or an optical
// drive arrived or left, or the set of drive letters changed. The wizard
// refreshes its drive table then.
//
// A window calls WatchInBackground() and posts from the callback to its own
// thread; a command-line program calls WaitForChange().

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class TDeviceNotifier {
 public:
  // Starts watching. Without a device manager (udev on Linux, as in
  // containers and CI) the mount table alone is watched. Throws
  // std::system_error when nothing can be watched.
  TDeviceNotifier();
  ~TDeviceNotifier();  // ends the watch, the background one too
  TDeviceNotifier(const TDeviceNotifier&) = delete;
  TDeviceNotifier& operator=(const TDeviceNotifier&) = delete;

  // Drains pending events without waiting; true when a change may have
  // happened since the last call.
  bool ReadEvents();
  // Waits up to ATimeout for a change; true when one came.
  bool WaitForChange(std::chrono::milliseconds ATimeout);
  // Whether the device manager's events are watched too.
  bool WatchesDeviceManager() const;

  // From now on calls AOnChange, on a thread of the notifier's own, each
  // time a change may have happened, until the notifier goes. ReadEvents()
  // and WaitForChange() are for callers that do not watch in the background.
  void WatchInBackground(std::function<void()> AOnChange);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace platform
