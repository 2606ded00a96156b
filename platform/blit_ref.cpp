/*
 * Wraps two pixel arrays of the caller in SDL surfaces, so that SDL_BlitSurface can copy one onto
 * the other while leaving out pixels of the key colour.
 */
#include "platform/blit_ref.h"

#include <SDL.h>

namespace plat {

// SDL takes a non-const pixel pointer, hence the cast; the source is only read. Both arrays must
// outlive this object.
KeyedBlitReference::KeyedBlitReference(const uint16_t* source, int width, int height, int sourcePitch,
                                       uint16_t* target, int targetWidth, int targetHeight, int targetPitch,
                                       uint16_t key)
    : m_source(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint16_t*>(source), width, height, 16, sourcePitch,
                                                  SDL_PIXELFORMAT_RGB565)),
      m_target(SDL_CreateRGBSurfaceWithFormatFrom(target, targetWidth, targetHeight, 16, targetPitch,
                                                  SDL_PIXELFORMAT_RGB565)) {
  if (m_source) SDL_SetColorKey(static_cast<SDL_Surface*>(m_source), SDL_TRUE, key);
}

KeyedBlitReference::~KeyedBlitReference() {
  // Frees only the surface header; pixels passed to SDL_CreateRGBSurfaceWithFormatFrom stay with
  // the caller.
  if (m_source) SDL_FreeSurface(static_cast<SDL_Surface*>(m_source));
  if (m_target) SDL_FreeSurface(static_cast<SDL_Surface*>(m_target));
}

bool KeyedBlitReference::blit(int x, int y) {
  if (!valid()) return false;
  // SDL reads only x and y of a destination rectangle, so the zero size is harmless.
  SDL_Rect to{x, y, 0, 0};
  return SDL_BlitSurface(static_cast<SDL_Surface*>(m_source), nullptr, static_cast<SDL_Surface*>(m_target), &to) == 0;
}

}  // namespace plat
