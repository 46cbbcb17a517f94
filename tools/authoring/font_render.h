// SPDX-License-Identifier: MIT
// Renders the headline font's glyph sheet from a TrueType (or any FreeType)
// font: each glyph of the headline character set is drawn into its cell,
// fitted to the cell and to its fixed advance width, in colour 15 with a
// shade or an outline in colour 7.
#pragma once

#include <filesystem>
#include <string>

namespace tools {

enum class GlyphEdge { Shade, Outline };

struct GlyphSheetOptions {
  int pixelSize = 20;  // the font's size in pixels (em height)
  GlyphEdge edge = GlyphEdge::Shade;
};

// The 64000-byte sheet. Throws std::runtime_error when the font cannot be
// loaded or lacks a glyph of the set.
std::string RenderGlyphSheet(const std::filesystem::path& font, const GlyphSheetOptions& options);

}  // namespace tools
