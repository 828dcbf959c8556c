// Variable names visible to a script: the project's global and system names
// plus the script's own local names, and which variables are declared real.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace mireta::build {

struct NameTable {
  std::map<std::string, std::uint16_t, std::less<>> names;
  std::set<std::uint16_t> reals;  // declared with value type real
};

struct VariableScope {
  const NameTable* global = nullptr;
  const NameTable* local = nullptr;

  std::optional<std::uint16_t> find(std::string_view name) const {
    for (const NameTable* t : {local, global}) {
      if (t == nullptr) continue;
      auto it = t->names.find(name);
      if (it != t->names.end()) return it->second;
    }
    return std::nullopt;
  }
  bool is_real(std::uint16_t number) const {
    return (local != nullptr && local->reals.count(number) != 0) ||
           (global != nullptr && global->reals.count(number) != 0);
  }
};

}  // namespace mireta::build
