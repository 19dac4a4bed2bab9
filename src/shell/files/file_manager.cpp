#include "shell/files/file_manager.h"

#include <gio/gio.h>

#include "core/app/url_opener.h"
#include "shell/gobject/gobject_ptr.h"

namespace penrook::shell {

namespace {

// The folder to fall back on rides with the call and is freed in its callback.
void on_show_items_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::string> dir(static_cast<std::string*>(data));
  GError* raw = nullptr;
  Owned<GVariant, g_variant_unref> reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
  Owned<GError, g_error_free> error(raw);
  if (!reply) spawn_url_opener(*dir);
}

}  // namespace

void show_folder_in_file_manager(const std::string& dir) {
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  Owned<GError, g_error_free> bus_error(raw);
  raw = nullptr;
  GCharPtr uri(g_filename_to_uri(dir.c_str(), nullptr, &raw));
  Owned<GError, g_error_free> uri_error(raw);
  if (!bus || !uri) {
    spawn_url_opener(dir);
    return;
  }
  const gchar* uris[] = {uri.get(), nullptr};
  // The default flags let D-Bus start the desktop's file manager when it is not running.
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, on_show_items_done, new std::string(dir));
}

}  // namespace penrook::shell
