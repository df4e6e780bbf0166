// Reading a stored picture payload: the class-name lookup, the stream length,
// and the library's verdict on the stream's header.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

#include <jerror.h>
#include <jpeglib.h>

#include "imaging/exception.h"
#include "platform/jpeg_image.h"
#include "platform/picture.h"
#include "tests/support/jpeg_fixtures.h"

namespace {

// The test looks at error first, then empty, then jpegSize. The block is a function, so its bytes
// are built when the test runs.
struct PayloadCase {
  const char* name;
  std::function<Bytes()> block;
  // Exactly one of these describes the outcome.
  std::optional<std::pair<int, int>> jpegSize;  // a TJPEGImage of this size
  bool empty = false;                           // no graphic at all
  std::optional<std::string> error;             // the message of the error raised
};
void PrintTo(const PayloadCase& c, std::ostream* os) { *os << c.name; }

// Drops bytes from the end. The count must not exceed the size, or the unsigned subtraction wraps
// to a huge length.
Bytes Cut(Bytes bytes, std::size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

std::string JpegError(int code) { return "JPEG error #" + std::to_string(code); }

// The lambdas outlive this function, so they capture the stream and its helpers by value. Cutting
// two bytes from a payload with an empty stream lands in the length, since nothing follows it.
std::vector<PayloadCase> Cases() {
  const Bytes jpeg = CarriedJpeg();
  // The count must not exceed the stream's size, as the iterator is not checked.
  const auto head = [jpeg](std::size_t n) { return Bytes(jpeg.begin(), jpeg.begin() + n); };
  Bytes withTail = Payload("TJPEGImage", jpeg);
  // These three bytes lie past the stream's stated length, so the picture must load as if they
  // were absent.
  withTail.insert(withTail.end(), {1, 2, 3});
  return {
      {"CarriedStream",
       [=] { return Payload("TJPEGImage", jpeg); },
       std::pair{199, 278},
       false,
       {}},
      {"BytesAfterTheStreamAreNotRead", [=] { return withTail; }, std::pair{199, 278}, false, {}},
      {"EmptyStream", [] { return Payload("TJPEGImage", {}); }, std::pair{0, 0}, false, {}},
      {"ClassNameInOtherCase", [=] { return Payload("TJpegImage", jpeg); }, {}, true, {}},
      {"ClassNameOfAnotherKind", [=] { return Payload("TBitmap", jpeg); }, {}, true, {}},
      {"EmptyBlock", [] { return Bytes{}; }, {}, false, "Stream read error"},
      {"BlockEndsInTheName",
       [] {
         // The leading byte promises a name of ten characters, but only three follow.
         return Bytes{10, 'T', 'J', 'P'};
       },
       {},
       false,
       "Stream read error"},
      {"BlockEndsInTheLength",
       [] { return Cut(Payload("TJPEGImage", {}), 2); },
       {},
       false,
       "Stream read error"},
      {"StreamShorterThanItsLength",
       [=] { return Payload("TJPEGImage", jpeg, static_cast<std::int64_t>(jpeg.size()) + 1); },
       {},
       false,
       "Stream read error"},
      {"NegativeLength",
       [] {
         // Read as a signed 32-bit number, this length is -1. The two bytes are a valid JPEG start
         // marker, so the error expected is about the length and not the content.
         return Payload("TJPEGImage", {0xFF, 0xD8}, 0xFFFFFFFF);
       },
       {},
       false,
       "Stream read error"},
      {"NotAJpegStream",
       [] {
         // Class name and length are in order here, so the failure comes from libjpeg, which wants
         // FF D8 as the first two bytes.
         return Payload("TJPEGImage", {'G', 'I', 'F', '8'});
       },
       {},
       false,
       JpegError(JERR_NO_SOI)},
      {"StreamEndsBeforeTheFrame",
       [=] { return Payload("TJPEGImage", head(140)); },
       {},
       false,
       JpegError(JERR_NO_IMAGE)},
  };
}

class PayloadTest : public testing::TestWithParam<PayloadCase> {};

TEST_P(PayloadTest, LoadsAsStated) {
  const PayloadCase& c = GetParam();
  TPicture picture;
  // Built outside the try block, so an exception from making the bytes is not taken for the
  // expected one.
  const Bytes block = c.block();
  if (c.error) {
    try {
      picture.LoadFromPayload(block);
      FAIL() << "no error raised";
    } catch (const Exception& e) {
      // Only an Exception is caught; one of another type leaves the test body and GoogleTest
      // reports it as a failure.
      EXPECT_EQ(e.Message(), *c.error);
    }
    return;
  }
  picture.LoadFromPayload(block);
  if (c.empty) {
    EXPECT_EQ(picture.Graphic(), nullptr);
  } else {
    const auto* jpeg = dynamic_cast<TJPEGImage*>(picture.Graphic());
    ASSERT_NE(jpeg, nullptr);
    // Checked before the sizes are read below, so it speaks for the load alone.
    EXPECT_FALSE(jpeg->Decoded()) << "nothing is decoded at load";
  }
  // A case with no graphic gives no size, and the picture must then measure 0x0.
  const auto size = c.jpegSize.value_or(std::pair{0, 0});
  EXPECT_EQ(picture.Width(), size.first);
  EXPECT_EQ(picture.Height(), size.second);
}

INSTANTIATE_TEST_SUITE_P(Table, PayloadTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Payload, TheJpegKeepsTheStreamAsRead) {
  const Bytes jpeg = CarriedJpeg();
  TPicture picture;
  picture.LoadFromPayload(Payload("TJPEGImage", jpeg));
  // The comparison is with the bare stream, so neither the class name nor the length may remain in
  // what is kept.
  EXPECT_EQ(dynamic_cast<TJPEGImage&>(*picture.Graphic()).Data(), jpeg);
}

}  // namespace
