// A keyed RGB565 blit through SDL's own blitter: the yardstick that the
// renderer's benchmark measures its keyed copies against.
#pragma once
#include <cstdint>

namespace plat {

class KeyedBlitReference {
 public:
  // Surfaces over the caller's pixels (not copied, not owned); key is the
  // source's transparent colour. Pitches are in bytes.
  KeyedBlitReference(const uint16_t* source, int width, int height, int sourcePitch, uint16_t* target,
                     int targetWidth, int targetHeight, int targetPitch, uint16_t key);
  ~KeyedBlitReference();
  KeyedBlitReference(const KeyedBlitReference&) = delete;
  KeyedBlitReference& operator=(const KeyedBlitReference&) = delete;

  bool valid() const { return m_source && m_target; }
  // The whole source with its top-left corner at (x, y); SDL clips.
  bool blit(int x, int y);

 private:
  void* m_source;
  void* m_target;
};

}  // namespace plat
