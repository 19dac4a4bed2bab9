/*
 * Turns the settings record into JSON text and back, and keeps it in one file under the user's
 * configuration folder. Loading runs from the path through the file's text to parse_settings, and
 * a failure at any of these steps ends in a default record. Saving goes the other way and hands
 * its errors to the caller. Nothing is cached between calls, so each load reads the file again.
 * The strict reading sits in read_settings_value, which works on a caller's reader so that a
 * settings value inside a larger JSON text follows the same rules.
 */
#include "core/settings/settings.h"

#include <cstdlib>
#include <vector>

#include "core/base/app_info.h"
#include "core/base/json_text.h"
#include "core/base/strict_json.h"
#include "core/files/documents.h"
#include "core/files/file_io.h"
#include "core/files/home_folder.h"

namespace penrook {

namespace {

// The file's text form and the compact form of get_settings differ only in layout.
std::string record_text(const Settings& settings, bool pretty) {
  return json::text({{"sources", settings.sources},
                     {"recent", settings.recent},
                     {"show_frontmatter", settings.show_frontmatter}},
                    pretty ? 2 : -1);
}

}  // namespace

Result<std::filesystem::path> settings_file_path() {
  std::filesystem::path config;
  // An empty or relative XDG_CONFIG_HOME is passed over, since a relative path would make the file
  // depend on the working directory.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    auto home = home_folder();
    if (!home) return Error{home.error()};
    config = std::filesystem::path(*home) / ".config";
  }
  return config / std::string(kAppId) / "settings.json";
}

Settings load_settings() {
  auto path = settings_file_path();
  if (!path) return {};
  auto text = read_text_file(path->string());
  if (!text) return {};
  auto settings = parse_settings(*text);
  if (!settings) return {};
  return std::move(*settings);
}

Status save_settings(const Settings& settings) {
  auto path = settings_file_path();
  if (!path) return Error{path.error()};
  // The folder must exist before the write, as on a first run it may not.
  if (Status made = create_folders(path->parent_path()); !made) return made;
  return write_whole_file(path->string(), settings_to_text(settings));
}

std::string settings_to_text(const Settings& settings) {
  return record_text(settings, true);
}

std::string settings_to_json(const Settings& settings) {
  return record_text(settings, false);
}

bool read_settings_value(json::Reader& reader, Settings& out, std::string& why) {
  auto fail = [&why](std::string text) {
    why = std::move(text);
    return false;
  };
  // Starting from the defaults gives absent keys their default and keeps nothing the caller's
  // record held before. After a failure `out` may hold the values read up to the fault, so use it
  // only when the result is true.
  out = Settings{};
  if (reader.consume('[')) {
    // The array form: sources, recent, show_frontmatter, trailing ones may be absent.
    reader.skip_ws();
    if (reader.consume(']')) return true;
    // The position alone decides the field: [["/a"]] sets sources and leaves recent empty and
    // show_frontmatter true. A fourth value fails at the default case before it is read.
    for (int index = 0;; ++index) {
      switch (index) {
        case 0:
          if (!reader.read_string_list(out.sources))
            return fail("\"sources\" must be a list of texts");
          break;
        case 1:
          if (!reader.read_string_list(out.recent))
            return fail("\"recent\" must be a list of texts");
          break;
        case 2:
          if (!reader.read_bool(out.show_frontmatter))
            return fail("\"show_frontmatter\" must be true or false");
          break;
        default:
          return fail("a settings array holds at most three values");
      }
      reader.skip_ws();
      if (reader.consume(']')) return true;
      if (!reader.consume(',')) return fail("malformed JSON");
      reader.skip_ws();
    }
  }
  if (!reader.consume('{')) return fail("expected a settings object");
  reader.skip_ws();
  if (reader.consume('}')) return true;
  bool seen_sources = false, seen_recent = false, seen_show = false;
  std::string key;
  for (;;) {
    if (!reader.read_string(&key)) return fail("malformed JSON");
    reader.skip_ws();
    if (!reader.consume(':')) return fail("malformed JSON");
    reader.skip_ws();
    if (key == "sources" || key == "recent") {
      bool& seen = key == "sources" ? seen_sources : seen_recent;
      // A repeated key is refused instead of letting the last one win:
      // {"recent":[],"recent":["/a"]} fails at the second "recent". Unknown keys are not tracked,
      // so they may repeat.
      if (seen) return fail("\"" + key + "\" is given twice");
      seen = true;
      if (!reader.read_string_list(key == "sources" ? out.sources : out.recent))
        return fail("\"" + key + "\" must be a list of texts");
    } else if (key == "show_frontmatter") {
      if (seen_show) return fail("\"show_frontmatter\" is given twice");
      seen_show = true;
      if (!reader.read_bool(out.show_frontmatter))
        return fail("\"show_frontmatter\" must be true or false");
    } else if (!reader.skip_value()) {
      return fail("malformed JSON");
    }
    reader.skip_ws();
    if (reader.consume('}')) return true;
    if (!reader.consume(',')) return fail("malformed JSON");
    reader.skip_ws();
  }
}

Result<Settings> parse_settings(std::string_view json_text) {
  json::Reader reader(json_text);
  reader.skip_ws();
  Settings settings;
  std::string why;
  if (!read_settings_value(reader, settings, why)) return Error{why};
  reader.skip_ws();
  // White space after the value is allowed, so a final line feed does no harm, but "{} {}" fails
  // here.
  if (!reader.at_end()) return Error{"trailing text after the settings value"};
  return settings;
}

}  // namespace penrook
