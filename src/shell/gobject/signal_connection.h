// A signal handler that is disconnected by its id when its owner goes. The connection
// only watches the object it listens to: an object that died first took its handlers
// with it.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

#include "shell/gobject/gobject_ptr.h"

namespace penrook::shell {

class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong handler_id)
      : instance_(std::make_unique<GWeakRef>()), handler_id_(handler_id) {
    g_weak_ref_init(instance_.get(), instance);
  }
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), handler_id_(std::exchange(other.handler_id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::move(other.instance_);
      handler_id_ = std::exchange(other.handler_id_, 0);
    }
    return *this;
  }
  ~SignalConnection() { disconnect(); }

  void disconnect() {
    if (!instance_) return;
    if (auto alive = adopt(static_cast<GObject*>(g_weak_ref_get(instance_.get()))))
      g_signal_handler_disconnect(alive.get(), handler_id_);
    g_weak_ref_clear(instance_.get());
    instance_.reset();
    handler_id_ = 0;
  }

 private:
  std::unique_ptr<GWeakRef> instance_;
  gulong handler_id_ = 0;
};

}  // namespace penrook::shell
