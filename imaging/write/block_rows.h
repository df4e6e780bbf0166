// A block handed to its writer a band of rows at a time, so that no writer
// needs the whole block in memory, and the conversion of its colour words to
// the 8-bit RGB triples that every file format stores.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct BlockRows {
  int width = 0;
  int height = 0;
  // Fills block rows first .. last, every column, as colour words
  // (0x00BBGGRR), row r at out + (r - first) * width. Called from several
  // threads at once, for distinct rows.
  std::function<void(int first, int last, std::uint32_t* out)> paint;
  // The words' top byte is each pixel's alpha, written as RGBA (PNG only).
  bool alpha = false;
};

// Writes `count` colour words as red, green, blue bytes. `rgb` may be the
// words' own memory: each triple lands at or before the word it came from.
void RgbFromColours(const std::uint32_t* colours, std::size_t count, std::uint8_t* rgb);
// The same with the top byte as a fourth, alpha, byte.
void RgbaFromColours(const std::uint32_t* colours, std::size_t count, std::uint8_t* rgba);

// Rows per band for rows of `rowBytes` bytes: bands of about `bandBytes`,
// at least one row.
int RowsPerBand(std::size_t rowBytes, std::size_t bandBytes);

// Paints block rows first .. last into `storage` and turns them into RGB
// triples in place; returns where the triples begin.
std::uint8_t* PaintRgbRows(const BlockRows& block, int first, int last,
                           std::vector<std::uint32_t>& storage);
