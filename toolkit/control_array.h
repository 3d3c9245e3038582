#pragma once
// A control array: controls sharing one name, told apart by an index that their container's
// handlers receive.
#include <map>
#include <stdexcept>

namespace toolkit {

template <class T>
class ControlArray {
 public:
  T& operator()(int index) const {
    auto it = items_.find(index);
    if (it == items_.end()) throw std::out_of_range("no control with that index");
    return *it->second;
  }
  void Set(int index, T& control) { items_[index] = &control; }
  std::size_t Count() const { return items_.size(); }
  // Calls f(index, control) for every member, in index order.
  template <class F>
  void ForEach(F f) const {
    for (auto& [index, control] : items_) f(index, *control);
  }

 private:
  std::map<int, T*> items_;
};

}  // namespace toolkit
