// Owning handles for GObject references and GLib allocations: one template, given the
// function that hands the reference or the memory back.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace penrook::shell {

template <auto Release>
struct Releaser {
  template <class T>
  void operator()(T* p) const {
    if (p) Release(p);
  }
};

// Owns one reference to (or the allocation of) a T, handed back with `Release`.
template <class T, auto Release>
using Owned = std::unique_ptr<T, Releaser<Release>>;

template <class T>
using GObjectPtr = Owned<T, g_object_unref>;
using GCharPtr = Owned<gchar, g_free>;
using GBytesPtr = Owned<GBytes, g_bytes_unref>;

// Takes over a reference the caller already owns (a "transfer full" return).
template <class T>
GObjectPtr<T> adopt(T* p) {
  return GObjectPtr<T>(p);
}

// Takes a reference of its own to an object the caller only borrows ("transfer none").
template <class T>
GObjectPtr<T> retain(T* p) {
  if (p) g_object_ref(p);
  return GObjectPtr<T>(p);
}

}  // namespace penrook::shell
