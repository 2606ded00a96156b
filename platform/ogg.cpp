// Ogg Vorbis files through Tremor, opened over stdio with our own callbacks
// (the decoder's stdio helper only takes an open FILE).
#include "platform/ogg.h"

#include <tremor/ivorbisfile.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/tempdir.h"

namespace plat {

namespace {

// One heap block per open file. info lives here so that the pointer ov_info returns lasts as long
// as the decoder state.
struct OggImpl {
  OggVorbis_File vf;
  VorbisInfo info;
};

size_t readFile(void* ptr, size_t size, size_t count, void* source) {
  FILE* f = static_cast<FILE*>(source);
  size_t n = fread(ptr, size, count, f);
  // The decoder tells an error from the end of the file through errno.
  if (n == 0 && ferror(f) && errno == 0) errno = EIO;
  return n;
}

int seekFile(void* source, ogg_int64_t offset, int whence) {
  return fseeko(static_cast<FILE*>(source), off_t(offset), whence);
}

int closeFile(void* source) { return fclose(static_cast<FILE*>(source)); }

long tellFile(void* source) { return long(ftello(static_cast<FILE*>(source))); }

// Gives null both for a null vf and for a closed one, so the wrappers below need a single test.
OggImpl* implOf(OggVorbisFile* vf) { return vf ? static_cast<OggImpl*>(vf->impl) : nullptr; }

}  // namespace

int ov_fopen(const char* path, OggVorbisFile* vf) {
  if (!vf) return OV_EFAULT;
  // Marks the state closed before anything can fail. An earlier impl is overwritten, not freed, so
  // vf must be closed on entry.
  vf->impl = nullptr;
  std::string hostPath;
  if (!resolveMediaPath(path, &hostPath)) return OV_EREAD;
  FILE* f = fopen(hostPath.c_str(), "rb");
  if (!f) return OV_EREAD;
  OggImpl* impl = new (std::nothrow) OggImpl;
  if (!impl) {
    fclose(f);
    return OV_EFAULT;
  }
  std::memset(&impl->vf, 0, sizeof impl->vf);
  ov_callbacks callbacks = {readFile, seekFile, closeFile, tellFile};
  int r = ::ov_open_callbacks(f, &impl->vf, nullptr, 0, callbacks);
  if (r < 0) {
    // On failure the decoder leaves the file to the caller.
    fclose(f);
    delete impl;
    return r;
  }
  // Set only once the decoder has taken over the file; from here ov_clear releases both.
  vf->impl = impl;
  return 0;
}

int ov_clear(OggVorbisFile* vf) {
  OggImpl* impl = implOf(vf);
  if (!impl) return 0;
  ::ov_clear(&impl->vf);  // closes the file through closeFile
  delete impl;
  // Makes a second ov_clear return early instead of freeing twice.
  vf->impl = nullptr;
  return 0;
}

const VorbisInfo* ov_info(OggVorbisFile* vf, int link) {
  OggImpl* impl = implOf(vf);
  if (!impl) return nullptr;
  vorbis_info* vi = ::ov_info(&impl->vf, link);
  if (!vi) return nullptr;
  // Each call refills the same struct, so asking for another link changes the values behind a
  // pointer returned earlier.
  impl->info.version = vi->version;
  impl->info.channels = vi->channels;
  impl->info.rate = int32_t(vi->rate);
  impl->info.bitrateUpper = int32_t(vi->bitrate_upper);
  impl->info.bitrateNominal = int32_t(vi->bitrate_nominal);
  impl->info.bitrateLower = int32_t(vi->bitrate_lower);
  impl->info.bitrateWindow = int32_t(vi->bitrate_window);
  impl->info.codecSetup = vi->codec_setup;
  return &impl->info;
}

int64_t ov_time_total(OggVorbisFile* vf, int link) {
  OggImpl* impl = implOf(vf);
  // Tremor counts time in whole milliseconds, so the value passes through without scaling.
  return impl ? int64_t(::ov_time_total(&impl->vf, link)) : OV_EINVAL;
}

int64_t ov_pcm_total(OggVorbisFile* vf, int link) {
  OggImpl* impl = implOf(vf);
  return impl ? int64_t(::ov_pcm_total(&impl->vf, link)) : OV_EINVAL;
}

long ov_read(OggVorbisFile* vf, char* buffer, int length, int* bitstream) {
  OggImpl* impl = implOf(vf);
  if (!impl || !buffer || length < 0) return OV_EINVAL;
  int link = 0;
  long n;
  // OV_HOLE is negative and would look like an error to the caller, so the read is repeated until
  // it gives data, the end or a real error.
  do {
    n = ::ov_read(&impl->vf, buffer, length, &link);
  } while (n == OV_HOLE);
  if (bitstream) *bitstream = link;
  // Tremor writes samples in host byte order. With n = 4 this swaps bytes 0 and 1, then 2 and 3; a
  // zero or negative n swaps nothing.
  if constexpr (std::endian::native == std::endian::big) {
    for (long i = 0; i + 1 < n; i += 2) std::swap(buffer[i], buffer[i + 1]);
  }
  return n;
}

int ov_pcm_seek(OggVorbisFile* vf, int64_t frame) {
  OggImpl* impl = implOf(vf);
  // The decoder's result is returned as it is; a closed state gives OV_EINVAL without reaching the
  // decoder.
  return impl ? ::ov_pcm_seek(&impl->vf, frame) : OV_EINVAL;
}

int ov_time_seek(OggVorbisFile* vf, int64_t ms) {
  OggImpl* impl = implOf(vf);
  return impl ? ::ov_time_seek(&impl->vf, ms) : OV_EINVAL;
}

}  // namespace plat
