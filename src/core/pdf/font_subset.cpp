/*
 * Cuts a TrueType font down to chosen glyphs with HarfBuzz's subsetter, and measures one glyph's
 * ink box. Both functions lay a blob over the caller's bytes, open face 0 and answer nullopt on
 * failure. The cut has two stages: a plan settles which glyphs stay and their new numbers, then
 * executing it builds the smaller face. Owning pointers hold the HarfBuzz objects, so an early
 * return releases what was made so far.
 */
#include "core/pdf/font_subset.h"

#include <hb-subset.h>
#include <hb.h>

#include <memory>

namespace penrook {
namespace {

template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using Blob = std::unique_ptr<hb_blob_t, Freer<hb_blob_t, hb_blob_destroy>>;
using Face = std::unique_ptr<hb_face_t, Freer<hb_face_t, hb_face_destroy>>;
using Font = std::unique_ptr<hb_font_t, Freer<hb_font_t, hb_font_destroy>>;
using Input = std::unique_ptr<hb_subset_input_t, Freer<hb_subset_input_t, hb_subset_input_destroy>>;
using Plan = std::unique_ptr<hb_subset_plan_t, Freer<hb_subset_plan_t, hb_subset_plan_destroy>>;

// Tables a PDF viewer never reads: it draws glyphs by number, shaping is done.
constexpr hb_tag_t kUnread[] = {
    HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
    HB_TAG('k', 'e', 'r', 'n'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('B', 'A', 'S', 'E'),
    HB_TAG('M', 'A', 'T', 'H'), HB_TAG('m', 'o', 'r', 'x'), HB_TAG('k', 'e', 'r', 'x'),
};

}  // namespace

std::optional<FontSubset> subset_font(std::string_view font, const std::set<unsigned>& glyphs) {
  // HarfBuzz takes the length as an unsigned int; the bound keeps the cast below from truncating
  // it.
  if (font.empty() || font.size() > 0x7FFFFFFF) return std::nullopt;
  // The blob points into `font` without copying or owning it, so the bytes must outlive the face.
  Blob blob(hb_blob_create(font.data(), static_cast<unsigned>(font.size()), HB_MEMORY_MODE_READONLY,
                           nullptr, nullptr));
  Face face(hb_face_create(blob.get(), 0));
  const unsigned count = hb_face_get_glyph_count(face.get());
  // HarfBuzz gives an empty face, not null, for data it cannot read, so a glyph count of zero is
  // the test for failure.
  if (count == 0) return std::nullopt;
  Input input(hb_subset_input_create_or_fail());
  if (!input) return std::nullopt;
  // This set belongs to `input` and is filled in place; it must not be freed here.
  hb_set_t* keep = hb_subset_input_glyph_set(input.get());
  hb_set_add(keep, 0);
  for (unsigned glyph : glyphs) {
    if (glyph < count) hb_set_add(keep, glyph);
  }
  hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag : kUnread) hb_set_add(drop, tag);
  // The box a viewer draws for a glyph the font lacks stays as the engine drew it.
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NOTDEF_OUTLINE);

  Plan plan(hb_subset_plan_create_or_fail(face.get(), input.get()));
  if (!plan) return std::nullopt;
  // The map belongs to the plan and is valid while the plan lives.
  const hb_map_t* renumbered = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
  FontSubset subset;
  for (unsigned glyph : glyphs) {
    // In a font of 500 glyphs, asking for {7, 900} gives 7 the number 1 when 7 is drawn from no
    // other glyph, and gives 900, past the end, the number 0. So each glyph asked for has an
    // entry.
    const hb_codepoint_t now = glyph < count ? hb_map_get(renumbered, glyph) : HB_MAP_VALUE_INVALID;
    subset.glyphs[glyph] = now == HB_MAP_VALUE_INVALID ? 0 : now;
  }
  Face cut(hb_subset_plan_execute_or_fail(plan.get()));
  if (!cut) return std::nullopt;
  Blob data(hb_face_reference_blob(cut.get()));
  unsigned size = 0;
  const char* bytes = hb_blob_get_data(data.get(), &size);
  if (!bytes || size == 0) return std::nullopt;
  subset.font.assign(bytes, size);
  return subset;
}

std::optional<GlyphBox> glyph_box(std::string_view font, unsigned glyph) {
  if (font.empty() || font.size() > 0x7FFFFFFF) return std::nullopt;
  Blob blob(hb_blob_create(font.data(), static_cast<unsigned>(font.size()), HB_MEMORY_MODE_READONLY,
                           nullptr, nullptr));
  Face face(hb_face_create(blob.get(), 0));
  const unsigned em = hb_face_get_upem(face.get());
  if (em == 0 || glyph >= hb_face_get_glyph_count(face.get())) return std::nullopt;
  Font sized(hb_font_create(face.get()));
  hb_glyph_extents_t ink{};
  // A new font's scale is the face's em, so the extents come in font units. A blank glyph such as
  // a space has no width and ends here.
  if (!hb_font_get_glyph_extents(sized.get(), glyph, &ink) || ink.width == 0) return std::nullopt;
  const double unit = 1.0 / em;
  // HarfBuzz's height runs downward from the top and is negative: with an em of 1000, y_bearing
  // 700 and height -900, top is 0.7 and bottom is -0.2.
  return GlyphBox{ink.x_bearing * unit, (ink.y_bearing + ink.height) * unit,
                  (ink.x_bearing + ink.width) * unit, ink.y_bearing * unit};
}

}  // namespace penrook
