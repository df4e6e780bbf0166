// What swivlet-rotate --help prints. The manual page (swivlet-rotate.1) says
// the same at more length; tests keep the two naming the same options and
// stating the same limits. The formats come from imaging's one list of them,
// the limits from the constants that apply them.
#include <algorithm>
#include <iterator>
#include <string>

#include "geometry/rotation.h"
#include "imaging/read/picture_file.h"
#include "imaging/write/block_format.h"
#include "rotate_options.h"

namespace {

// What the help adds to a format's name and endings; a format without words
// here does not compile.
const char* FormatNote(BlockFormat format) {
  // Having no default case is what lets the compiler notice an enumerator without a note; adding
  // one would hide the gap. Nothing wraps the notes: each has to fit on the rest of its line in
  // FormatLines, which starts at column 23 or later.
  switch (format) {
    case BlockFormat::Png: return "8-bit RGB, exact";
    case BlockFormat::Ppm: return "8-bit RGB, exact";
    case BlockFormat::Jpeg: return "lossy; 4:4:4 (full colour) keeps the red edges sharp";
    // Has to agree with the --quality entry in kAfterFormat, which says that a WebP is lossless
    // unless a quality is given.
    case BlockFormat::Webp: return "8-bit RGB, exact; lossy with --quality";
  }
  // Reached only by a value that is none of the enumerators. Without it such a value would run off
  // the function's end, which is undefined behaviour.
  return "";
}

// "png (the default), ppm, jpeg or webp"
std::string FormatNamesInWords() {
  // Goes through kBlockFormats in the table's order, so a format added there appears in the help
  // without a change here. RotateHelp sets the result on the same line as the words for --format,
  // and nothing breaks that line if the list grows.
  std::string words;
  const std::size_t count = std::size(kBlockFormats);
  for (std::size_t k = 0; k < count; ++k) {
    // The separator goes before a name, so the first has none and the last gets " or ". With four
    // entries, k = 1 and 2 take ", " and k = 3, where k + 1 equals the count, takes " or ". Two
    // entries give "A or B" with no comma, and one entry gives no separator at all.
    if (k > 0) words += k + 1 < count ? ", " : " or ";
    words += kBlockFormats[k].name;
    // The mark goes by position, not by a property of the entry: whatever stands first in the
    // table is called the default. Reordering the table therefore changes what the help claims,
    // and also the order of the output names in the usage text.
    if (k == 0) words += " (the default)";
  }
  return words;
}

// One line a format, its name, endings and note in columns.
std::string FormatLines() {
  // Lays out three columns, counted from 0: the name from 2, the endings from 9 and the note from
  // 23. The widths are kept by padding with spaces, so they hold in a fixed-width font and for
  // names and endings in ASCII, where a byte is a column.
  std::string lines;
  for (const BlockFormatEntry& entry : kBlockFormats) {
    std::string line = "  " + std::string(entry.name);
    // resize also cuts. Two spaces and "jpeg" make 6 characters and are padded to 9, but a name of
    // more than 7 characters would lose its end, and one of exactly 7 would touch the first
    // ending. A longer name needs a wider column here, and then perhaps a larger 23 below.
    line.resize(9, ' ');
    for (const std::string_view ending : entry.endings) {
      // An entry may have empty slots among its endings; skipping them avoids a stray space for
      // each. Every ending written brings its own space, so the line ends in one before it is
      // padded.
      if (!ending.empty()) line += std::string(ending) + " ";
    }
    // Unlike the name's column, this one never cuts: the width is 23 or one more than the text,
    // whichever is larger. A line of 14 characters grows to 23, and one of 25 to 26, which pushes
    // only its own note to the right. The template argument is spelled out because the two values
    // differ in type and std::max could not deduce one.
    line.resize(std::max<std::size_t>(line.size() + 1, 23), ' ');
    // The last row ends in a newline too; kAfterFormats opens with another, which makes the blank
    // line between the table and the text after it.
    lines += line + FormatNote(entry.format) + "\n";
  }
  return lines;
}

// The help up to the entry for -o, which RotateHelp supplies because --format's list is computed.
// Options start at column 2 and their descriptions at column 19, and the entries in RotateHelp
// keep the same columns. The text is printed as it stands, so figures such as the carried
// picture's 199 x 278 must be changed by hand along with what they describe. A closing parenthesis
// directly followed by a double quote would end the raw string early. As an example of the block's
// size, an edge of length 5.8 has N 5 and gives 11 x 11 pixels.
constexpr char kBeforeOutput[] =
    R"(Straightens the square on a picked edge, as the window's "rotate" does.

X1 Y1 and X2 Y2 are two presses on the picture, in its pixels: the column, and
the row counted from the top. They are the first and the second end of the
picked edge; the square lies to the left of the way from the first to the
second. The straightened block is (2N + 1) x (2N + 1) pixels, N being the edge
length truncated, with the edge running horizontally a quarter of the block's
height from its top. Samples that fall off the picture are pure red unless
--fill says otherwise. Equal
points report "atan2: DOMAIN error" and give a 1 x 1 red block. Put "--"
before the presses, or not: a negative press is never taken for an option.

A box is cut instead of the block with --depth, --quad or --rect. Its corners
p0 .. p3 are the output's top-left, top-right, bottom-right and bottom-left,
in picture pixels with y down (pixel (c, r) covers [c, c + 1) x [r, r + 1));
the output is W x H, the longer of each pair of opposite sides rounded, and
output pixel (i, j) samples the picture at (i + 0.5, j + 0.5) mapped onto it.

  --depth D        with the presses: the box on the picked edge, D pixels
                   deep toward the side its square lies on; the top side runs
                   from the second press to the first (D 0: the block)
  --quad           the numbers are four corners X0 Y0 X1 Y1 X2 Y2 X3 Y3, the
                   top-left first, then clockwise as seen on the picture
  --rect           the numbers are a rotated rectangle CX CY W H ANGLE
  --angle-convention NAME
                   how --rect's angle counts: opencv (the default:
                   cv2.RotatedRect, degrees clockwise as seen), ccw-degrees
                   (counter-clockwise degrees as seen) or cw-radians (radians
                   clockwise as seen); W lies along the rectangle's own x axis
  --warp MAP       affine (p0, p1 and p3 only; the default but for --quad) or
                   perspective (all four corners; the default for --quad)
  --margin M       M more output pixels of context on every side
  --size WxH       the box onto exactly W x H output pixels (aspect not kept)
  --height H       H pixels high, the width following the box's aspect
  --width W        W pixels wide, the height following the box's aspect
  --max-width W    with --height: a wider box is squeezed to W, never cut
  --scale S        round(S W0) x round(S H0); on the edge block, the whole
                   2N + 1 neighbourhood at S
  --antialias auto|off
                   auto (the default with a size option): a shrunk output
                   pixel is the mean of a grid of samples; off: one sample
  --corners opencv OpenCV's convention: pixel centres at whole numbers, the
                   size int() of the longer sides

  --picture FILE   a JPEG, PNG, TIFF, WebP, HEIF (HEIC, AVIF) or JPEG XL
                   picture, "-" for standard input;
                   without it, the picture the window carries (199 x 278)
  --page K         a TIFF's page K, counted from 0 along its main chain of
                   pages (default 0); only the tiles or strips a block reads
                   are decoded
  --level K        a pyramid's level K, counted from 0 at full resolution (a
                   TIFF's tiled pages, SVS's thumbnail, label and macro left
                   out, or its first page's SubIFDs); presses and boxes still
                   count in level 0's pixels, divided by the level's
                   downsample
  --mpp M          the level within 1 % of M microns per pixel (from an
                   Aperio description or the resolution tags)
  --magnification X
                   the level within 1 % of X times magnification (the
                   scanner's objective power from an Aperio description)
  --slide-info FILE
                   prints FILE's levels (size, downsample, tile) and its
                   resolution as one JSON object
  --ignore-orientation
                   the picture's stored pixel grid, whatever its orientation
                   tag says (see "Orientation" below)
)";

// Follows the line of format names and runs to the end of the options. The percent signs in the
// entry for -o are meant to be read as they stand: this text must be written out as data, never as
// a printf format, which would turn %% into one sign and look for arguments for %d and %c. The
// entry for --info describes the members that info_json.cpp and LevelPicture::Members write, so a
// key renamed there has to be renamed here.
constexpr char kAfterFormat[] =
    R"(  --quality Q      the JPEG quality, 1 to 100 (default 90); a WebP's, which
                   makes it lossy (without it a WebP is lossless)
  --interpolation RULE
                   how a sample takes its colour: nearest (the default, the
                   window's: the pixel the sample falls in), bilinear (2 x 2
                   pixels) or bicubic (4 x 4, Keys' kernel with a = -0.5);
                   beyond the picture's edge its border pixels repeat
  --fill COLOUR    what samples off the picture show: #RRGGBB or RRGGBB in
                   hex (the '#' may be left out, since the shell takes an
                   unquoted one for a comment; default FF0000, red), or
                   transparent: the block gets an alpha channel, opaque
                   inside and 0 outside (PNG output only)
  --edges EDGES    many edges from one picture: EDGES is a file ("-" for
                   standard input) of lines "X1 Y1 X2 Y2"; blank lines and
                   what follows a '#' are skipped
  --boxes BOXES    many boxes from one picture: BOXES is a file ("-" for
                   standard input) of one box a line, in --box-format's
                   format; blank lines and what follows a '#' are skipped
  --box-format NAME
                   edge-depth (X1 Y1 X2 Y2 D), quad (X0 Y0 .. X3 Y3), rect
                   (CX CY W H ANGLE), dota (x1 y1 .. x4 y4 category
                   difficult; its header lines skipped, difficult boxes cut
                   too) or yolo-obb (class x1 y1 .. x4 y4, divided by the
                   picture's width and height); label corners follow the
                   quad rule
  -o PATTERN       with --edges or --boxes: the outputs' names, with one
                   number field, %d or %0Nd (padded with zeros to N digits),
                   counting the list's boxes; %% is a '%'; with dota or
                   yolo-obb, %c is the line's category (folders it names are
                   made as needed)
  --start K        with --edges or --boxes: the first one's number (default 0)
  --info           prints one JSON object: both points, the centre, N, the
                   angle in degrees (value and bit pattern of the single),
                   how many samples fall on the picture, "interpolation" and
                   "fill" (as #RRGGBB or "transparent"); with --edges, one
                   object per line in the list's order, with "line" (the edge
                   list's line), "output" and, if the edge failed, "error";
                   each object also has "orientation" (the orientation
                   applied, 1 to 8; 1 without a tag), "picture" ({"width",
                   "height"}: the size the presses count in) and "page";
                   with a level asked for, "level", "downsample" and "mpp"
                   (the output's, null when the slide does not say)
                   for a box, "box" instead of the points, centre, N and
                   angle: its "corners" [[x, y] x 4], "size" [W, H] with the
                   margins and "matrix", 9 numbers row-major, from output
                   coordinates (margins included) to picture coordinates
  --direction      prints the edge's direction in whole degrees, as "test"
                   reports it
  --max-megapixels M
                   the limit on the pixels a run decodes, in megapixels (a
                   number above 0, decimals allowed); see the limits below
  -q, --quiet      no progress line on a terminal
  --version        the program's version
  -h, --help       this text
)";

// Begins with a newline, which separates it from the table of formats, and ends with "Limits:",
// which LimitLines continues. The range given for presses is that of a 32-bit int, the type in
// which Edge holds them. The rows' example can be followed as 278 - 240 = 38 and 278 - 0 = 278.
constexpr char kAfterFormats[] =
    R"(
How --info counts rows: the points it prints have y counted up from the
picture's bottom edge, as the window's arithmetic has them: y is the picture's
height minus the row given. On the carried picture, 278 rows high, the press
at row 240 comes back as y 38; the top row 0 is y 278.

At least one of -o, --info and --direction is needed. An option may be given
once. Presses are whole numbers from -2147483648 to 2147483647. Limits:
)";

// The limits as they are applied, so the help cannot fall behind them.
std::string LimitLines() {
  // Whole-number division drops the remainder, so a limit of 2,500,000 would read as 2 megapixels;
  // limits that are multiples of a million are stated exactly. The line breaks are set by hand
  // around numbers of the present length, and a much longer one would make its line stick out. The
  // last line stops inside a parenthesis, which the first words of kAfterLimits close, so the two
  // must stay next to each other and be reworded together.
  return "at most " + std::to_string(kMaxPicturePixels / 1'000'000) +
         " megapixels decoded per run (see --max-megapixels), pictures of\nat most " +
         std::to_string(kMaxPictureSide) + " pixels a side, JPEG pictures of at most " +
         std::to_string(kMaxJpegScans) + " scans\n(encoders write about ten), blocks of at most " +
         std::to_string(kMaxBlockSamples / 1'000'000) + " megasamples (judged before\n";
}

// Starts in the middle of LimitLines' last sentence, hence the small letter. Unlike the limits
// above it, the figures in this text are typed in and follow no constant: the 64 MB of the cache,
// or the "about a second" before progress shows, which is the one second that Delay in
// progress.cpp returns when its environment variable is not set. Whoever changes such a value has
// to change it here as well.
constexpr char kAfterLimits[] =
    R"(anything is done, --info and --direction included). A picture file is read
only up to the picture's end. With --edges, the picture is read once and the blocks are made on every
processor at once; each is, pixel for pixel, what a run with the same presses
writes. On a terminal, a run longer than about a second shows its progress
on standard error.

Only the part of the picture that the block reads is decoded (--info and
--direction need the picture's size alone; with --edges, the rows down to the
last one any block reads). A JPEG's rows above that part are passed over, and
neither a JPEG's nor a PNG's data after its last row is read, so a file
damaged only there still gives its block (exit 0); a progressive JPEG or an
interlaced PNG is read whole all the same.
The megapixel limit counts what is decoded, not the picture: the picture's
width times its rows from the top down to the last row read (the rows above
that part are passed over or inflated all the same), or the whole picture for
a progressive JPEG or an interlaced PNG. So a small block near the top of a
huge picture is cheap, and a small file cannot make the tool inflate
gigabytes; a read over the limit is refused before it begins.
PNG samples are converted to sRGB by the file's gamma, and transparency is
laid over white; an interlaced PNG gives exactly what the same picture not
interlaced gives.

A TIFF (classic or BigTIFF, tiled or in strips, grey, palette, RGB, with or
without alpha, 1 to 16 bits, any compression the system's libtiff decodes) is
read where it lies: only the tiles or strips a block reads are decoded, the
megapixel limit counting their pixels instead of the picture's, and with
--edges each is decoded once while the blocks that read it are made (a cache
of 64 MB); a damaged tile fails only the blocks that read it. 16-bit samples
become round(v x 255 / 65535); alpha is laid over white. Its orientation tag
and RGB ICC profile are taken as a JPEG's Exif orientation and profile are.

Orientation: a JPEG's Exif orientation (APP1) and a PNG's eXIf chunk are
applied, all eight values, so the presses and the block are in the picture as
viewers show it: a picture tagged as turned gives other blocks than it gave
before the tag was read. The width and height are then the shown ones, and
only the part of the stored picture under the block is decoded all the same.
A damaged Exif block counts as no tag. --ignore-orientation takes the stored
pixel grid instead.

Colour profiles: a picture's embedded RGB ICC profile (JPEG APP2, PNG iCCP,
TIFF, WebP ICCP, HEIF colr, JPEG XL's own; none with transparency) is
written into PNG (iCCP) and JPEG (APP2) blocks byte for byte where the block's
pixels are the picture's own values: a colour JPEG, or a PNG without
transparency whose gamma, if it states one, is sRGB's. A profile of another
colour space (grey, CMYK), or a picture whose pixels are converted (CMYK or
grey JPEG, PNG with transparency or another gamma), gives blocks without one;
PPM holds none. A PNG block without a profile says sRGB.

Exit status: 0 done, 2 usage error (nothing is done), 1 any other failure (a
one-line message on stderr names the file, or the edge list's line, and the
cause; control characters in names are shown escaped). Each output file
appears whole or not at all: no partial or temporary file is left, also when
SIGTERM, SIGINT, SIGHUP or SIGXFSZ ends the run, which then ends by that
signal. With --edges, an edge that fails is
reported and the others go on; the status is then 1. Blocks are made while
the picture is still being read, from the rows that have come: a picture that
breaks off part way ends the batch with its message, and the blocks finished
by then stay.
)";

}  // namespace

// Names one output for each format, for the -o in RotateUsage. Only the first ending of an entry
// is used, which keeps the usage line short; the others are listed by FormatLines. An entry's
// first ending should therefore be its usual one, and not an empty slot, which would leave a bare
// OUT.
std::string RotateOutputChoices() {
  std::string choices;
  for (const BlockFormatEntry& entry : kBlockFormats) {
    // An empty result marks the first entry, so no index is needed: each piece begins with OUT,
    // and the string is not empty after that. First endings of .png and .ppm give
    // "OUT.png|OUT.ppm". The ending is made a std::string because a string_view cannot be joined
    // to a literal with +.
    choices += (choices.empty() ? "OUT" : "|OUT") + std::string(entry.endings[0]);
  }
  return choices;
}

// A summary of the four ways to call the program: by presses, by one box, by a list of edges and
// by a list of boxes. It leaves out options such as --page, --level and --quiet, which RotateHelp
// explains. The output names come from the table of formats, the rest is fixed text broken by
// hand. There is no newline at the end, so whoever prints it adds one, while RotateHelp's text
// brings its own.
std::string RotateUsage() {
  return "usage: swivlet-rotate [--picture FILE] X1 Y1 X2 Y2 -o " + RotateOutputChoices() +
         " [--quality Q]\n"
         "                      [--interpolation RULE] [--fill COLOUR] [--info] [--direction]\n"
         "                      [--ignore-orientation] [--depth D [--margin M] [--warp MAP]]\n"
         "                      [--scale S] [--antialias auto|off]\n"
         "       swivlet-rotate [--picture FILE] --quad|--rect [--angle-convention NAME]\n"
         "                      [--margin M] [--warp MAP] NUMBERS... -o OUT [--info]\n"
         "                      [--size WxH|--height H [--max-width W]|--width W|--scale S]\n"
         "                      [--antialias auto|off] [--corners opencv]\n"
         "       swivlet-rotate [--picture FILE] --edges EDGES -o PATTERN [--start K] [--info]\n"
         "                      [--interpolation RULE] [--fill COLOUR] [--ignore-orientation]\n"
         "       swivlet-rotate [--picture FILE] --boxes BOXES --box-format NAME -o PATTERN\n"
         "                      [--margin M] [--warp MAP] [--angle-convention NAME] [--info]";
}

std::string RotateHelp() {
  // The pieces are fixed text with the computed parts between them, and they fit only in this
  // order: kAfterFormat closes the options, the table needs its heading, and LimitLines stands
  // between the two halves of its sentence. The std::string around the entry for -o makes each + a
  // joining of strings; two character arrays side by side could not be added. The newline before
  // "Formats" gives a blank line, since kAfterFormat already ends its own last line.
  return kBeforeOutput +
         std::string(
             "  -o, --output OUT writes the block to OUT, in the format its name ends in\n"
             "                   (see the formats below); \"-\" writes it to standard output\n"
             "  --format FMT     with -o -: ") +
         FormatNamesInWords() + "\n" + kAfterFormat + "\nFormats, by name and ending:\n" +
         FormatLines() + kAfterFormats + LimitLines() + kAfterLimits;
}
