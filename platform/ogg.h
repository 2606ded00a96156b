// The Ogg Vorbis file interface that the Ogg player uses, over the integer
// decoder (Tremor). The decoder's own headers stay inside platform/.
#pragma once
#include <cstdint>

namespace plat {

// Stream information of one logical stream.
struct VorbisInfo {
  int32_t version;
  int32_t channels;
  int32_t rate;
  int32_t bitrateUpper;
  int32_t bitrateNominal;
  int32_t bitrateLower;
  int32_t bitrateWindow;
  void* codecSetup;  // the decoder's own set-up; not for use outside
};

// The decoder state of one open file. Zero-initialised (= {}) it is closed;
// ov_clear closes it again and may be called on a closed state.
struct OggVorbisFile {
  void* impl = nullptr;
};

// Opens `path` (a device path under \temp is mapped to the private temporary
// folder; any other path is a host path). 0 on success; negative when the
// file cannot be opened or is not Ogg Vorbis (vf stays closed).
int ov_fopen(const char* path, OggVorbisFile* vf);
// Closes the file and frees the decoder state. 0.
int ov_clear(OggVorbisFile* vf);
// Information of link `link` (-1: the current one); null when closed or out
// of range. The pointer stays valid until ov_clear.
const VorbisInfo* ov_info(OggVorbisFile* vf, int link);
// Total length of link `link` (-1: the whole file) in milliseconds / in
// frames (samples per channel); negative when closed or unknown.
int64_t ov_time_total(OggVorbisFile* vf, int link);
int64_t ov_pcm_total(OggVorbisFile* vf, int link);
// Decodes up to `length` bytes of interleaved signed 16-bit little-endian
// PCM. Returns the bytes written, 0 at the end of the file, negative on an
// error. A gap in the data (a lost page) is skipped, not reported: decoding
// goes on after it. *bitstream receives the current link (may be null).
long ov_read(OggVorbisFile* vf, char* buffer, int length, int* bitstream);
// Seeks to a frame / to a time in milliseconds. 0 on success, negative on
// failure.
int ov_pcm_seek(OggVorbisFile* vf, int64_t frame);
int ov_time_seek(OggVorbisFile* vf, int64_t ms);

}  // namespace plat
