/*
 * Turns a finished check summary into one of three texts: lines for a terminal, plain JSON, or a
 * SARIF log. The report functions read the summary without changing it and keep the order of its
 * problems. The small helpers carry what must agree between formats: one spelling of the
 * severities, and the conversion of a path to a URI. The text report takes its closing sentence
 * from the translation catalogue, while the two JSON forms go through the same serialiser with an
 * indent of 2 and end in a newline.
 */
#include "core/app/check_report.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "core/base/app_info.h"
#include "core/base/json_text.h"
#include "core/base/translation.h"
#include "core/base/utf8.h"

namespace penrook {

namespace {

// Returns a view of a string literal, so the result stays valid without an owner. Whatever is not
// an error reads as a warning.
std::string_view severity_name(SkillSeverity s) {
  return s == SkillSeverity::error ? "error" : "warning";
}

std::size_t count(const CheckSummary& summary, SkillSeverity severity) {
  std::size_t n = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const CheckedProblem& p : summary.problems) n += p.problem.severity == severity;
  return n;
}

// A count's text of the catalogue ("%zu files", ngettext's form for n) with n put in.
std::string counted(std::size_t n, const char* form) {
  // The number goes in by search and replace, not through a printf call, so a form without "%zu"
  // simply stays as it is. With n = 3, "%zu errors" becomes "3 errors".
  std::string text = form;
  if (const std::size_t at = text.find("%zu"); at != std::string::npos)
    text.replace(at, 3, std::to_string(n));
  return text;
}

// A relative path as a URI reference, an absolute one as a file URI: every byte outside
// the unreserved characters and "/" percent-encoded.
std::string file_uri(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = path.starts_with('/') ? "file://" : "";
  for (const char ch : path) {
    // A plain char can be negative for bytes above 127; std::isalnum is undefined for such values
    // and the table index below would be wrong.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += ch;
    } else {
      out += '%';
      // High half first, then low half: byte 0xC3 gives 12 and 3, hence "%C3".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string check_text_report(const CheckSummary& summary, bool colour) {
  std::string out;
  for (const std::string& file : summary.fixed) out += "fixed: " + file + "\n";
  for (const CheckedProblem& p : summary.problems) {
    const bool error = p.problem.severity == SkillSeverity::error;
    out += p.file + ":" + std::to_string(p.line) + ": ";
    // Bold red for errors and bold yellow for warnings; the reset after the word keeps the rest of
    // the line in the terminal's normal colour.
    if (colour) out += error ? "\x1b[1;31m" : "\x1b[1;33m";
    out += severity_name(p.problem.severity);
    if (colour) out += "\x1b[0m";
    out += " " + p.problem.rule + ": " + p.problem.text + "\n";
  }
  // The problems' lines keep their English words ("error", "fixed:"), which tools
  // read; the summary is for people.
  const std::size_t errors = count(summary, SkillSeverity::error);
  const std::size_t warnings = count(summary, SkillSeverity::warning);
  // Each count picks its own plural form, so the parts can differ: "3 files checked: 1 error, 0
  // warnings".
  out +=
      counted(summary.files, ngettext("%zu file checked: ", "%zu files checked: ", summary.files)) +
      counted(errors, ngettext("%zu error", "%zu errors", errors)) + ", " +
      counted(warnings, ngettext("%zu warning", "%zu warnings", warnings));
  // The clause about fixed files appears only if there are some; the full stop is added afterwards
  // in both cases.
  if (!summary.fixed.empty()) {
    out += ", " + counted(summary.fixed.size(),
                          ngettext("%zu file fixed", "%zu files fixed", summary.fixed.size()));
  }
  return out + ".\n";
}

std::string check_json_report(const CheckSummary& summary) {
  // ordered_json keeps the keys in the order written here, so the output reads the same from run
  // to run. Starting from array() makes an empty summary give [] and not null.
  nlohmann::ordered_json problems = nlohmann::ordered_json::array();
  for (const CheckedProblem& p : summary.problems) {
    // A path may hold arbitrary bytes while JSON text has to be Unicode, hence the lossy
    // conversion of the file name.
    problems.push_back({{"file", utf8_lossy(p.file)},
                        {"line", p.line},
                        {"rule", p.problem.rule},
                        {"severity", severity_name(p.problem.severity)},
                        {"message", p.problem.text}});
  }
  nlohmann::ordered_json fixed = nlohmann::ordered_json::array();
  for (const std::string& f : summary.fixed) fixed.push_back(utf8_lossy(f));
  nlohmann::ordered_json out = {
      {"files", summary.files}, {"problems", std::move(problems)}, {"fixed", std::move(fixed)}};
  return json::text(out, 2) + "\n";
}

std::string check_sarif_report(const CheckSummary& summary) {
  nlohmann::ordered_json rules = nlohmann::ordered_json::array();
  // This order is shared: the rule entries are pushed in it and each result's ruleIndex is a
  // position in it. Skipping or sorting entries in the loop below would make results point at the
  // wrong rule.
  std::vector<std::string> ids = skill_rule_ids();
  for (const std::string& id : ids) {
    // Built with an empty second argument, the problem serves here only as the source of the
    // rule's general text, severity and field.
    const SkillProblem rule = skill_problem(id, {});
    rules.push_back({{"id", id},
                     {"shortDescription", {{"text", rule.text}}},
                     {"defaultConfiguration",
                      {{"level", rule.severity == SkillSeverity::error ? "error" : "warning"}}},
                     {"properties", {{"field", rule.field}}}});
  }
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  for (const CheckedProblem& p : summary.problems) {
    const auto index = std::find(ids.begin(), ids.end(), p.problem.rule) - ids.begin();
    // SARIF wants a list of locations, so the extra braces around the physicalLocation object make
    // an array of one. The same holds for "runs" below.
    results.push_back({{"ruleId", p.problem.rule},
                       {"ruleIndex", index},
                       {"level", severity_name(p.problem.severity)},
                       {"message", {{"text", p.problem.text}}},
                       {"locations",
                        {{{"physicalLocation",
                           {{"artifactLocation", {{"uri", file_uri(p.file)}}},
                            {"region", {{"startLine", p.line}}}}}}}}});
  }
  nlohmann::ordered_json out = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                                {"version", "2.1.0"},
                                {"runs",
                                 {{{"tool",
                                    {{"driver",
                                      {{"name", "penrook"},
                                       {"version", std::string(kVersion)},
                                       {"informationUri", std::string(kWebsiteUrl)},
                                       {"rules", std::move(rules)}}}}},
                                   {"results", std::move(results)}}}}};
  return json::text(out, 2) + "\n";
}

}  // namespace penrook
