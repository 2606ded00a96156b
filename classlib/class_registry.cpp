/*
 * Gathers the register functions of the class library, device, game and world modules into a
 * single call that runs them in a fixed order. A registration ties a class id to the object's size
 * and to the function that sets up the header in a raw block, as the first call does for Object.
 */
#include "runtime/class_registry.h"

#include "classlib/hashtable.h"
#include "classlib/io_register.h"
#include "classlib/number.h"
#include "classlib/register_strings.h"
#include "classlib/thread.h"
#include "classlib/throwable.h"
#include "classlib/timer.h"
#include "device/canvas.h"
#include "device/font.h"
#include "device/image.h"
#include "device/media.h"
#include "device/rms.h"
#include "game/cgame.h"
#include "game/tables.h"
#include "gamelib/cgame_shared.h"
#include "gamelib/effects.h"
#include "gamelib/sound.h"
#include "gamelib/sprite.h"
#include "gamelib/sprite_paint.h"
#include "gamelib/text_pack.h"
#include "gamelib/tiles.h"
#include "runtime/host/archive.h"
#include "runtime/object.h"
#include "world/actor.h"

void registerClasses() {
  // Object is entered directly here, not through a group's function; the lambda only forwards the
  // block to its initHeader.
  registerHeaderInitializer(kClass_Object, sizeof(Object), [](void* block) { return Object::initHeader(block); });
  registerThrowableClasses();
  registerStringClasses();
  registerThreadClasses();
  registerUtilTimeClasses();
  registerIoClasses();
  registerCollectionClasses();
  registerNumberClasses();
  registerResourceClasses();
  registerGraphicsClasses();
  registerFontClasses();
  registerScreenClasses();
  registerMediaClasses();
  registerRmsClasses();
  registerSoundClasses();
  registerSpriteClasses();
  registerSpritePaintClasses();
  registerEffectsClasses();
  registerGameStaticsGroups();
  registerTextPackClasses();
  registerTileClasses();
  registerGameTables();
  registerGameClasses();
  registerWorldClasses();
}
