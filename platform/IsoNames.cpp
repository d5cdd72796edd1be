// The names the driver shows for a record: Rock Ridge, Joliet (dir.c,
// joliet.c) or plain ISO 9660 names, and the mount options that choose them.

#include "platform/IsoDisc.h"
#include "platform/MountTable.h"
#include "platform/Unicode.h"

namespace platform {

namespace {

// Joliet identifiers hold big-endian UTF-16, so each unit is built from two bytes with the high
// byte first. For example, the bytes 0x00 0x41 give 'A'. An odd byte count, any surrogate or a NUL
// unit makes the whole name fail, and NameOf then marks the record untranslatable.
bool Utf16ToUtf8(std::string_view be, std::string& out) {
  if (be.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < be.size(); i += 2) {
    const unsigned u =
        static_cast<unsigned char>(be[i]) << 8 | static_cast<unsigned char>(be[i + 1]);
    // Characters outside the basic plane come out differently under the
    // driver's default table and its utf8 option.
    if (u >= 0xD800 && u <= 0xDFFF) return false;
    if (u == 0) return false;
    AppendUtf8(out, u);
  }
  return true;
}

}  // namespace

// With map off the identifier comes back unchanged. Otherwise the name is cut at the first NUL,
// ASCII capitals are lowered, a final ";1" or ".;1" is dropped, and any other ';' or '/' becomes
// '.'. For example, "README.TXT;1" stops at the ';' where i+2 equals the length and gives
// "readme.txt", and "FOO.;1" stops at the '.' and gives "foo".
std::string PlainIsoName(std::string_view identifier, bool mapNormal) {
  if (!mapNormal) return std::string(identifier);
  std::string out;
  const std::size_t len = identifier.size();
  for (std::size_t i = 0; i < len; ++i) {
    char c = identifier[i];
    if (c == '\0') break;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '.' && i + 3 == len && identifier[i + 1] == ';' && identifier[i + 2] == '1') break;
    if (c == ';' && i + 2 == len && identifier[i + 1] == '1') break;
    if (c == ';' || c == '/') c = '.';
    out += c;
  }
  return out;
}

// After decoding, a final ";1" is removed only when something comes before it. Trailing dots are
// then removed while at least two bytes remain, so "NAME.;1" becomes "NAME" and a lone "." stays
// as it is. The limit applies to the UTF-8 byte length, not to the UTF-16 units.
std::optional<std::string> JolietName(std::string_view identifier) {
  std::string out;
  if (!Utf16ToUtf8(identifier, out)) return std::nullopt;
  if (out.size() > 2 && out[out.size() - 2] == ';' && out.back() == '1') out.resize(out.size() - 2);
  while (out.size() >= 2 && out.back() == '.') out.pop_back();
  // The driver keeps the length in a byte.
  if (out.size() > 255) return std::nullopt;
  return out;
}

// Options are split at their first '=' and applied in order, so a later option overrides an
// earlier one, and keys not listed here are ignored. Options whose effect this reader does not
// reproduce (an unknown map value, session, sbsector, cruft) reject the whole mount with a reason.
std::optional<IsoNaming> IsoNamingFromMountOptions(std::string_view options, std::string& whyNot) {
  IsoNaming naming;
  for (const auto option : SplitMountOptions(options)) {
    const std::string item(option);
    const auto eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    if (key == "norock") {
      naming.rockRidge = false;
    } else if (key == "nojoliet") {
      naming.joliet = false;
    } else if (key == "hide") {
      naming.hideHidden = true;
    } else if (key == "showassoc" || key == "unhide") {
      naming.showAssociated = true;
    } else if (key == "map") {
      if (value == "n" || value == "normal") {
        naming.mapNormal = true;
      } else if (value == "o" || value == "off") {
        naming.mapNormal = false;
      } else {
        whyNot = "the mount maps names with map=" + value;
        return std::nullopt;
      }
    } else if (key == "check") {
      // A check value other than relaxed or strict leaves the current setting as it is.
      if (value == "r" || value == "relaxed")
        naming.check = 'r';
      else if (value == "s" || value == "strict")
        naming.check = 's';
    } else if (key == "iocharset") {
      // Any other charset, including one given as an empty value, clears the flag rather than
      // keeping it.
      naming.iocharsetUtf8 = value == "utf8" || value == "utf-8";
    } else if (key == "session" || key == "sbsector") {
      whyNot = "the mount names a session (" + item + ")";
      return std::nullopt;
    } else if (key == "cruft") {
      whyNot = "the mount cuts file sizes (cruft)";
      return std::nullopt;
    }
  }
  return naming;
}

namespace isodisc {

// Precedence is as follows. An RE field hides the entry, returning a nullopt name. Unreadable
// fields or an overlong Rock Ridge name give an empty, untranslatable name. A non-empty NM name
// wins. Otherwise the lookup falls through to Joliet, or to the plain name, with any CL link still
// carried along.
Shown NameOf(const SectorSource& disc, const Tree& tree, const IsoNaming& naming, const Record& r) {
  Shown shown;
  if (tree.rock) {
    const RockFields f = ParseRock(disc, r.systemUse, tree.rockSkip);
    if (f.relocated) return shown;
    if (f.unreadable || f.nameTooLong) {
      shown.untranslatable = true;
      shown.name = std::string();
      return shown;
    }
    shown.childLink = f.childLink;
    if (!f.name.empty()) {
      shown.name = f.name;
      return shown;
    }
  }
  if (tree.joliet) {
    shown.name = JolietName(r.identifier);
    if (!shown.name) {
      shown.untranslatable = true;
      shown.name = std::string();
    }
    return shown;
  }
  shown.name = PlainIsoName(r.identifier, naming.mapNormal);
  return shown;
}

// Only bytes are compared, so a byte inside a UTF-8 sequence can change too. For example, 0xC3,
// the lead byte of 'É', becomes 0xE3. The byte 0xD7 is skipped, and nothing from 0xDF upward is
// changed.
std::string FoldLikeKernel(std::string s) {
  for (char& c : s) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
      c = static_cast<char>(u + 0x20);
  }
  return s;
}

}  // namespace isodisc

}  // namespace platform
