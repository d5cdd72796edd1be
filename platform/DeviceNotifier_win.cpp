// Device arrival and removal on Windows: a message-only window on a thread of
// the notifier's own, registered for the device interfaces of volumes and
// CD-ROM drives (RegisterDeviceNotification), receives WM_DEVICECHANGE. A
// timer compares the set of drive letters as well, which changes without a
// device (a network drive mapped, a folder substituted).

#include "platform/DeviceNotifier.h"
#include "platform/Win32_win.h"

#include <dbt.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The interface classes of volumes and of CD-ROM drives.
constexpr GUID kVolumeInterface = {
    0x53f5630d, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};
constexpr GUID kCdRomInterface = {
    0x53f56308, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};

// The WM_TIMER id that WindowProc tests to tell the drive-letter check from other timers.
constexpr UINT_PTR kLetterTimer = 1;
constexpr UINT kLetterPeriodMs = 1000;
constexpr const wchar_t* kWindowClass = L"VelmoraDeviceNotifier";

}  // namespace

// The window thread writes FWindow, FRegistrations and FLetters; the caller reads them only after
// the constructor has waited on FStarted. FMutex guards FPending, FStarted, FStartError and
// FOnChange.
struct TDeviceNotifier::TImpl {
  std::thread FThread;
  HWND FWindow = nullptr;
  std::vector<HDEVNOTIFY> FRegistrations;
  DWORD FLetters = 0;
  std::mutex FMutex;
  std::condition_variable FChanged;
  // Several reports between two reads collapse into a single pending change.
  bool FPending = false;
  bool FStarted = false;
  DWORD FStartError = 0;
  std::function<void()> FOnChange;  // set before the thread reports anything

  // Runs on the window thread. The callback is copied under the lock and called outside it, so the
  // callback may call ReadEvents, which takes FMutex, without deadlocking.
  void Report() {
    std::function<void()> onChange;
    {
      const std::lock_guard<std::mutex> lock(FMutex);
      FPending = true;
      onChange = FOnChange;
    }
    FChanged.notify_all();
    if (onChange) onChange();
  }

  static LRESULT CALLBACK WindowProc(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
    // Stays null until Run stores the pointer, so messages sent while the window is being created
    // fall through to DefWindowProcW.
    auto* self = reinterpret_cast<TImpl*>(::GetWindowLongPtrW(AWindow, GWLP_USERDATA));
    if (self && AMessage == WM_DEVICECHANGE &&
        (AWParam == DBT_DEVICEARRIVAL || AWParam == DBT_DEVICEREMOVECOMPLETE ||
         AWParam == DBT_DEVNODES_CHANGED)) {
      self->Report();
      return TRUE;
    }
    if (self && AMessage == WM_TIMER && AWParam == kLetterTimer) {
      // One bit per letter: mapping Z: sets bit 25, the mask differs from FLetters, and Report
      // fires once.
      const DWORD letters = ::GetLogicalDrives();
      if (letters != self->FLetters) {
        self->FLetters = letters;
        self->Report();
      }
      return 0;
    }
    return ::DefWindowProcW(AWindow, AMessage, AWParam, ALParam);
  }

  void Register(const GUID& AInterface) {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = AInterface;
    // A refused registration is dropped, so zero, one or two handles may be kept.
    if (HDEVNOTIFY registration =
            ::RegisterDeviceNotificationW(FWindow, &filter, DEVICE_NOTIFY_WINDOW_HANDLE))
      FRegistrations.push_back(registration);
  }

  // The window's thread: makes the window, says whether that worked, and
  // pumps its messages until WM_QUIT.
  void Run() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TImpl::WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);  // fails harmlessly when another notifier registered it
    FWindow = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
    // Read at once, before later calls can overwrite the last error.
    const DWORD error = FWindow ? 0 : ::GetLastError();
    if (FWindow) {
      // Taken before the timer starts, so the first tick reports only real changes.
      FLetters = ::GetLogicalDrives();
      ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      Register(kVolumeInterface);
      Register(kCdRomInterface);
      ::SetTimer(FWindow, kLetterTimer, kLetterPeriodMs, nullptr);
    }
    {
      const std::lock_guard<std::mutex> lock(FMutex);
      FStartError = error;
      FStarted = true;
    }
    FChanged.notify_all();
    // On failure the thread ends here; the constructor joins it and throws.
    if (!FWindow) return;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
    // Cleanup runs on this thread because a window must be destroyed by the thread that created
    // it.
    for (HDEVNOTIFY registration : FRegistrations) ::UnregisterDeviceNotification(registration);
    ::KillTimer(FWindow, kLetterTimer);
    ::DestroyWindow(FWindow);
  }
};

TDeviceNotifier::TDeviceNotifier() : FImpl(std::make_unique<TImpl>()) {
  FImpl->FThread = std::thread([impl = FImpl.get()] { impl->Run(); });
  std::unique_lock<std::mutex> lock(FImpl->FMutex);
  // The predicate covers both a notify that comes before the wait and spurious wakeups.
  FImpl->FChanged.wait(lock, [this] { return FImpl->FStarted; });
  if (FImpl->FStartError != 0) {
    const DWORD error = FImpl->FStartError;
    lock.unlock();
    FImpl->FThread.join();
    throw std::system_error(static_cast<int>(error), std::system_category(),
                            "CreateWindowEx (device notifications)");
  }
}

TDeviceNotifier::~TDeviceNotifier() {
  ::PostMessageW(FImpl->FWindow, WM_QUIT, 0, 0);
  FImpl->FThread.join();
}

// Counts only device registrations; the drive-letter timer runs either way.
bool TDeviceNotifier::WatchesDeviceManager() const { return !FImpl->FRegistrations.empty(); }

bool TDeviceNotifier::ReadEvents() {
  const std::lock_guard<std::mutex> lock(FImpl->FMutex);
  // Clears the flag while returning it; two reports before one call give one true.
  return std::exchange(FImpl->FPending, false);
}

bool TDeviceNotifier::WaitForChange(std::chrono::milliseconds ATimeout) {
  std::unique_lock<std::mutex> lock(FImpl->FMutex);
  // Returns at once if a change is already pending, and consumes it; false only when the timeout
  // passes with none.
  if (!FImpl->FChanged.wait_for(lock, ATimeout, [this] { return FImpl->FPending; })) return false;
  FImpl->FPending = false;
  return true;
}

void TDeviceNotifier::WatchInBackground(std::function<void()> AOnChange) {
  const std::lock_guard<std::mutex> lock(FImpl->FMutex);
  // No extra thread is started here: later reports call this on the window thread. A second call
  // replaces the callback, and an empty function stops the calls.
  FImpl->FOnChange = std::move(AOnChange);
}

}  // namespace platform
