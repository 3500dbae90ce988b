// The operating-system seam, handles: one small type per kind of native handle (a pipe, an event, a
// thread, a process, a file a child writes to), so that a handle of one kind cannot be passed where
// another is expected. Each is a pointer or an integer in a struct: no cost at run time, and the public
// classes, which store plain values, convert at the seam with `Kind{value}` and `.raw`.
#ifndef QVOBASE_PLATFORM_HANDLE_H
#define QVOBASE_PLATFORM_HANDLE_H

namespace qvo::platform {

// A native handle of the kind `Kind` (a tag type that is never defined). What `raw` holds is the
// concept's own business: a Windows HANDLE, or on POSIX the address of the seam's own record (`Raw`
// void*) or a descriptor (`Raw` an integer).
template <typename Kind, typename Raw = void*>
struct Handle {
  Raw raw;

  friend constexpr bool operator==(Handle a, Handle b) { return a.raw == b.raw; }
  friend constexpr bool operator!=(Handle a, Handle b) { return a.raw != b.raw; }
};

}  // namespace qvo::platform

#endif  // QVOBASE_PLATFORM_HANDLE_H
