#include "platform/UILanguage.h"
#include "platform/Win32_win.h"

namespace platform {

// The language of the user's Windows interface, which the registry's "LCID"
// value overrides.
std::uint16_t ThreadUILanguage() { return ::GetUserDefaultUILanguage(); }

}  // namespace platform
