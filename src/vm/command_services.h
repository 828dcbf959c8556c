// The services command families keep beyond the interpreter's own state (the
// image commands' resource lookups, the save commands' scratch and folder,
// ...). Each family attaches its own service object at start-up and finds it
// again by type; the interpreter carries them without knowing what they are.
#pragma once

#include <typeindex>
#include <unordered_map>

namespace mireta::vm {

class CommandServices {
 public:
  // Attaches (or replaces) the service object of type T; it must outlive the
  // interpreter's runs.
  template <class T>
  void attach(T& service) {
    services_[std::type_index(typeid(T))] = &service;
  }
  // The attached T, or null when the family runs without one.
  template <class T>
  T* find() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

 private:
  std::unordered_map<std::type_index, void*> services_;
};

}  // namespace mireta::vm
