// A weak reference to a GObject: it does not keep the object alive, and tells once the
// object is gone.
#pragma once

#include <glib-object.h>

#include <memory>

#include "shell/gobject/gobject_ptr.h"

namespace penrook::shell {

template <class T>
class WeakObject {
 public:
  explicit WeakObject(T* object) : ref_(std::make_unique<GWeakRef>()) {
    g_weak_ref_init(ref_.get(), object);
  }
  WeakObject(WeakObject&&) noexcept = default;
  WeakObject& operator=(WeakObject&&) noexcept = default;
  ~WeakObject() {
    if (ref_) g_weak_ref_clear(ref_.get());
  }

  // A strong reference while the object lives; null once it is gone.
  GObjectPtr<T> get() const { return adopt(static_cast<T*>(g_weak_ref_get(ref_.get()))); }

  // Whether it is `object`, and alive.
  bool is(T* object) const { return object && get().get() == object; }

 private:
  // On the heap: GLib keeps the reference's address while the object lives.
  std::unique_ptr<GWeakRef> ref_;
};

}  // namespace penrook::shell
