// The Ogg Vorbis file interface on tests/fixtures/tone.ogg: 0.5 s of stereo
// at 22050 Hz, 440 Hz on the left, 660 Hz on the right, one page per packet
// (made by tests/fixtures/make_tone_ogg.sh).
#include "platform/ogg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/tempdir.h"

namespace {

using namespace plat;

const std::string kFixture =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "tone.ogg").string();

std::vector<char> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Decodes to the end the way the Ogg player does: 4096-byte reads.
std::vector<int16_t> decodeAll(OggVorbisFile* vf) {
  std::vector<int16_t> pcm;
  char block[4096];
  int section = -1;
  for (;;) {
    long n = ov_read(vf, block, sizeof block, &section);
    if (n <= 0) {
      EXPECT_EQ(n, 0) << "decoding error";
      break;
    }
    EXPECT_EQ(n % 4, 0);
    EXPECT_EQ(section, 0);
    for (long i = 0; i + 1 < n; i += 2)
      pcm.push_back(int16_t(uint16_t(uint8_t(block[i]) | (uint8_t(block[i + 1]) << 8))));
  }
  return pcm;
}

// Sign changes of one channel of interleaved stereo.
int crossings(const std::vector<int16_t>& pcm, size_t channel) {
  int count = 0;
  for (size_t i = channel + 2; i < pcm.size(); i += 2)
    if ((pcm[i - 2] < 0) != (pcm[i] < 0)) ++count;
  return count;
}

TEST(OggTest, OpensReportsAndDecodesTheWholeStream) {
  OggVorbisFile vf;
  ASSERT_EQ(ov_fopen(kFixture.c_str(), &vf), 0);
  const VorbisInfo* info = ov_info(&vf, -1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->channels, 2);
  EXPECT_EQ(info->rate, 22050);
  EXPECT_EQ(ov_info(&vf, 5), nullptr);
  EXPECT_EQ(ov_pcm_total(&vf, -1), 11025);
  EXPECT_EQ(ov_time_total(&vf, -1), 500);

  std::vector<int16_t> pcm = decodeAll(&vf);
  EXPECT_EQ(pcm.size(), 11025u * 2);
  // 0.5 s of 440 Hz and 660 Hz: twice as many sign changes as periods,
  // each on its own channel.
  EXPECT_NEAR(crossings(pcm, 0), 440, 12);
  EXPECT_NEAR(crossings(pcm, 1), 660, 12);
  int16_t peak = 0;
  for (int16_t s : pcm) peak = std::max<int16_t>(peak, int16_t(std::abs(s)));
  EXPECT_GT(peak, 12000);  // encoded at half scale
  EXPECT_EQ(ov_clear(&vf), 0);
  EXPECT_EQ(vf.impl, nullptr);
  EXPECT_EQ(ov_clear(&vf), 0);  // a second clear is harmless
}

TEST(OggTest, SeeksBackToTheStartAndToATime) {
  OggVorbisFile vf;
  ASSERT_EQ(ov_fopen(kFixture.c_str(), &vf), 0);
  std::vector<int16_t> first = decodeAll(&vf);
  ASSERT_EQ(ov_pcm_seek(&vf, 0), 0);
  EXPECT_EQ(decodeAll(&vf), first);
  ASSERT_EQ(ov_time_seek(&vf, 250), 0);
  std::vector<int16_t> rest = decodeAll(&vf);
  EXPECT_NEAR(double(rest.size()), first.size() / 2.0, 64);
  ASSERT_GT(rest.size(), 100u);
  // The second half is the second half of the first decoding.
  EXPECT_TRUE(std::equal(rest.begin() + 64, rest.begin() + 100, first.end() - rest.size() + 64));
  EXPECT_LT(ov_pcm_seek(&vf, -5), 0);
  ov_clear(&vf);
}

TEST(OggTest, OpensDevicePathsUnderTemp) {
  std::string host;
  ASSERT_TRUE(mapTempPath("\\temp\\sound1.ogg", &host));
  writeBytes(host, readBytes(kFixture));
  OggVorbisFile vf;
  ASSERT_EQ(ov_fopen("\\temp\\sound1.ogg", &vf), 0);
  EXPECT_EQ(ov_pcm_total(&vf, -1), 11025);
  ov_clear(&vf);
  EXPECT_LT(ov_fopen("\\temp\\..", &vf), 0);
  EXPECT_EQ(vf.impl, nullptr);
}

TEST(OggTest, FailsCleanlyOnFilesItCannotDecode) {
  std::string notOgg, truncated;
  ASSERT_TRUE(mapTempPath("\\temp\\not.ogg", &notOgg));
  ASSERT_TRUE(mapTempPath("\\temp\\truncated.ogg", &truncated));
  writeBytes(notOgg, std::vector<char>(3000, 'x'));
  std::vector<char> bytes = readBytes(kFixture);
  bytes.resize(200);  // the set-up header is cut
  writeBytes(truncated, bytes);
  for (const std::string& path : {std::string("/nonexistent/x.ogg"), notOgg, truncated}) {
    SCOPED_TRACE(path);
    OggVorbisFile vf;
    EXPECT_LT(ov_fopen(path.c_str(), &vf), 0);
    EXPECT_EQ(vf.impl, nullptr);
    EXPECT_EQ(ov_info(&vf, -1), nullptr);
    char block[16];
    EXPECT_LT(ov_read(&vf, block, sizeof block, nullptr), 0);
    EXPECT_LT(ov_time_total(&vf, -1), 0);
    EXPECT_EQ(ov_clear(&vf), 0);
  }
}

TEST(OggTest, DecodingGoesOnAfterALostPage) {
  std::vector<char> bytes = readBytes(kFixture);
  std::vector<size_t> pages;
  for (size_t i = 0; i + 4 <= bytes.size(); ++i)
    if (std::memcmp(bytes.data() + i, "OggS", 4) == 0) pages.push_back(i);
  ASSERT_GT(pages.size(), 12u);
  // Drop an audio page in the first half.
  bytes.erase(bytes.begin() + long(pages[6]), bytes.begin() + long(pages[7]));
  std::string path;
  ASSERT_TRUE(mapTempPath("\\temp\\hole.ogg", &path));
  writeBytes(path, bytes);

  OggVorbisFile vf;
  ASSERT_EQ(ov_fopen(path.c_str(), &vf), 0);
  std::vector<int16_t> pcm = decodeAll(&vf);
  // One packet of audio is lost, the rest is there.
  EXPECT_GT(pcm.size(), 11025u * 2 * 8 / 10);
  EXPECT_LT(pcm.size(), 11025u * 2);
  ov_clear(&vf);
}

}  // namespace
