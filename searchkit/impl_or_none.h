// A scan's state made without throwing: the kit's calls report no memory as
// a status, never as an exception. Internal to the search kit.
#ifndef FLEETSCAN_SEARCHKIT_IMPL_OR_NONE_H_
#define FLEETSCAN_SEARCHKIT_IMPL_OR_NONE_H_

#include <memory>
#include <new>
#include <utility>

namespace fleetscan::searchkit {

// The state made from `arguments`, or none when there is no memory for it
// (the scan's status() then says so).
template <class Impl, class... Arguments>
std::unique_ptr<Impl> ImplOrNone(Arguments&&... arguments) {
  try {
    return std::make_unique<Impl>(std::forward<Arguments>(arguments)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_IMPL_OR_NONE_H_
