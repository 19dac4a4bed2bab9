/*
 * Turns the page's JSON options into a native GTK file chooser and its answer back into JSON text.
 * Setup runs in one pass: options are parsed, the chooser is configured, and a heap record holding
 * the dialog and the callback is handed to the response signal. The function then returns with the
 * dialog still open. The response handler later takes the record back, sends the answer and frees
 * everything.
 */
#include "shell/files/file_dialog.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "core/base/json_text.h"
#include "core/base/translation.h"
#include "core/files/dialog_start.h"
#include "core/files/home_folder.h"
#include "shell/gobject/gobject_ptr.h"

namespace penrook::shell {
namespace {

// The page's options, read leniently: what is missing or of another type is left out.
using Options = nlohmann::json;

// Carries what the response handler needs past the return of show_file_dialog(). Its reference
// keeps the dialog alive while it is open, as GTK leaves ownership of a native chooser to the
// caller.
struct PendingDialog {
  GObjectPtr<GtkFileChooserNative> dialog;
  bool multiple = false;
  std::function<void(std::string)> done;
};

void free_file_names(GSList* names) {
  g_slist_free_full(names, g_free);
}
using FileNames = Owned<GSList, free_file_names>;

// "md" matches "x.md" and "x.MD": the pattern spells each letter in both cases.
std::string pattern_for(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const char lo = g_ascii_tolower(c), up = g_ascii_toupper(c);
    // Digits, signs and bytes outside ASCII have no second case and are copied as they are: "mp3"
    // becomes "*.[mM][pP]3".
    if (lo == up) {
      pattern += c;
    } else {
      pattern += '[';
      pattern += lo;
      pattern += up;
      pattern += ']';
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const Options& filters) {
  if (!filters.is_array()) return;
  for (const auto& f : filters) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();  // floating; the chooser sinks it
    const std::string name = f.value("name", std::string());
    if (!name.empty()) gtk_file_filter_set_name(filter, name.c_str());
    if (auto ext = f.find("extensions"); ext != f.end() && ext->is_array())
      for (const auto& e : *ext)
        if (e.is_string())
          gtk_file_filter_add_pattern(filter, pattern_for(e.get<std::string>()).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Without a known home folder, dialog_start() gets an empty string for it. A name is suggested
// only when dialog_start() returns one.
void apply_start(GtkFileChooser* chooser, DialogKind kind, const std::string& default_path,
                 const std::string& document_path) {
  const auto home = home_folder();
  const DialogStart start = dialog_start(default_path, document_path, home ? *home : std::string(),
                                         kind == DialogKind::kSave);
  gtk_file_chooser_set_current_folder(chooser, start.folder.c_str());
  if (!start.name.empty()) gtk_file_chooser_set_current_name(chooser, start.name.c_str());
}

// An option that is absent or not a real boolean counts as off: 1 and "true" both read as false.
bool flag(const Options& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

// The accepted choice as JSON text: a path, or a list of paths.
std::string chosen_json(GtkFileChooser* chooser, bool multiple) {
  if (!multiple) {
    GCharPtr name(gtk_file_chooser_get_filename(chooser));
    // GTK returns null when the choice has no local path; the page then gets the same null as for
    // a cancelled dialog.
    return name ? json::quote(name.get()) : "null";
  }
  // GTK hands over both the list and its strings, and FileNames frees both on return. With
  // `multiple` set, a single picked file still comes back as a list of one.
  FileNames names(gtk_file_chooser_get_filenames(chooser));
  json::Value list = json::Value::array();
  for (GSList* l = names.get(); l; l = l->next) list.push_back(static_cast<const char*>(l->data));
  return json::text(list);
}

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
  // The record goes, and with it the dialog's last reference, once the answer is sent.
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  // Any response other than accept, such as Cancel or closing the dialog, answers null. The record
  // is freed when this function returns, so it must not be used after that.
  pending->done(response == GTK_RESPONSE_ACCEPT
                    ? chosen_json(GTK_FILE_CHOOSER(native), pending->multiple)
                    : "null");
}

}  // namespace

void show_file_dialog(GtkWindow* parent, DialogKind kind, const std::string& options_json,
                      const std::string& document_path, std::function<void(std::string)> done) {
  // With exceptions switched off, malformed text parses to a discarded value, which is not an
  // object. It is replaced by an empty object on the next line, so the dialog still opens with its
  // defaults.
  Options options = Options::parse(options_json, nullptr, false);
  if (!options.is_object()) options = Options::object();
  const bool directory = flag(options, "directory");
  const bool multiple = flag(options, "multiple");
  std::string title =
      options.contains("title") && options["title"].is_string()
          ? options["title"].get<std::string>()
          : (kind == DialogKind::kSave ? _("Save") : (directory ? _("Choose Folder") : _("Open")));
  // The save kind is tested first, so `directory` changes the action of an open dialog only.
  const GtkFileChooserAction action = kind == DialogKind::kSave ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, action, kind == DialogKind::kSave ? _("_Save") : _("_Open"),
      _("_Cancel"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // The answer is made of file names, which GTK can give only for local files.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (kind == DialogKind::kSave) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (kind == DialogKind::kOpen) gtk_file_chooser_set_select_multiple(chooser, multiple);
  // Filters match file names, so they are left out when a folder is being chosen.
  if (auto f = options.find("filters"); !directory && f != options.end()) add_filters(chooser, *f);
  const auto p = options.find("defaultPath");
  apply_start(chooser, kind, p != options.end() && p->is_string() ? p->get<std::string>() : "",
              document_path);

  // The raw pointer is owned by the signal connection from here on: on_response() wraps it in a
  // unique_ptr again. The handler is connected before the dialog is shown, so no response can be
  // missed.
  auto* pending = new PendingDialog{adopt(dialog), multiple, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace penrook::shell
