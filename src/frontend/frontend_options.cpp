/*
 * Splits the list of bindable keys into words once, then answers from them whether a name is
 * bindable, which name a key code has, and which bindings carry a host key name the caller's check
 * refuses.
 */
#include "frontend/frontend_options.h"

#include <cstring>

#include "machine/keys.h"

namespace frontend {

namespace {
const std::vector<std::string>& game_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    // Words apart by spaces (no streams: the window module has none).
    const char* s = GAME_KEY_LIST;
    while (*s != '\0') {
      const size_t n = std::strcspn(s, " \t\n");
      // A blank at the very start of the list gives n = 0, which must not become an empty name.
      if (n > 0) k.emplace_back(s, n);
      s += n;
      s += std::strspn(s, " \t\n");
    }
    return k;
  }();
  return keys;
}
}  // namespace

bool is_game_key(const std::string& name) {
  for (const auto& k : game_keys())
    if (name == k) return true;
  return false;
}

std::string game_key_name(int code) {
  for (const auto& k : game_keys())
    if (machine::key::from_name(k) == code) return k;
  return "none";
}

std::vector<std::string> unknown_host_keys(const FrontendOptions& o, bool (*known)(const char* name)) {
  std::vector<std::string> out;
  for (size_t i = 0; i < o.key_bindings.size(); ++i) {
    const auto& [code, name] = o.key_bindings[i];
    if (known(name.c_str())) continue;
    // Matched to the binding by index; a binding past the end of key_binding_lines is still
    // reported, only without its place.
    const std::string where = i < o.key_binding_lines.size() ? o.key_binding_lines[i] + ": " : "";
    out.push_back(where + "no such key " + name + " for " + game_key_name(code) +
                  " (SDL's key names, such as Z, Space, Left Shift, Keypad 0); the key is ignored");
  }
  return out;
}

}  // namespace frontend
