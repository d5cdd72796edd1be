// The mount table wakes pollers with POLLPRI|POLLERR when it changes; udev
// sends block events over netlink. Both are gathered into one epoll
// descriptor, which WaitForChange() and the background watch wait on.
//
// Whoever polls the mount table first consumes its change flag, so
// ReadEvents() does not trust the flag: it compares the table's text with
// the text it saw last.

#include "platform/DeviceNotifier.h"

#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "platform/FileDescriptor.h"

namespace platform {

namespace {

std::string ReadAll(int AFd) {
  std::string text;
  char buffer[8192];
  if (::lseek(AFd, 0, SEEK_SET) < 0) return text;
  for (;;) {
    const ssize_t n = ::read(AFd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return text;
}

[[noreturn]] void ThrowErrno(const char* AWhat) {
  throw std::system_error(errno, std::generic_category(), AWhat);
}

constexpr const char* kMountInfo = "/proc/self/mountinfo";

}  // namespace

struct TDeviceNotifier::TImpl {
  FileDescriptor FEpollFd;
  FileDescriptor FMountFd;
  FileDescriptor FStopFd;  // an eventfd that ends the background watch
  std::string FMountText;  // the mount table as last seen
  udev* FUdevContext = nullptr;
  udev_monitor* FMonitor = nullptr;
  std::thread FWatch;

  ~TImpl() {
    if (FMonitor) udev_monitor_unref(FMonitor);
    if (FUdevContext) udev_unref(FUdevContext);
  }

  void Watch(int AFd, std::uint32_t AEvents) {
    epoll_event event{};
    event.events = AEvents;
    event.data.fd = AFd;
    if (::epoll_ctl(FEpollFd.Get(), EPOLL_CTL_ADD, AFd, &event) != 0) ThrowErrno("epoll_ctl");
  }

  // Block events of udev; the notifier carries on without them when udev or
  // netlink is not there.
  void WatchDeviceManager() {
    FUdevContext = udev_new();
    if (!FUdevContext) return;
    FMonitor = udev_monitor_new_from_netlink(FUdevContext, "udev");
    if (FMonitor &&
        udev_monitor_filter_add_match_subsystem_devtype(FMonitor, "block", nullptr) >= 0 &&
        udev_monitor_enable_receiving(FMonitor) >= 0) {
      const int fd = udev_monitor_get_fd(FMonitor);
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
        Watch(fd, EPOLLIN);
        return;
      }
    }
    if (FMonitor) udev_monitor_unref(FMonitor);
    FMonitor = nullptr;
  }

  bool DrainDeviceManager() {
    bool any = false;
    while (FMonitor) {
      udev_device* device = udev_monitor_receive_device(FMonitor);
      if (!device) break;
      udev_device_unref(device);
      any = true;
    }
    return any;
  }

  bool MountTableChanged() {
    std::string text = ReadAll(FMountFd.Get());
    if (text == FMountText) return false;
    FMountText = std::move(text);
    return true;
  }

  bool ReadEvents() {
    // Consumes the readiness of the descriptors; what changed is decided below.
    epoll_event events[4];
    ::epoll_wait(FEpollFd.Get(), events, 4, 0);
    const bool devices = DrainDeviceManager();
    const bool mounts = MountTableChanged();
    return devices || mounts;
  }

  // The background watch: waits on the epoll descriptor and the stop event.
  void RunWatch(const std::function<void()>& AOnChange) {
    pollfd waits[2] = {{FEpollFd.Get(), POLLIN, 0}, {FStopFd.Get(), POLLIN, 0}};
    for (;;) {
      if (::poll(waits, 2, -1) < 0 && errno != EINTR) return;
      if (waits[1].revents != 0) return;
      if (waits[0].revents != 0 && ReadEvents()) AOnChange();
    }
  }
};

TDeviceNotifier::TDeviceNotifier() : FImpl(std::make_unique<TImpl>()) {
  FImpl->FEpollFd.Reset(::epoll_create1(EPOLL_CLOEXEC));
  if (!FImpl->FEpollFd.IsOpen()) ThrowErrno("epoll_create1");
  FImpl->FMountFd.Reset(::open(kMountInfo, O_RDONLY | O_CLOEXEC));
  if (!FImpl->FMountFd.IsOpen()) ThrowErrno("open mount table");
  FImpl->FMountText = ReadAll(FImpl->FMountFd.Get());
  FImpl->Watch(FImpl->FMountFd.Get(), EPOLLPRI | EPOLLERR);
  FImpl->WatchDeviceManager();
}

TDeviceNotifier::~TDeviceNotifier() {
  if (!FImpl->FWatch.joinable()) return;
  const std::uint64_t one = 1;
  while (::write(FImpl->FStopFd.Get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
  FImpl->FWatch.join();
}

bool TDeviceNotifier::WatchesDeviceManager() const { return FImpl->FMonitor != nullptr; }

bool TDeviceNotifier::ReadEvents() { return FImpl->ReadEvents(); }

bool TDeviceNotifier::WaitForChange(std::chrono::milliseconds ATimeout) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  for (;;) {
    if (ReadEvents()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    epoll_event event{};
    const int n = ::epoll_wait(FImpl->FEpollFd.Get(), &event, 1, static_cast<int>(left.count()));
    if (n < 0 && errno != EINTR) return false;
  }
}

void TDeviceNotifier::WatchInBackground(std::function<void()> AOnChange) {
  if (FImpl->FWatch.joinable()) return;  // one watch per notifier
  FImpl->FStopFd.Reset(::eventfd(0, EFD_CLOEXEC));
  if (!FImpl->FStopFd.IsOpen()) ThrowErrno("eventfd");
  FImpl->FWatch = std::thread(
      [impl = FImpl.get(), onChange = std::move(AOnChange)] { impl->RunWatch(onChange); });
}

}  // namespace platform
