// Embedded ICC profiles are carried only when their header is consistent, as
// a colour-managed reader takes them: the size the header declares is the
// profile's length, the signature "acsp" is in place, and the colour space is
// RGB. The same rule holds for a JPEG's APP2 and a PNG's iCCP chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "imaging/big_endian.h"
#include "imaging/read/icc_profile.h"
#include "imaging/read/picture_file.h"
#include "tests/support/tagged_formats.h"
#include "tests/support/tagged_pictures.h"

namespace {

struct ProfileCase {
  const char* name;
  std::function<void(TagBytes&)> change;
  bool carried;
};
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

void DeclareSize(TagBytes& p, std::size_t size) {
  StoreBigEndian32(p.data(), static_cast<std::uint32_t>(size));
}

const ProfileCase kCases[] = {
    {"consistent", [](TagBytes&) {}, true},
    {"declares_one_byte_more", [](TagBytes& p) { DeclareSize(p, p.size() + 1); }, false},
    {"declares_one_byte_less", [](TagBytes& p) { DeclareSize(p, p.size() - 1); }, false},
    {"declares_nothing", [](TagBytes& p) { DeclareSize(p, 0); }, false},
    {"trailing_bytes_after_it", [](TagBytes& p) { p.push_back(0); }, false},
    {"no_signature", [](TagBytes& p) { p[36] = 'x'; }, false},
    {"header_cut_short",
     [](TagBytes& p) {
       p.resize(127);
       DeclareSize(p, 127);
     },
     false},
    {"grey", [](TagBytes& p) { std::memcpy(&p[16], "GRAY", 4); }, false},
};

class IccProfileTest : public testing::TestWithParam<ProfileCase> {};

TEST_P(IccProfileTest, CarriedOnlyWithAConsistentHeader) {
  TagBytes profile = TestProfile("RGB ");
  GetParam().change(profile);
  EXPECT_EQ(IsRgbIccProfile(profile), GetParam().carried);
  const TagBytes none;
  for (const TaggedFormat& format : kTaggedFormats) {
    const std::string name = format.name;
    const TagBytes tagged = name == "jpeg" ? WithJpegProfile(format.picture(), profile)
                                           : WithPngProfile(format.picture(), profile);
    EXPECT_EQ(PictureReader(tagged).IccProfile(), GetParam().carried ? profile : none) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Headers, IccProfileTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
