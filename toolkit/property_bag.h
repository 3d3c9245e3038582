#pragma once
// The property bag a window definition holds for its owner-drawn controls.
#include <map>
#include <string>

namespace toolkit {

class PropertyBag {
 public:
  std::string ReadProperty(const std::string& name, const std::string& default_value) const {
    auto it = values_.find(name);
    return it == values_.end() ? default_value : it->second;
  }
  // A value equal to its default is not stored, as the classic bag does.
  void WriteProperty(const std::string& name, const std::string& value, const std::string& default_value) {
    if (value == default_value)
      values_.erase(name);
    else
      values_[name] = value;
  }
  bool Has(const std::string& name) const { return values_.count(name) != 0; }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace toolkit
