// Environment variables and the user's home, injectable for tests.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace mireta::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> get(const std::string& name) const = 0;
  // $HOME, else the password database entry; empty when neither is known.
  virtual std::string home() const = 0;
};

// The real process environment.
class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override;
  std::string home() const override;
};

// A fixed map (tests).
class MapEnvironment final : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
  std::string home() const override {
    auto h = get("HOME");
    return h ? *h : std::string{};
  }
  std::map<std::string, std::string> vars;
};

}  // namespace mireta::platform
