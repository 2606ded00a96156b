// Start-up and loading: states 1 (start-up), 2 (splash) and 4 (loading),
// the loading phases run one step per tick (start-up, a level, unloading a
// level), the language codes, and the loaders of the screen, level and
// sound resources. The paints of states 2 and 4 are in loading_paint.cpp.
//
// Resources come from the game's packs, each named by a constant-pool
// string. A pack that does not open or an entry that cannot be read leaves
// its static null (the pack reader logs why) and the steps go on; the
// drawing code skips what is missing.
#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "game/cgame_internal.h"
#include "game/vanto_skpi.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/statics.h"
#include "world/actor.h"

// Carries the game from its first tick to a playable level by cutting the work into numbered
// steps. s_loadingPhase and s_targetState are set first and then state 4 is entered, which resets
// the step counter; updates of that state call loadStep to run one step, and finishLoading
// switches to the target state after the last one. Steps read from whichever pack is open at the
// time, so some depend on a pack opened by an earlier step and cannot be reordered freely. What is
// loaded is kept in cGame statics, and those defined here are registered as one group so that they
// can be listed and cleared together.
jint cGame::s_loadingPhase = 0;
jint cGame::s_targetState = 0;
jint cGame::s_loadingStepCount = 0;
// s_loadingActive covers the whole phase, from startLoadingPhase until finishLoading has changed
// the state. s_loadingDone is set earlier, by the loadStep call that runs the last step, and
// finishLoading needs both.
jboolean cGame::s_loadingActive = 0;
jboolean cGame::s_loadingDone = 0;
Bsprite* cGame::s_loadingSprite = nullptr;
Bsprite* cGame::s_splashLogo = nullptr;
// Two images filled at different times: stateSplash stores element 1 on entry, and start-up step 9
// stores element 0.
ObjectArray* cGame::s_promoIcon = nullptr;
Bsprite* cGame::s_titleSprite = nullptr;
VXLibPlayer* cGame::s_titleAnim = nullptr;
Bsprite* cGame::s_interfaceSprite = nullptr;
VXLibPlayer* cGame::s_transitionAnim = nullptr;
VXLibPlayer* cGame::s_arrowUpAnim = nullptr;
VXLibPlayer* cGame::s_arrowDownAnim = nullptr;
Bsprite* cGame::s_touchSprite = nullptr;
ObjectArray* cGame::s_levelPackNames = nullptr;
jint cGame::s_language = 0;
// When set, step 0 of the level phase first releases the previous level itself, using the same
// helpers as the unload phase.
jboolean cGame::s_levelContinued = 0;

namespace {

// Constant-pool strings of the resources.
constexpr jint kTextPackPrefix = 132;
constexpr jint kFontsPack = 134;
constexpr jint kLevelSpritesPack = 138;
constexpr jint kScreensPack = 139;
constexpr jint kPicturesPack = 141;
constexpr jint kTablesPack = 142;
constexpr jint kTileSetsPack = 144;
constexpr jint kSoundTypes = 153;
constexpr jint kSoundsPack = 154;
constexpr jint kMathsPack = 188;
constexpr jint kSoundProperty = 192;
constexpr jint kSoundPropertyEnding = 13;
constexpr jint kFirstLevelPack = 199;
constexpr jint kLevelCount = 10;

// The code strings getLanguageIndex accepts, by language index (index 4
// accepts 171, while getLanguageCode gives 198 for it).
constexpr jint kAcceptedLanguageCodes[cGameText::kLanguageCount] = {167, 168, 169, 170, 171, 172, 173, 46,
                                                                    174, 175, 176, 178, 177, 179, 180};

constexpr jint kSoundCount = 17;
constexpr jint kImagePoolSize = 300;
// An entry of the level-sprite pack, where loadLevelSprite uses the slot number as the entry
// index. Entry 40 is therefore also what slot 40 would load.
constexpr jint kTouchSpriteEntry = 40;
constexpr jint kRingSpriteSlot = 21;

cGame::PromotionInit g_promotionInit = nullptr;

String* pool(jint index) { return getStringConstant(index); }

void openPackNamed(jint poolIndex) { cGame::openPack(pool(poolIndex)); }

// The element of an Object[] when i lies inside it; null otherwise.
Object* elementOf(ObjectArray* a, jint i) {
  if (!a || !a->m_data || i < 0 || i >= a->m_length) return nullptr;
  return a->get(i);
}
// Writes outside the array, or to a null one, are dropped silently. An array must therefore exist
// before the steps that fill it, as with s_promoIcon, which stateInit creates.
void setElement(ObjectArray* a, jint i, Object* value) {
  if (!a || !a->m_data || i < 0 || i >= a->m_length) return;
  a->set(i, value);
}
// The class check makes the cast valid: an empty slot, a bad index and an object of another class
// all come back as null, so callers need a single test.
Bsprite* spriteAt(ObjectArray* a, jint i) {
  Object* o = elementOf(a, i);
  return o && o->classId() == Bsprite::kClassId ? static_cast<Bsprite*>(o) : nullptr;
}

// One pool of 300 module images.
void setUpImagePools() {
  ASprite::initImageCachePools(1);
  ASprite::initImageCachePool(0, kImagePoolSize);
}

// Entry index of the open pack decoded as a PNG image; null when it cannot
// be read or decoded.
javax_microedition_lcdui_Image* readPngEntry(jint index) {
  ByteArray* data = cGame::readPackEntry(index);
  if (!data) return nullptr;
  return javax_microedition_lcdui_Image::createImageFromBytes(data, 0, data->m_length);
}

// The maths tables of pack 188: entry 0 the cosine table, entry 1 the
// table beside it. false when reading raised an exception (taken).
bool loadMathsTables(const char* where) {
  cGame::loadPackArrayPair(pool(kMathsPack), 0, 1);
  return !gameflow::takeException(where);
}

bool isPermanentSlot(jint slot) {
  for (jint s : cGame::kPermanentSpriteSlots)
    if (s == slot) return true;
  return false;
}

// The pixel size of a tile layer from its params record; 0 when the layer
// has none.
jint tileLayerParam(jint layer, jint param) {
  Object* o = elementOf(VXLibPlayer::s_tileLayerParams, layer);
  if (!o || o->classId() != kClass_IntArray) return 0;
  auto* p = static_cast<IntArray*>(o);
  return param < p->m_length ? (*p)[param] : 0;
}

// The tile-set entry of a level's layer; -1 when none (or no table).
jint layerEntry(jint level, jint layer) {
  // The table holds five columns per level, one for each layer. Level 3, layer 2 is read at 3 * 5
  // + 2 = 17.
  IntArray* t = cGame::s_levelLayerEntries;
  const jint i = level * 5 + layer;
  if (!t || !t->m_data || level < 0 || i < 0 || i >= t->m_length) return -1;
  return (*t)[i];
}

// The name table is built on first use and again after clearLoadingStatics has dropped it. Names
// are consecutive pool strings, so level 0 takes 199 and level 3 takes 202; a level outside 0 to 9
// gives null.
String* levelPackName(jint level) {
  if (!cGame::s_levelPackNames) {
    cGame::s_levelPackNames = ObjectArray::create(0, kLevelCount);
    for (jint i = 0; i < kLevelCount; ++i) setElement(cGame::s_levelPackNames, i, pool(kFirstLevelPack + i));
  }
  Object* o = elementOf(cGame::s_levelPackNames, level);
  return o && o->classId() == kClass_String ? static_cast<String*>(o) : nullptr;
}

// ------------------------------------------------------- releasing a level

// Phase 2 step 0 (also the first part of a continued level's step 0).
void releaseLevelScene() {
  // The caches derived from a level are dropped, while s_ringCache and cActor::s_images are
  // replaced by new, empty arrays instead of null, so their elements can be filled again without
  // another set-up step.
  cGame::s_frameCache14Pixels = nullptr;
  cGame::s_frameCache14Info = nullptr;
  cGame::s_frameCache16Pixels = nullptr;
  cGame::s_frameCache16Info = nullptr;
  cGame::s_scaledFrameBuffer = nullptr;
  cGame::s_ringImage = nullptr;
  cGame::s_ringCache = ObjectArray::create(0, cGame::kRingBuckets);
  const jint imageSizes[2] = {5, 10};
  cActor::s_images = createMultiArray("[[Ljavax/microedition/lcdui/Image;", 2, imageSizes);
  cGame::s_ringTemplate = nullptr;
  cGame::s_ringRamp = nullptr;
  cGame::resetLevelState(1);
  cGame::clearCinematicStatics();
  cGame::s_backdropHidden = 0;
  // The level's full-screen backdrop image goes with the level: the menus
  // do not draw it and the next level makes a new one.
  cGame::s_backdropImage = nullptr;
  cGame::s_backdropGraphics = nullptr;
}

// Phase 2 step 1: the level's actors.
void releaseLevelActors() {
  cGame::s_levelActorData = nullptr;
  cGame::clearActorTable();
  cGame::s_actorCount = 0;
  cGame::s_hero = nullptr;
  cGame::s_altPlayer = nullptr;
}

// Phase 2 step 2: every level sprite but the permanent ones; with freePool
// image-cache pool 0 is freed and the pools set up again.
void releaseLevelSprites(bool freePool) {
  ObjectArray* slots = cGame::s_levelSprites;
  // Permanent slots are skipped because start-up step 7 loads them and the level phase reloads a
  // slot only when its bit is set in s_usedSpriteSlots. Clearing them here could leave them empty
  // for the next level.
  if (slots && slots->m_data)
    for (jint i = 0; i < slots->m_length; ++i)
      if (!isPermanentSlot(i)) slots->set(i, nullptr);
  if (freePool) {
    ASprite::freeImageCachePool(0);
    setUpImagePools();
  }
}

// Phase 2 step 3: the tile sets and the tile layers (layer 4 only with
// withLayer4).
void releaseTileLayers(bool withLayer4) {
  // Layer 1 is missing from this list because no tile set is loaded for it, but the loop below
  // still initialises it. Without withLayer4, layer 4 loses its tile set here while tileLayerInit
  // is not called for it.
  for (jint layer : {0, 2, 3, 4}) setElement(cGame::s_tileSets, layer, nullptr);
  for (jint layer : {2, 3, 1, 0, 4})
    if (layer != 4 || withLayer4) VXLibPlayer::tileLayerInit(layer, 1);
}

// ------------------------------------------------------------ the phases

void startupStep(jint step) {
  switch (step) {
    case 0: {
      String* code = cGame::getLanguageCode(cGame::s_language);
      String* prefix = pool(kTextPackPrefix);
      // The text pack's name is the prefix followed by the language code. Without a code the bare
      // prefix is used, and without a prefix the name is null.
      String* name = prefix && code ? prefix->concat(code) : prefix;
      cGame::loadTextPackFromPack(name, 0);
      break;
    }
    case 1:
      openPackNamed(kFontsPack);
      break;
    case 2:
      // In the fonts pack opened by step 1, entry 0 is the character map and the font for slot n
      // is entry n + 1, so slot 1 takes entry 2.
      setElement(cGame::s_fonts, 1, cGame::loadSprite(2, 1, 1, 0));
      setElement(cGame::s_fonts, 0, cGame::loadSprite(1, 3, 0, 0));
      setElement(cGame::s_fonts, 2, cGame::loadSprite(3, 1, 0, 0));
      break;
    case 3: {
      Array* map = cGame::readPackArray(0);
      // The class is checked before the cast because readPackArray returns a general Array. One
      // short[] is then shared by all three fonts, so a change to its contents would show in each
      // of them.
      if (map && map->classId() != kClass_ShortArray) {
        logPrintf("cGame::loadStep: the character map is not a short[]; not set");
        map = nullptr;
      }
      if (!map) break;
      for (jint font : {1, 0, 2})
        if (Bsprite* f = spriteAt(cGame::s_fonts, font)) f->setCharMap(static_cast<ShortArray*>(map));
      break;
    }
    case 4:
      // This call opens and closes a different pack, so everything needed from the fonts pack has
      // to be read in steps 2 and 3.
      cGame::publishBehaviourTables();
      break;
    case 5:
      cGame::closePack();
      break;
    case 6:
      cGame::loadSounds();
      break;
    case 7:
      openPackNamed(kLevelSpritesPack);
      // Slots that already hold a sprite are left alone, so running start-up again does not
      // replace them.
      for (jint slot : cGame::kPermanentSpriteSlots)
        if (!spriteAt(cGame::s_levelSprites, slot)) cGame::loadLevelSprite(slot);
      cGame::closePack();
      break;
    case 8:
      openPackNamed(kScreensPack);
      // The pack is already open, so 0 tells the loaders not to open or close it themselves.
      // loadInterfaceSprite has no such switch and relies on this open pack.
      cGame::loadSplashSprite(0);
      cGame::loadInterfaceSprite();
      cGame::loadLoadingSprite(0);
      cGame::closePack();
      break;
    case 9:
      openPackNamed(kPicturesPack);
      setElement(cGame::s_promoIcon, 0, readPngEntry(0));
      cGame::closePack();
      // The hook is optional. It has to be installed through setPromotionInit before this step
      // runs, or it is skipped.
      if (g_promotionInit) g_promotionInit(cGame::s_midlet, cGame::s_instance, 640, 480, nullptr);
      break;
    default:
      break;
  }
}

// Step 3 of a level: the tile layers from the level pack, the world size,
// the actor data and the cinematics.
void loadLevelLayers(jint level) {
  VXLibPlayer::tileSystemInit(640, 480, 40, 40);
  // Layer data starts at entry 2 of the level pack opened by step 2, with entries 0 and 1 holding
  // the actor data and the cinematics. Each layer in use takes three entries, and an unused one
  // takes none: with layers 0 and 3 in use and layer 2 absent, layer 0 reads entries 2 to 4 and
  // layer 3 reads 5 to 7. The loop order must therefore match the order in the pack.
  jint entry = 2;
  for (jint layer : {0, 2, 3, 4}) {
    if (layerEntry(level, layer) == -1) continue;
    ByteArray* cells = cGame::readPackEntry(entry);
    ByteArray* header = cGame::readPackEntry(entry + 1);
    ByteArray* flags = cGame::readPackEntry(entry + 2);
    entry += 3;
    auto* tileset = spriteAt(cGame::s_tileSets, layer);
    const jint a = layer == 0 ? 1 : 0;
    VXLibPlayer::tileLayerLoad(layer, header, cells, flags, tileset, 0, 16, a, a);
  }
  // Without s_realTimeLevel the size comes from layer 3's params record, so this has to follow the
  // loop that loads the layers. If layer 3 has no record, both sizes are 0.
  if (cGame::s_realTimeLevel) {
    cGame::s_worldWidth = cGame::motionConstant(253);
    cGame::s_worldHeight = cGame::motionConstant(255);
  } else {
    cGame::s_worldWidth = tileLayerParam(3, VXLibPlayerTiles::kLayerWidth);
    cGame::s_worldHeight = tileLayerParam(3, VXLibPlayerTiles::kLayerHeight);
  }
  cGame::openPack(levelPackName(level));
  cGame::s_levelActorData = cGame::readPackEntry(0);
  ByteArray* cinematics = cGame::readPackEntry(1);
  cGame::loadCinematics(cinematics);
  cGame::closePack();
}

// Runs one step of loading a level. Steps 8 to 48 stand for sprite slots 0 to 40, read from the
// pack that step 7 opens and step 50 closes, so nothing in between may open another pack. Step 52
// comes last because it starts the actors and the camera, which use what the earlier steps loaded.
void levelStep(jint step) {
  const jint level = cGame::s_level;
  if (step >= 8 && step <= 48) {
    const jint slot = step - 8;
    // Bit n of the mask says that the level uses slot n; step 41, for example, tests bit 33. The
    // 64-bit type is needed because 41 slots do not fit in 32 bits. A step whose bit is clear does
    // nothing but still takes its tick.
    if ((uint64_t(cGame::s_usedSpriteSlots) >> slot) & 1) cGame::loadLevelSprite(slot);
    return;
  }
  switch (step) {
    case 0: {
      setUpImagePools();
      cGame::s_backdropImage = nullptr;
      cGame::s_backdropGraphics = nullptr;
      if (cGame::s_titleSprite) cGame::s_titleSprite->unload();
      // With the static null, loadSplashSprite will load the title picture again when it is next
      // called; otherwise it would return at once.
      cGame::s_titleSprite = nullptr;
      if (cGame::s_levelContinued) {
        releaseLevelScene();
        releaseLevelActors();
        // The pool is not freed here, unlike in the unload phase; setUpImagePools has already run
        // at the top of this step.
        releaseLevelSprites(false);
        releaseTileLayers(false);
      }
      openPackNamed(kTablesPack);
      // Entry 0 of the tables pack is an int[] indexed by level. The value goes into counter 5,
      // which is why the counters need more than five elements; if any check fails the counter
      // keeps its old value.
      Array* times = cGame::readPackArray(0);
      if (times && times->classId() == kClass_IntArray && level >= 0 && level < times->m_length &&
          cGame::s_levelCounters && cGame::s_levelCounters->m_length > 5)
        (*cGame::s_levelCounters)[5] = (*static_cast<IntArray*>(times))[level];
      else
        logPrintf("cGame::loadStep: no reference time for level %d", int(level));
      cGame::closePack();
      break;
    }
    case 1:
      openPackNamed(kTileSetsPack);
      setUpImagePools();
      cGame::loadLevelTilesets();
      cGame::closePack();
      break;
    case 2:
      cGame::openPack(levelPackName(level));
      break;
    case 3:
      loadLevelLayers(level);
      break;
    case 4:
      cGame::closePack();
      break;
    case 5:
      cGame::loadLevelActors();
      break;
    case 6: {
      IntArray* shapes = cGame::s_levelShapeEntries;
      // Only an entry of -1 says that the level has no collision shapes. A missing table or a
      // level outside it does not count as none, so loadCollisionShapes is still called.
      const bool none = shapes && shapes->m_data && level >= 0 && level < shapes->m_length && (*shapes)[level] == -1;
      if (!none) cGame::loadCollisionShapes();
      break;
    }
    case 7:
      openPackNamed(kLevelSpritesPack);
      cGame::s_touchSprite = Bsprite::createFromPack(kTouchSpriteEntry, 1, 1, 100, 0, 0, 0);
      if (cGame::s_touchSprite) cGame::s_touchSprite->setImageCachePool(0);
      break;
    case 50:
      cGame::closePack();
      break;
    case 51:
      if (!cGame::s_realTimeLevel) break;
      cGame::s_scaledFrameBuffer = IntArray::create(cGame::kScaledFrameBufferSize);
      cGame::buildScaledFrameCaches();
      cGame::s_ringRamp = IntArray::create(cGame::kRingRampSize);
      if (cGame::s_ringRamp && cGame::s_ringRamp->m_data)
        for (jint i = 0; i < cGame::kRingRampSize; ++i) {
          // d is the distance to the nearer end of the table, so the ramp rises to the middle and
          // falls again symmetrically. Integer division keeps the ends flat: d = 12 gives 144 /
          // 153 = 0, d = 13 gives 1 and d = 20 gives 400 / 153 = 2.
          const jint d = std::min(i, cGame::kRingRampSize - i);
          (*cGame::s_ringRamp)[i] = d * d / 153;
        }
      break;
    case 52:
      // Each actor gets its animation player before initByType runs. The sprites come from steps 8
      // to 48, and the world size used below from step 3.
      for (cActor* a = cActor::listHead(1); a; a = a->nextInList(1)) {
        a->createAnimPlayer();
        a->initByType();
      }
      cGame::s_cameraMinX = 0;
      // The limits are for the top-left corner of a 640 by 480 view. A world 2000 wide lets the
      // camera go to 2000 - 640 = 1360. They are set before updateCamera is called.
      cGame::s_cameraMaxX = cGame::s_worldWidth - 640;
      cGame::s_cameraMinY = 0;
      cGame::s_cameraMaxY = cGame::s_worldHeight - 480;
      cGame::saveCheckpoint(0);
      cGame::saveProgress();
      cGame::updateCamera();
      cGame::updateLevel();
      cGame::s_cameraSnap = 1;
      break;
    default:  // 49: nothing
      break;
  }
}

// Releases a level over four ticks with the helpers that a continued level runs in one. Here image
// pool 0 is also freed and layer 4 is initialised as well.
void unloadStep(jint step) {
  switch (step) {
    case 0:
      releaseLevelScene();
      break;
    case 1:
      releaseLevelActors();
      break;
    case 2:
      releaseLevelSprites(true);
      break;
    case 3:
      releaseTileLayers(true);
      break;
    default:
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------- phases

void cGame::startLoadingPhase() {
  // Reads s_loadingPhase, so the phase must be chosen before state 4 is entered. A step added at
  // the end of a phase also needs that phase's count raised, or the phase is marked done before
  // reaching it.
  s_loadingDone = 0;
  s_loadingActive = 1;
  s_loadingStep = 0;
  switch (s_loadingPhase) {
    case kPhaseStartup:
      s_loadingStepCount = kStartupSteps;
      break;
    case kPhaseLevel:
      s_loadingStepCount = kLevelSteps;
      break;
    case kPhaseUnload:
      s_loadingStepCount = kUnloadSteps;
      break;
    default:  // a phase without steps keeps the old count
      break;
  }
}

// Returns 1 when it has changed the state and 0 while steps remain or no phase is active. The
// target is passed to setState before being reset to -1, and anything setState does to
// s_loadingActive or s_targetState is overwritten by the lines after it.
jboolean cGame::finishLoading() {
  if (!s_loadingActive || !s_loadingDone) return 0;
  setState(s_targetState);
  s_loadingActive = 0;
  s_targetState = -1;
  return 1;
}

// Runs the current step and then advances the counter. With a count of 4, the call for step 3 sets
// s_loadingDone and leaves s_loadingStep at 4, equal to the count. After that the counter stands
// still until startLoadingPhase resets it.
void cGame::loadStep() {
  const jint step = s_loadingStep;
  switch (s_loadingPhase) {
    case kPhaseStartup:
      startupStep(step);
      break;
    case kPhaseLevel:
      levelStep(step);
      break;
    case kPhaseUnload:
      unloadStep(step);
      break;
    default:
      break;
  }
  if (!s_loadingDone) {
    // The sum is made in 64 bits and the increment below in unsigned arithmetic, because signed
    // overflow would be undefined behaviour.
    if (int64_t(step) + 1 >= s_loadingStepCount) s_loadingDone = 1;
    s_loadingStep = jint(uint32_t(step) + 1u);
  }
}

// ------------------------------------------------------------- languages

jint cGame::getLanguageIndex(String* code) {
  // Compares references, not characters: a code matches only if it is the very String object that
  // the constant pool returns, and an equal text in another object does not. Null and unknown
  // codes give 0, the same result as the first language, so a caller cannot tell them apart.
  for (jint i = 0; i < kLanguageCount; ++i)
    if (code && code == getStringConstant(kAcceptedLanguageCodes[i])) return i;
  return 0;
}

// A bad index, an empty element and one that is not a String all give null, which start-up step 0
// handles by using the prefix alone.
String* cGame::getLanguageCode(jint index) {
  Object* o = index >= 0 && index < kLanguageCount ? elementOf(s_languageCodes, index) : nullptr;
  return o && o->classId() == kClass_String ? static_cast<String*>(o) : nullptr;
}

// The property value is lower-cased first, so the test of its ending ignores the case in which it
// was written. A missing midlet, property or pool string gives 0, and stateInit then starts with
// both music and sound off.
jboolean cGame::checkAppProperty() {
  if (!s_midlet) return 0;
  String* value = s_midlet->getAppProperty(pool(kSoundProperty));
  if (!value) return 0;
  String* lower = value->toLowerCase();
  String* ending = pool(kSoundPropertyEnding);
  return lower && ending && lower->endsWith(ending) ? 1 : 0;
}

// --------------------------------------------------------------- sprites

Bsprite* cGame::loadSprite(jint entry, jint paletteMask, jboolean buildImages, jboolean releaseData) {
  return Bsprite::createFromPack(entry, paletteMask, 0, 0, buildImages, releaseData, 0);
}

// Does nothing if the sprite is still loaded. Pass 1 when no pack is open, and 0 when the caller
// has opened the screens pack and will close it. The parameter hides the method of the same name,
// so the pack is opened through openPackNamed.
void cGame::loadSplashSprite(jboolean openPack) {
  if (s_titleSprite) return;
  if (openPack) openPackNamed(kScreensPack);
  s_titleSprite = loadSprite(1, 2, 1, 0);
  s_titleAnim = VXLibPlayer::VXLibPlayer_sprite(s_titleSprite, 0, 0);
  if (s_titleAnim) s_titleAnim->setAnim(0, 0);
  if (openPack) closePack();
}

void cGame::loadLoadingSprite(jboolean openPack) {
  if (s_loadingSprite) return;
  if (openPack) openPackNamed(kScreensPack);
  s_loadingSprite = loadSprite(3, 1, 0, 0);
  if (openPack) closePack();
}

void cGame::loadInterfaceSprite() {
  if (s_interfaceSprite) return;
  s_interfaceSprite = loadSprite(2, 1, 1, 1);
  // The three players share one sprite but each keeps its own animation, 0, 2 and 4, so they can
  // advance independently.
  s_transitionAnim = VXLibPlayer::VXLibPlayer_sprite(s_interfaceSprite, 0, 0);
  if (s_transitionAnim) s_transitionAnim->setAnim(0, 0);
  s_arrowUpAnim = VXLibPlayer::VXLibPlayer_sprite(s_interfaceSprite, 0, 0);
  if (s_arrowUpAnim) s_arrowUpAnim->setAnim(2, 0);
  s_arrowDownAnim = VXLibPlayer::VXLibPlayer_sprite(s_interfaceSprite, 0, 0);
  if (s_arrowDownAnim) s_arrowDownAnim->setAnim(4, 0);
}

void cGame::loadLevelSprite(jint slot) {
  if (!s_levelSprites || slot < 0 || slot >= s_levelSprites->m_length) {
    logPrintf("cGame::loadLevelSprite: slot %d is outside the sprite table", int(slot));
    return;
  }
  auto* sprite = newObject<Bsprite>(Bsprite::kClassId);
  if (!sprite) return;
  sprite->init();
  // The slot is filled before the data is read, so it holds a Bsprite even if the entry cannot be
  // read. Start-up step 7 would then count the slot as loaded.
  s_levelSprites->set(slot, sprite);
  sprite->load(readPackEntry(slot), 0, 0xFFFFFF);
  sprite->setImageCachePool(0);
  if (slot != kRingSpriteSlot) return;
  // The ring template: module 0's pixels as ARGB in an array of their own
  // (the decoder's work buffer is shared).
  const jint w = sprite->m_moduleCount > 0 ? sprite->getModuleWidth(0) : 0;
  const jint h = sprite->m_moduleCount > 0 ? sprite->getModuleHeight(0) : 0;
  // The product is taken in 64 bits so that large sizes cannot overflow before the comparison. An
  // empty module, or one larger than the decoder's work buffer, gets no copy and is not decoded,
  // and the ring statics keep their earlier values.
  IntArray* copy = w > 0 && h > 0 && int64_t(w) * h <= ASprite::kWorkBufferSize ? IntArray::create(w * h) : nullptr;
  IntArray* pixels = copy ? sprite->decodeModule(0) : nullptr;
  if (!pixels || !copy->m_data) {
    logPrintf("cGame::loadLevelSprite: slot 21 gives no ring template");
    return;
  }
  for (jint i = 0; i < w * h; ++i) (*copy)[i] = (*pixels)[i];
  s_ringTemplate = copy;
  s_ringWidth = w;
  s_ringHeight = h;
}

// ---------------------------------------------------------------- sounds

void cGame::loadSounds() {
  loadStringTable(pool(kSoundTypes));
  VXLibPlayer::initSound(kSoundCount);
  VXLibPlayer::setSoundVolume(100);
  bool opened = false;
  // Sounds already loaded are skipped, and the pack is opened only when the first missing one is
  // reached, so a repeated call with all sounds present opens nothing. An exception raised by a
  // sound is taken and ends the loop, leaving the later sounds unloaded.
  for (jint i = 0; i < kSoundCount; ++i) {
    if (VXLibPlayer::isSoundLoaded(i) || !VXLibPlayer::s_soundReady) continue;
    if (!opened) {
      openPackNamed(kSoundsPack);
      opened = true;
    }
    ByteArray* data = readPackEntry(i);
    if (data) VXLibPlayer::loadSound(data, s_packEntryType, i, 1);
    if (getPendingException()) {
      gameflow::takeException("cGame::loadSounds");
      break;
    }
  }
}

void cGame::publishBehaviourTables() {
  openPackNamed(kTablesPack);
  closePack();
  ObjectArray* tables = ObjectArray::create(0, DBEHAVIOR::kTableCount);
  if (!tables || !tables->m_data) return;
  for (jint k = 0; k < DBEHAVIOR::kTableCount; ++k) tables->set(k, DBEHAVIOR::s_tables[k]);
  // Assigned only after the array has been filled, so a failed allocation leaves the previous
  // tables in place.
  s_behaviourTables = tables;
}

// ---------------------------------------------------------------- states

void cGame::stateInit(jint message) {
  if (message == kMsgEnter) {
    if (!loadMathsTables("cGame::stateInit")) return;
    setUpImagePools();
    s_textEncoding = pool(cGameText::kEncodingString);
    s_promoIcon = ObjectArray::create(0, 2);
    // 41 slots, numbered 0 to 40, match level steps 8 to 48; a change to one needs a change to the
    // other.
    s_levelSprites = ObjectArray::create(0, 41);
    setUpImagePools();
    s_musicOn = s_soundOn = checkAppProperty();
    s_language = getLanguageIndex(pool(167));
    // The result is not needed: the call is made to build the table of level pack names.
    levelPackName(0);
  } else if (message == kMsgUpdate) {
    setState(2);
  }
}

void cGame::stateSplash(jint message) {
  switch (message) {
    case kMsgEnter:
      openPackNamed(kScreensPack);
      s_splashLogo = loadSprite(0, 1, 1, 1);
      closePack();
      openPackNamed(kPicturesPack);
      setElement(s_promoIcon, 1, readPngEntry(1));
      closePack();
      s_repaintRequested = 1;
      if (!loadMathsTables("cGame::stateSplash")) return;
      loadProgress();
      if (s_difficulty == 0) s_difficulty = 1;
      break;
    case kMsgUpdate:
      // The target and the phase are set before setState(4), because entering state 4 reads the
      // phase to choose its step count.
      if (s_stateTime >= 7001) {
        s_targetState = 3;
        s_loadingPhase = kPhaseStartup;
        setState(4);
      }
      break;
    case kMsgPaint:
      paintSplash();
      break;
    case kMsgExit:
      s_splashLogo = nullptr;
      break;
    default:
      break;
  }
}

// Drives a phase from entry to exit. Entering for a level also places the loading animation and
// restarts it from frame 0 before startLoadingPhase resets the counters.
void cGame::stateLoading(jint message) {
  switch (message) {
    case kMsgEnter:
      s_leftSoftKey = -1;
      s_rightSoftKey = -1;
      if (s_loadingPhase == kPhaseLevel) {
        // Without the loading picture the runner has nothing to play.
        if (s_loadingAnim && s_loadingSprite) {
          if (s_loadingAnim->m_sprite != s_loadingSprite) {
            s_loadingAnim->setSprite(s_loadingSprite);
            s_loadingAnim->m_anim = -1;
          }
          s_loadingAnim->setAnimRestart(0, 0, 1);
          s_loadingAnim->setFrame(0);
          s_loadingAnim->m_x = 53;
          s_loadingAnim->m_y = 457;
        }
        s_backdropDirty = 1;
      }
      startLoadingPhase();
      stopAllChannels();
      break;
    case kMsgUpdate:
      // A phase ends in the tick after its last step, so the screen shows
      // the full bar once before the next state.
      finishLoading();
      loadStep();
      if (s_loadingAnim && s_loadingAnim->m_sprite) s_loadingAnim->update(s_frameMs);
      break;
    case kMsgPaint:
      paintLoading();
      break;
    case kMsgExit:
      if (s_loadingPhase == kPhaseLevel) {
        // After a level load, image 0 is dropped from the caches of font 2 and the loading sprite.
        // The cache is checked first because either sprite, its cache or the cache's data may be
        // missing.
        for (Bsprite* s : {spriteAt(s_fonts, 2), s_loadingSprite})
          if (s && s->m_imageCache && s->m_imageCache->m_data && s->m_imageCache->m_length > 0)
            s->m_imageCache->set(0, nullptr);
      }
      // With no phase set, loadStep runs nothing, so whoever enters state 4 next must choose a
      // phase again.
      s_loadingPhase = kPhaseNone;
      break;
    default:
      break;
  }
}

void cGame::setPromotionInit(PromotionInit init) { g_promotionInit = init; }

// --------------------------------------------------------------- statics

void cGame::clearLoadingStatics() {
  s_loadingPhase = 0;
  s_targetState = 0;
  s_loadingStepCount = 0;
  s_loadingActive = 0;
  s_loadingDone = 0;
  s_loadingSprite = nullptr;
  s_splashLogo = nullptr;
  s_promoIcon = nullptr;
  s_titleSprite = nullptr;
  s_titleAnim = nullptr;
  s_interfaceSprite = nullptr;
  s_transitionAnim = nullptr;
  s_arrowUpAnim = nullptr;
  s_arrowDownAnim = nullptr;
  s_touchSprite = nullptr;
  s_levelPackNames = nullptr;
  s_language = 0;
  s_levelContinued = 0;
}

// Hands out the addresses of the pointers, not their values, so a list obtained once still leads
// to objects loaded later. The array is static and therefore remains valid after the return.
Object** const* cGame::loadingStaticRoots(jint* count) {
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_loadingSprite),  reinterpret_cast<Object**>(&s_splashLogo),
      reinterpret_cast<Object**>(&s_promoIcon),      reinterpret_cast<Object**>(&s_titleSprite),
      reinterpret_cast<Object**>(&s_titleAnim),      reinterpret_cast<Object**>(&s_interfaceSprite),
      reinterpret_cast<Object**>(&s_transitionAnim), reinterpret_cast<Object**>(&s_arrowUpAnim),
      reinterpret_cast<Object**>(&s_arrowDownAnim),  reinterpret_cast<Object**>(&s_touchSprite),
      reinterpret_cast<Object**>(&s_levelPackNames),
  };
  *count = jint(sizeof kRoots / sizeof kRoots[0]);
  return kRoots;
}

// The loading statics' group and the handlers of states 1, 2 and 4.
void registerLoadingClasses() {
  registerStaticFieldGroup({"cGame loading", cGame::loadingStaticRoots, cGame::clearLoadingStatics});
  registerStaticFieldGroup({"cActor text effect", cActor::textFxStaticRoots, cActor::clearTextFxStatics});
  cGame::setStateHandler(1, cGame::stateInit);
  cGame::setStateHandler(2, cGame::stateSplash);
  cGame::setStateHandler(4, cGame::stateLoading);
}
