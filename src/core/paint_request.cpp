/*
 * Turns the JSON text of a paint request into a checked struct, stopping at the first member that
 * is wrong and returning a message for it. Numbers are held to fixed ranges here, so code that
 * receives the result can size images from them. The class and the remote flag may be absent and
 * then keep their defaults; the other members are required.
 */
#include "core/paint_request.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace penrook {
namespace {

// An integer member within [low, high], or nothing.
bool int_member(const nlohmann::json& object, const char* name, int low, int high, int& out) {
  auto it = object.find(name);
  // A number written with a fraction or exponent, such as 3.0, is not an integer to the parser and
  // is refused. On failure `out` keeps its value.
  if (it == object.end() || !it->is_number_integer()) return false;
  const auto value = it->get<long long>();
  if (value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

Result<PaintRequest> parse_paint_request(std::string_view text) {
  // With exceptions turned off, malformed text yields a discarded value, which fails the object
  // test below like a list or a number would.
  const auto object = nlohmann::json::parse(text, nullptr, false);
  if (!object.is_object()) return Error{"the paint request is not a JSON object"};
  PaintRequest request;
  auto html = object.find("html");
  if (html == object.end() || !html->is_string() || html->get_ref<const std::string&>().empty())
    return Error{"the paint request has no HTML"};
  request.html = html->get<std::string>();
  if (auto cls = object.find("htmlClass"); cls != object.end()) {
    if (!cls->is_string()) return Error{"htmlClass must be text"};
    request.html_class = cls->get<std::string>();
  }
  auto height = object.find("height");
  if (height == object.end() || !height->is_number() || !std::isfinite(height->get<double>()) ||
      height->get<double>() <= 0 || height->get<double>() > 1e7)
    return Error{"the paint request's height is not a positive number of px"};
  request.height = height->get<double>();
  if (!int_member(object, "width", 1, 10000, request.width))
    return Error{"the paint request's width is out of range"};
  if (!int_member(object, "scale", 1, 4, request.scale))
    return Error{"the paint request's scale is out of range"};
  if (!int_member(object, "pageRows", 1, 32767, request.page_rows))
    return Error{"the paint request's page height is out of range"};
  if (!int_member(object, "quality", 1, 100, request.quality))
    return Error{"the paint request's quality is out of range"};
  if (auto remote = object.find("remote"); remote != object.end()) {
    if (!remote->is_boolean()) return Error{"remote must be true or false"};
    request.remote = remote->get<bool>();
  }
  return request;
}

}  // namespace penrook
