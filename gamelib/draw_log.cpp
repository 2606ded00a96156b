// The drawing log (draw_log.h).
#include "gamelib/draw_log.h"

#include <algorithm>
#include <cstdint>

#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/sprite.h"
#include "gamelib/tiles.h"
#include "runtime/array.h"
#include "runtime/extra_roots.h"

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;
using T = VXLibPlayerTiles;

std::atomic<DrawLog*> DrawLog::s_active{nullptr};

namespace {

// A refOf that found no room.
constexpr jint kNoRoom = -2;

// The params record of a tile layer, or null.
IntArray* layerParams(jint layer) {
  ObjectArray* all = T::s_tileLayerParams;
  // Checks everything down to the record's length, so that callers may index the scroll slots
  // without further tests.
  if (isNullRef(all) || !all->m_data || layer < 0 || layer >= all->m_length) return nullptr;
  Object* p = all->get(layer);
  if (isNullRef(p) || p->classId() != kClass_IntArray) return nullptr;
  auto* params = static_cast<IntArray*>(p);
  return params->m_length >= T::kParamCount && params->m_data ? params : nullptr;
}

// The Graphics state an entry depends on, saved and put back around a
// replayed call.
struct GraphicsState {
  jint clipX1, clipY1, clipX2, clipY2, translateX, translateY;
  uint32_t colour;

  explicit GraphicsState(const Graphics* g)
      : clipX1(g->m_clipX1),
        clipY1(g->m_clipY1),
        clipX2(g->m_clipX2),
        clipY2(g->m_clipY2),
        translateX(g->m_translateX),
        translateY(g->m_translateY),
        colour(g->m_colour) {}
  explicit GraphicsState(const DrawLog::Entry& e)
      : clipX1(e.clipX1),
        clipY1(e.clipY1),
        clipX2(e.clipX2),
        clipY2(e.clipY2),
        translateX(e.translateX),
        translateY(e.translateY),
        colour(e.colour) {}
  // Writes the fields straight into the Graphics, so the clip comes back exactly as it was held,
  // whatever the translation is at that moment.
  void applyTo(Graphics* g) const {
    g->m_clipX1 = clipX1;
    g->m_clipY1 = clipY1;
    g->m_clipX2 = clipX2;
    g->m_clipY2 = clipY2;
    g->m_translateX = translateX;
    g->m_translateY = translateY;
    g->m_colour = colour;
  }
};

// The pixels a drawRGB call reads, row by row (w per row); false when one
// of them lies outside the array.
bool copyPixels(IntArray* data, const jint* a, std::vector<jint>* out) {
  const jint offset = a[0], scan = a[1], w = a[4], h = a[5];
  if (isNullRef(data) || data->classId() != kClass_IntArray || w <= 0 || h <= 0) return false;
  // The scan length may be negative, in which case the last row holds the lowest index. With
  // offset 20, scan -10, w 4 and h 3 the call reads from 20 - 20 = 0 up to 20 + 0 + 4 - 1 = 23.
  // The sums are 64-bit so that large arguments cannot wrap into the valid range.
  const int64_t first = int64_t(offset) + std::min<int64_t>(0, int64_t(h - 1) * scan);
  const int64_t last = int64_t(offset) + std::max<int64_t>(0, int64_t(h - 1) * scan) + w - 1;
  if (first < 0 || last >= data->m_length) return false;
  out->resize(size_t(w) * size_t(h));
  DataHeapPin pin;
  if (!data->m_data) return false;
  const jint* src = data->elements();
  for (jint r = 0; r < h; ++r)
    std::copy_n(src + offset + int64_t(r) * scan, w, out->data() + size_t(r) * size_t(w));
  return true;
}

}  // namespace

DrawLog::DrawLog(jint capacity) : m_capacity(std::max<jint>(capacity, 1)) {}

DrawLog::~DrawLog() {
  // The exchange writes the current value into self when it fails, hence the local copy. It
  // succeeds only if this log is the installed one, so a log started later keeps both its place
  // and the observer.
  DrawLog* self = this;
  if (s_active.compare_exchange_strong(self, nullptr)) Graphics::s_drawObserver = nullptr;
  if (m_objects) unregisterExtraRoot(reinterpret_cast<Object**>(&m_objects));
}

bool DrawLog::start() {
  // The table is made on the first start and reused by later ones. If the root cannot be
  // registered the field goes back to null, so that the destructor does not unregister it and the
  // next start tries again.
  if (!m_objects) {
    ObjectArray* objects = ObjectArray::create(0, m_capacity);
    if (isNullRef(objects)) return false;
    m_objects = objects;
    if (!registerExtraRoot(reinterpret_cast<Object**>(&m_objects))) {
      m_objects = nullptr;
      return false;
    }
  }
  // Emptied before it is installed, so that the first recorded call finds depth 0 and no old
  // entries.
  clear();
  s_active.store(this, std::memory_order_relaxed);
  Graphics::s_drawObserver = observe;
  return true;
}

bool DrawLog::stop() {
  DrawLog* self = this;
  if (s_active.compare_exchange_strong(self, nullptr)) Graphics::s_drawObserver = nullptr;
  m_depth = 0;
  // The copied pixels become arrays now that no drawing call is under way.
  bool made = true;
  // The stored positions stay valid because entries are only ever appended while the log records.
  for (auto& [index, pixels] : m_pendingPixels) {
    Entry& e = m_entries[index];
    IntArray* array = IntArray::create(jint(pixels.size()));
    // Entering each array in the rooted object table before the next one is created keeps it alive
    // through a collection. A full table counts as a failure just as a failed allocation does.
    const jint ref = isNullRef(array) ? kNoRoom : refOf(array);
    if (ref < 0) {
      made = false;
      // The entry stays in the list with a null source, because removing it would shift the
      // positions still waiting in the pending list.
      e.source = kNoRef;
      continue;
    }
    {
      DataHeapPin pin;
      std::copy(pixels.begin(), pixels.end(), array->elements());
    }
    e.source = ref;
    // The copy is packed, so the recorded layout no longer applies. A call with offset 100, scan
    // 176, w 20 and h 10 now reads a 200-element array from 0 with scan 20.
    e.args[0] = 0;          // offset
    e.args[1] = e.args[4];  // scan length: the width
  }
  m_pendingPixels.clear();
  if (!made) m_complete = false;
  return made;
}

void DrawLog::clear() {
  // Dropping the references lets the collector free the objects. The map is keyed by address, so
  // it has to be emptied along with the table: the address of a freed object may come back for
  // another one.
  if (m_objects && m_objects->m_data)
    for (jint i = 0; i < m_objectCount; ++i) m_objects->set(i, nullptr);
  m_objectCount = 0;
  m_refs.clear();
  m_entries.clear();
  m_pendingPixels.clear();
  m_depth = 0;
  m_complete = true;
}

Object* DrawLog::object(jint index) const {
  if (index < 0 || index >= m_objectCount || !m_objects || !m_objects->m_data) return nullptr;
  return m_objects->get(index);
}

// Gives an object the same index each time it is seen. With capacity 2, the objects A, B, A get 0,
// 1, 0 and a third object gets kNoRoom. Null gives kNoRef, which is a valid thing to record, so
// callers that accept null must compare with kNoRoom and not test for a negative index.
jint DrawLog::refOf(Object* o) {
  if (isNullRef(o)) return kNoRef;
  auto it = m_refs.find(o);
  if (it != m_refs.end()) return it->second;
  if (!m_objects || !m_objects->m_data || m_objectCount >= m_capacity) return kNoRoom;
  const jint index = m_objectCount++;
  m_objects->set(index, o);
  m_refs.emplace(o, index);
  return index;
}

// The Graphics and its state into e; false (the entry dropped) when no
// room is left for the Graphics.
bool DrawLog::begin(Graphics* g, Entry* e) {
  e->target = refOf(g);
  // The callers have ruled out a null Graphics, so a negative index can only mean a full table.
  if (e->target < 0) {
    m_complete = false;
    return false;
  }
  e->clipX1 = g->m_clipX1;
  e->clipY1 = g->m_clipY1;
  e->clipX2 = g->m_clipX2;
  e->clipY2 = g->m_clipY2;
  e->translateX = g->m_translateX;
  e->translateY = g->m_translateY;
  e->colour = g->m_colour;
  return true;
}

void DrawLog::enter(jint kind, Bsprite* sprite, Graphics* g, jint a0, jint a1, jint a2, jint a3, jint a4) {
  // The depth is raised first, even for a call that is then not recorded, because leave() lowers
  // it regardless. A frame entered at depth 0 is recorded, and its modules, entered at depth 1,
  // are not.
  if (m_depth++ != 0 || isNullRef(g) || ASprite::s_measureMode) return;
  Entry e;
  e.kind = kind;
  if (!begin(g, &e)) return;
  e.args[0] = a0;
  e.args[1] = a1;
  e.args[2] = a2;
  e.args[3] = a3;
  e.args[4] = a4;
  e.argCount = 5;
  // For a tile layer a2 is the layer index, and the scroll position is taken now because the game
  // changes it between paints.
  if (kind == kTileLayer) {
    IntArray* params = layerParams(a2);
    if (!params) return;  // a layer without a record draws nothing
    e.scrollX = (*params)[T::kScrollX];
    e.scrollY = (*params)[T::kScrollY];
  } else {
    // A null sprite is recorded with kNoRef, and replayEntry then draws nothing for it.
    e.source = refOf(sprite);
    if (e.source == kNoRoom) {
      m_complete = false;
      return;
    }
    if (!isNullRef(sprite)) e.palette = sprite->m_currentPalette;
  }
  m_entries.push_back(e);
}

void DrawLog::enterText(Bsprite* font, Graphics* g, Object* text, Object* chars, jint x, jint y, jint anchor,
                        jint keepPalette) {
  if (m_depth++ != 0 || isNullRef(g) || isNullRef(font)) return;
  Entry e;
  e.kind = kText;
  if (!begin(g, &e)) return;
  e.source = refOf(font);
  e.text = refOf(text);
  e.chars = refOf(chars);
  // One missing object is enough to drop the text. The String or the char array may be null, which
  // is not a loss.
  if (e.source == kNoRoom || e.text == kNoRoom || e.chars == kNoRoom) {
    m_complete = false;
    return;
  }
  e.args[0] = x;
  e.args[1] = y;
  e.args[2] = anchor;
  e.args[3] = keepPalette;
  e.argCount = 4;
  e.palette = font->m_currentPalette;
  e.bold = font->m_bold;
  e.underline = font->m_underline;
  e.textStart = ASprite::s_textStart;
  e.textEnd = ASprite::s_textEnd;
  e.textLimit = ASprite::s_textLimit;
  m_entries.push_back(e);
}

void DrawLog::observe(Graphics* g, jint op, Object* source, const jint* args, jint count) {
  DrawLog* log = active();
  // At a depth above 0 the primitive is the work of a library call, and replaying that call draws
  // it again.
  if (!log || log->m_depth != 0 || isNullRef(g)) return;
  Entry e;
  e.kind = kGraphics;
  e.op = op;
  if (!log->begin(g, &e)) return;
  // The widest primitive that replayEntry handles, drawRegion, reads eight arguments, just as many
  // as kMaxArgs keeps.
  e.argCount = std::min(count, kMaxArgs);
  std::copy_n(args, e.argCount, e.args);
  if (op == Graphics::kOpDrawRGB && e.argCount == 7) {
    std::vector<jint> pixels;
    if (copyPixels(static_cast<IntArray*>(source), e.args, &pixels)) {
      // The list's size before the push is the position the entry is about to take. The entry has
      // no source until stop() makes the array.
      log->m_pendingPixels.emplace_back(log->m_entries.size(), std::move(pixels));
      log->m_entries.push_back(e);
      return;
    }
  }
  // A drawRGB whose pixels could not be copied also ends up here and names its own array.
  e.source = log->refOf(source);
  if (e.source == kNoRoom) {
    log->m_complete = false;
    return;
  }
  log->m_entries.push_back(e);
}

// ---------------------------------------------------------------- replay

void DrawLog::replay() const {
  // Run it after stop(), since copied drawRGB pixels have no array before that.
  for (const Entry& e : m_entries) {
    auto* g = static_cast<Graphics*>(object(e.target));
    if (g) replayEntry(e, g);
  }
}

void DrawLog::replayOnto(Graphics* g) const {
  if (isNullRef(g)) return;
  // Each entry still brings its own clip, translation and colour, so those that g has on entry do
  // not affect the result.
  for (const Entry& e : m_entries) replayEntry(e, g);
}

void DrawLog::replayEntry(const Entry& e, Graphics* g) const {
  // Every case below leaves by break and not by return, so that the state saved here is put back
  // at the end.
  const GraphicsState before(g);
  const GraphicsState recorded(e);
  recorded.applyTo(g);
  const jint* a = e.args;
  Object* source = object(e.source);
  // The sprite of the sprite calls (their source is one).
  auto* sprite = e.kind != kGraphics && e.kind != kTileLayer ? static_cast<Bsprite*>(source) : nullptr;
  switch (e.kind) {
    case kTileLayer: {
      IntArray* params = layerParams(a[2]);
      if (!params) break;
      const jint x = (*params)[T::kScrollX], y = (*params)[T::kScrollY];
      (*params)[T::kScrollX] = e.scrollX;
      (*params)[T::kScrollY] = e.scrollY;
      T::tileLayerPaint(g, a[0], a[1], a[2]);
      // The record is looked up again after the paint, so that the scroll goes back into the
      // record the layer has by then, or nowhere if it has none.
      if ((params = layerParams(a[2]))) {
        (*params)[T::kScrollX] = x;
        (*params)[T::kScrollY] = y;
      }
      break;
    }
    case kFrame:
    case kAnimFrame:
    case kModule: {
      if (!sprite) break;
      const jint palette = sprite->m_currentPalette;
      // The palette is switched through the sprite itself and switched back after the call, as the
      // same sprite may be used by other entries and by the game.
      sprite->setPalette(e.palette);
      if (e.kind == kFrame)
        sprite->paintFrame(g, a[0], a[1], a[2], a[3]);
      else if (e.kind == kAnimFrame)
        sprite->paintAnimFrame(g, a[0], a[1], a[2], a[3], a[4]);
      else
        sprite->paintModule(g, a[0], a[1], a[2], a[3]);
      sprite->setPalette(palette);
      break;
    }
    case kText: {
      if (!sprite) break;
      const jint palette = sprite->m_currentPalette;
      const jbyte bold = sprite->m_bold, underline = sprite->m_underline;
      // The range statics belong to ASprite and not to one font, so leaving them changed would cut
      // texts drawn later with other fonts.
      const jint start = ASprite::s_textStart, end = ASprite::s_textEnd, limit = ASprite::s_textLimit;
      sprite->setPalette(e.palette);
      sprite->m_bold = jbyte(e.bold);
      sprite->m_underline = jbyte(e.underline);
      ASprite::s_textStart = e.textStart;
      ASprite::s_textEnd = e.textEnd;
      ASprite::s_textLimit = e.textLimit;
      sprite->drawText(g, static_cast<String*>(object(e.text)), static_cast<CharArray*>(object(e.chars)), a[0], a[1],
                       a[2], jboolean(a[3]));
      sprite->setPalette(palette);
      sprite->m_bold = bold;
      sprite->m_underline = underline;
      ASprite::s_textStart = start;
      ASprite::s_textEnd = end;
      ASprite::s_textLimit = limit;
      break;
    }
    case kGraphics:
      switch (e.op) {
        case Graphics::kOpFillRect: g->fillRect(a[0], a[1], a[2], a[3]); break;
        case Graphics::kOpDrawLine: g->drawLine(a[0], a[1], a[2], a[3]); break;
        case Graphics::kOpDrawRect: g->drawRect(a[0], a[1], a[2], a[3]); break;
        case Graphics::kOpDrawRoundRect: g->drawRoundRect(a[0], a[1], a[2], a[3], a[4], a[5]); break;
        case Graphics::kOpFillRoundRect: g->fillRoundRect(a[0], a[1], a[2], a[3], a[4], a[5]); break;
        case Graphics::kOpDrawArc: g->drawArc(a[0], a[1], a[2], a[3], a[4], a[5]); break;
        case Graphics::kOpFillArc: g->fillArc(a[0], a[1], a[2], a[3], a[4], a[5]); break;
        case Graphics::kOpFillTriangle: g->fillTriangle(a[0], a[1], a[2], a[3], a[4], a[5]); break;
        case Graphics::kOpDrawRegion:
          g->drawRegion(static_cast<Image*>(source), a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
          break;
        case Graphics::kOpDrawRGB:
          g->drawRGB(static_cast<IntArray*>(source), a[0], a[1], a[2], a[3], a[4], a[5], jboolean(a[6]));
          break;
        case Graphics::kOpDrawSubstring:
          g->drawSubstring(static_cast<String*>(source), a[0], a[1], a[2], a[3], a[4]);
          break;
        // The character itself travels as the first argument, so this primitive needs no source
        // object.
        case Graphics::kOpDrawChar: g->drawChar(jchar(a[0]), a[1], a[2], a[3]); break;
        case Graphics::kOpDrawChars:
          g->drawChars(static_cast<CharArray*>(source), a[0], a[1], a[2], a[3], a[4]);
          break;
        default: break;
      }
      break;
    default: break;
  }
  before.applyTo(g);
}
