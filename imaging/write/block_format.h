// The formats a block is written in, each named once: its name and the
// endings a file's name asks for it by. The block writer, swivlet-rotate's
// help and messages and the window's save dialog all read this one list.
// Depends on the standard library only.
#pragma once
#include <array>
#include <string>
#include <string_view>

enum class BlockFormat { Png, Ppm, Jpeg, Webp };

struct BlockFormatEntry {
  BlockFormat format;
  std::string_view name;  // as swivlet-rotate's --format takes it
  // The endings, the usual one first; "" where there are fewer.
  std::array<std::string_view, 2> endings;
};

// In the order they are offered; the first is the default.
inline constexpr BlockFormatEntry kBlockFormats[] = {
    {BlockFormat::Png, "png", {".png", ""}},
    {BlockFormat::Ppm, "ppm", {".ppm", ""}},
    {BlockFormat::Jpeg, "jpeg", {".jpg", ".jpeg"}},
    {BlockFormat::Webp, "webp", {".webp", ""}},
};

// The format the name's ending asks for (case ignored); false if none.
bool BlockFormatOf(const std::string& path, BlockFormat& format);

// The format an ending without its dot names, as "png" or "JPG" (case
// ignored); false if none.
bool BlockFormatNamed(const std::string& word, BlockFormat& format);

// Every ending, in words: ".png, .ppm, .jpg or .jpeg".
std::string BlockEndingsInWords();
