// The per-sprite caches of decoded modules and the shared cache pools that
// bound how many lazily built module images stay alive.
#include <cstring>

#include "classlib/string.h"
#include "classlib/system.h"
#include "device/image.h"
#include "gamelib/sprite.h"
#include "platform/log.h"
#include "runtime/translated.h"

namespace {

// Keeps each sprite's decoded modules in a two-level table, palette first and module second, and
// limits lazily built images with shared rings. buildModuleImages fills a range ahead of time
// through decodeModule and storeModuleImage, while paintImageModule adds single images through
// cacheModuleImage, which evicts the oldest entry of the sprite's pool. The pool arrays are static
// and shared between sprites, so initImageCachePools has to run first, then initImageCachePool for
// a pool, before that pool keeps any image.
jint nonNegative(jint v) { return v > 0 ? v : 0; }

void collectIfAsked() {
  // paintImageModule clears this flag around its single-module rebuild, so a repaint does not
  // collect here.
  if (ASprite::s_gcAroundLoads) java_lang_System::gc();
}

// Element i of an ObjectArray, or null when the array is missing or i lies
// outside it.
Object* elementAt(ObjectArray* a, jint i) {
  if (isNullRef(a) || !a->m_data || i < 0 || i >= a->m_length) return nullptr;
  Object* o = a->get(i);
  return isNullRef(o) ? nullptr : o;
}

}  // namespace

// ------------------------------------------------------ sprite caches

ObjectArray* Bsprite::ensureCache() {
  // The field's address is needed, not its value, so that a newly created table is stored in the
  // sprite itself.
  ObjectArray** field = activeCacheField();
  if (isNullRef(*field)) *field = ObjectArray::create(0, nonNegative(m_paletteCount));
  return *field;
}

// A row not built yet, a palette out of range and an element of another class all give null,
// without logging.
ObjectArray* Bsprite::paletteCache(ObjectArray* cache, jint palette) {
  Object* element = elementAt(cache, palette);
  return element && element->classId() == kClass_ObjectArray ? static_cast<ObjectArray*>(element) : nullptr;
}

void Bsprite::ensurePaletteCache(jint palette) {
  ObjectArray* cache = ensureCache();
  if (isNullRef(cache)) return;
  if (palette < 0 || palette >= cache->m_length) {
    logPrintf("Bsprite::ensurePaletteCache: no palette %d in a cache of %d", int(palette), int(cache->m_length));
    return;
  }
  // A row that already exists keeps its entries; only a missing one is created.
  if (!paletteCache(cache, palette)) cache->set(palette, ObjectArray::create(0, nonNegative(m_moduleCount)));
}

// The range first..last is inclusive and clamped: with 10 modules, first -3 and last -1 become 0
// and 9. A negative copyFrom decodes the modules; otherwise it names the palette whose entries are
// shared.
void Bsprite::buildModuleImages(jint palette, jint first, jint last, jint copyFrom) {
  ensurePaletteCache(palette);
  if (m_moduleCount <= 0 || isNullRef(m_moduleKind)) return;
  if (!(m_flags & (kFlagImages | kFlagPixelData))) return;
  if (last == -1 || last >= m_moduleCount) last = m_moduleCount - 1;
  if (first < 0) first = 0;
  ObjectArray* cache = *activeCacheField();
  if (!paletteCache(cache, palette)) return;
  if (copyFrom < 0) {
    // decodeModule is given no palette, so the one being built is made current for the loop and
    // the caller's is put back afterwards.
    const jint saved = m_currentPalette;
    m_currentPalette = palette;
    collectIfAsked();
    for (jint m = first; m <= last && m < m_moduleKind->m_length; ++m) {
      if ((*m_moduleKind)[m] != kImage) continue;
      const jint w = getModuleWidth(m), h = getModuleHeight(m);
      if (w <= 0 || h <= 0) continue;
      if (IntArray* pixels = decodeModule(m)) storeModuleImage(pixels, w, h, palette, m);
    }
    collectIfAsked();
    m_currentPalette = saved;
  } else {
    ObjectArray* from = paletteCache(cache, copyFrom);
    ObjectArray* to = paletteCache(cache, palette);
    if (!from) {
      logPrintf("Bsprite::buildModuleImages: palette %d has no images to share", int(copyFrom));
    } else {
      // Both rows end up referring to the same objects. Empty source entries are copied too,
      // replacing whatever the target row held.
      for (jint m = first; m <= last && m < from->m_length && m < to->m_length; ++m) to->set(m, from->get(m));
    }
  }
  collectIfAsked();
}

void Bsprite::storeModuleImage(IntArray* pixels, jint w, jint h, jint palette, jint module) {
  ObjectArray* element = paletteCache(*activeCacheField(), palette);
  if (!element || module < 0 || module >= element->m_length) {
    logPrintf("Bsprite::storeModuleImage: no cache entry for palette %d, module %d", int(palette), int(module));
    return;
  }
  // Computed in 64 bits because two large jint sizes can overflow 32. The pixel array may be
  // longer than n; only its first n elements count.
  const int64_t n = w > 0 && h > 0 ? int64_t(w) * h : 0;
  if (!nullCheck(pixels) || n == 0 || n > pixels->m_length || !pixels->m_data) return;
  if (m_cacheFlags & 1) {
    auto* copy = static_cast<IntArray*>(element->get(module));
    if (isNullRef(copy) || copy->classId() != kClass_IntArray || copy->m_length != n) {
      copy = IntArray::create(jint(n));
      if (!copy) return;
    }
    {
      // Raw element pointers are used only while the pin is held, and the allocation above is
      // finished before it starts.
      DataHeapPin pin;
      memcpy(copy->elements(), pixels->elements(), size_t(n) * sizeof(jint));
    }
    element->set(module, copy);
    return;
  }
  // One pixel whose top byte is not 0xFF is enough: 0xFF102030 leaves the image opaque, 0x80102030
  // turns alpha processing on.
  jboolean processAlpha = 0;
  {
    DataHeapPin pin;
    const auto* p = reinterpret_cast<const uint32_t*>(pixels->elements());
    for (int64_t i = 0; i < n && !processAlpha; ++i)
      if ((p[i] >> 24) != 0xFF) processAlpha = 1;
  }
  IntArray* source = processAlpha ? ownModulePixels(pixels, n) : pixels;
  if (!source) return;
  element->set(module, javax_microedition_lcdui_Image::createRGBImage(source, w, h, processAlpha));
}

// May return the input array itself when its length already matches. A 16 x 16 module in a
// 4096-element buffer gets a fresh array of 256.
IntArray* Bsprite::ownModulePixels(IntArray* pixels, int64_t count) {
  if (count < 0 || count > pixels->m_length) return nullptr;
  if (pixels->m_length == count) return pixels;
  IntArray* own = IntArray::create(jint(count));
  if (!own) return nullptr;
  DataHeapPin pin;
  memcpy(own->elements(), pixels->elements(), size_t(count) * sizeof(jint));
  return own;
}

void Bsprite::clearImageCaches() {
  ObjectArray* cache = *activeCacheField();
  if (isNullRef(cache) || !cache->m_data) return;
  // Only the rows are dropped; the outer table stays, and ensurePaletteCache creates rows again on
  // demand.
  for (jint p = 0; p < cache->m_length; ++p) cache->set(p, nullptr);
}

void Bsprite::setRgbCacheMode(jboolean on) {
  if (on)
    m_cacheFlags |= 1;
  else
    m_cacheFlags &= ~1;
}

void Bsprite::setImageCachePool(jint pool) {
  // Set before the early returns, so a new pool number takes effect even when no image table is
  // created.
  m_cachePool = pool;
  if (m_cacheFlags & 1) return;
  if (!isNullRef(m_imageCache)) return;
  ObjectArray* cache = ObjectArray::create(0, nonNegative(m_paletteCount));
  if (!cache) return;
  m_imageCache = cache;
  for (jint p = 0; p < cache->m_length; ++p) cache->set(p, ObjectArray::create(0, nonNegative(m_moduleCount)));
}

void Bsprite::cacheModuleImage(jint module, javax_microedition_lcdui_Image* image) {
  const jint k = m_cachePool;
  if (k < 0) return;
  const jint palette = m_currentPalette;
  ObjectArray* element = paletteCache(m_imageCache, palette);
  if (!element || module < 0 || module >= element->m_length) {
    logPrintf("Bsprite::cacheModuleImage: no image cache entry for palette %d, module %d", int(palette),
              int(module));
    return;
  }
  // An entry already present must not claim a second slot in the ring.
  if (elementAt(element, module)) return;
  auto* keys = static_cast<ShortArray*>(elementAt(s_cachePoolKeys, k));
  auto* owners = static_cast<ObjectArray*>(elementAt(s_cachePoolOwners, k));
  const jint size = isNullRef(s_cachePoolSize) || k >= s_cachePoolSize->m_length ? 0 : (*s_cachePoolSize)[k];
  if (!keys || !owners || size <= 0 || keys->m_length < size || owners->m_length < size ||
      isNullRef(s_cachePoolNext) || k >= s_cachePoolNext->m_length) {
    logPrintf("Bsprite::cacheModuleImage: cache pool %d is not set up; the image is not kept", int(k));
    return;
  }
  jint slot = (*s_cachePoolNext)[k];
  if (slot < 0 || slot >= size) slot = 0;
  // The oldest entry leaves its owner's cache.
  const jint oldKey = (*keys)[slot];
  // Negative keys mark slots that were never filled.
  if (oldKey >= 0) {
    Object* owner = owners->get(slot);
    if (!isNullRef(owner) && isInstanceOf(owner, kClass_Bsprite)) {
      auto* sprite = static_cast<Bsprite*>(owner);
      // A key packs the palette above ten module bits: palette 3, module 5 gives 3077, and 3077 >>
      // 10 is 3, 3077 & 0x3FF is 5. It stays non-negative in a jshort up to palette 31.
      ObjectArray* ownerCache = sprite->paletteCache(sprite->m_imageCache, oldKey >> 10);
      if (ownerCache && (oldKey & 0x3FF) < ownerCache->m_length) ownerCache->set(oldKey & 0x3FF, nullptr);
    }
  }
  (*keys)[slot] = jshort(palette << 10 | (module & 0x3FF));
  owners->set(slot, this);
  (*s_cachePoolNext)[k] = (slot + 1) % size;
  // Stored after the eviction, because the evicted key may name this very entry and would clear
  // the new image.
  element->set(module, image);
}

// ---------------------------------------------------------- the pools

void ASprite::initImageCachePools(jint count) {
  if (count < 0) {
    logPrintf("ASprite::initImageCachePools: %d pools", int(count));
    count = 0;
  }
  s_cachePoolKeys = ObjectArray::create(0, count);
  s_cachePoolOwners = ObjectArray::create(0, count);
  s_cachePoolSize = IntArray::create(count);
  s_cachePoolNext = IntArray::create(count);
}

ObjectArray* ASprite::initImageCachePool(jint pool, jint size) {
  if (isNullRef(s_cachePoolKeys) || isNullRef(s_cachePoolOwners) || isNullRef(s_cachePoolSize) ||
      isNullRef(s_cachePoolNext) || pool < 0 || pool >= s_cachePoolKeys->m_length ||
      pool >= s_cachePoolOwners->m_length || pool >= s_cachePoolSize->m_length ||
      pool >= s_cachePoolNext->m_length || size < 0) {
    logPrintf("ASprite::initImageCachePool: no pool %d of size %d", int(pool), int(size));
    return nullptr;
  }
  ShortArray* keys = ShortArray::create(size);
  ObjectArray* owners = ObjectArray::create(0, size);
  // Both arrays must exist before anything is published, so a failed allocation leaves the pool as
  // it was.
  if (!keys || !owners) return nullptr;
  {
    DataHeapPin pin;
    // Zero cannot mean empty, since it is the key of palette 0, module 0.
    for (jint i = 0; i < size; ++i) (*keys)[i] = -1;
  }
  s_cachePoolKeys->set(pool, keys);
  s_cachePoolOwners->set(pool, owners);
  (*s_cachePoolSize)[pool] = size;
  (*s_cachePoolNext)[pool] = 0;
  return owners;
}

// Images already held by sprites stay in their caches; cacheModuleImage refuses new ones for this
// pool until it is set up again.
void ASprite::freeImageCachePool(jint pool) {
  if (isNullRef(s_cachePoolKeys) || pool < 0 || pool >= s_cachePoolKeys->m_length) return;
  s_cachePoolKeys->set(pool, nullptr);
  if (!isNullRef(s_cachePoolOwners) && pool < s_cachePoolOwners->m_length) s_cachePoolOwners->set(pool, nullptr);
  if (!isNullRef(s_cachePoolSize) && pool < s_cachePoolSize->m_length) (*s_cachePoolSize)[pool] = 0;
  if (!isNullRef(s_cachePoolNext) && pool < s_cachePoolNext->m_length) (*s_cachePoolNext)[pool] = 0;
}
