// libFuzzer target: the command argument decoder on arbitrary argument
// texts, for the signatures of the command table. Decoding only: no command runs, so
// nothing touches the file system. Besides crashes and leaks it checks that
//  - an argument text with no declared keys is accepted exactly when the JSON library
//    accepts it as an object (or it is empty or null);
//  - a decoded byte list holds exactly the numbers of the JSON array, each 0 to 255;
//  - decoded texts are exactly the JSON library's strings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/bridge/arguments.h"

namespace {

using penrook::ArgSpec;
using penrook::ArgType;

constexpr ArgSpec kWriteBinary[] = {{"path", ArgType::kText}, {"data", ArgType::kByteList}};
constexpr ArgSpec kWriteFile[] = {{"path", ArgType::kText}, {"contents", ArgType::kText}};
constexpr ArgSpec kScanSkills[] = {{"roots", ArgType::kTextList}};
constexpr ArgSpec kSetSettings[] = {{"settings", ArgType::kSettings}};

bool only_white_space(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  // No declared keys: the decoder is a strict JSON object checker.
  bool ours = penrook::decode_arguments("none", {}, text).ok();
  // The library skips a leading byte order mark and takes a NUL byte for the end of
  // the text; we refuse both, so the comparison leaves such texts out.
  bool has_bom = text.substr(0, 3) == "\xEF\xBB\xBF";
  bool has_nul = text.find('\0') != std::string_view::npos;
  if (!has_bom && !has_nul) {
    bool theirs;
    if (only_white_space(text)) {
      theirs = true;
    } else {
      auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
      theirs = !value.is_discarded() && (value.is_object() || value.is_null());
    }
    if (ours != theirs) std::abort();
  } else if (has_bom && ours) {
    std::abort();
  }

  auto binary = penrook::decode_arguments("write_binary", kWriteBinary, text);
  if (binary) {
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) std::abort();
    const auto& list = value.at("data");
    if (!list.is_array() || list.size() != binary->bytes(1).size()) std::abort();
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!list[i].is_number_unsigned() || list[i].get<std::uint64_t>() != binary->bytes(1)[i])
        std::abort();
    if (value.at("path").get<std::string>() != binary->text(0)) std::abort();
  }

  (void)penrook::decode_arguments("write_file", kWriteFile, text);
  (void)penrook::decode_arguments("scan_skills", kScanSkills, text);
  (void)penrook::decode_arguments("set_settings", kSetSettings, text);
  return 0;
}
