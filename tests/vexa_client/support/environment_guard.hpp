#pragma once
// Sets and removes environment variables for one test and puts back what was
// there before, so tests that read the environment cannot leak into each other.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexa_client::testing {

class EnvironmentGuard {
 public:
  EnvironmentGuard() = default;
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
  ~EnvironmentGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

  // `value` may hold any bytes but NUL; none removes the variable.
  void set(const std::string& name, const std::optional<std::string>& value) {
    remember(name);
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  void unset(const std::string& name) { set(name, std::nullopt); }

 private:
  void remember(const std::string& name) {
    for (const auto& entry : saved_)
      if (entry.first == name) return;
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace vexa_client::testing
