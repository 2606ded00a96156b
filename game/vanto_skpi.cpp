/*
 * Ties the game's MIDlet to the runtime and drives the single cGame canvas from its lifecycle
 * calls. registerMidletClasses must run before the application starts, since it hands over the
 * create and construct functions and the static slot. The constructor body then loads the
 * properties, and startApp makes the canvas on first use and resumes it afterwards. pauseApp and
 * destroyApp work on that same s_game and do nothing while it is null.
 */
#include "game/vanto_skpi.h"

#include "classlib/hashtable.h"
#include "device/display.h"
#include "game/cgame.h"
#include "platform/sync.h"
#include "platform/log.h"
#include "runtime/application.h"
#include "runtime/host/app_properties.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "runtime/translated.h"

Object* VantoSKPI::s_midlet = nullptr;
Object* VantoSKPI::s_self = nullptr;
cGame* VantoSKPI::s_game = nullptr;

namespace {

Object** const kMidletRoots[] = {&VantoSKPI::s_midlet, &VantoSKPI::s_self,
                                 reinterpret_cast<Object**>(&VantoSKPI::s_game)};

javax_microedition_midlet_MIDlet* createMidlet() { return newObject<VantoSKPI>(VantoSKPI::kClassId); }
void constructMidlet(javax_microedition_midlet_MIDlet* midlet) { static_cast<VantoSKPI*>(midlet)->init(); }

// What Application::startApp makes: the game's MIDlet.
const MidletClass kMidletClass = {createMidlet, constructMidlet, &VantoSKPI::s_midlet};

}  // namespace

Object** const* midletStaticRoots(jint* count) {
  *count = jint(sizeof kMidletRoots / sizeof kMidletRoots[0]);
  return kMidletRoots;
}

Object* VantoSKPI::initHeader(void* block) { return constructObject<VantoSKPI>(block, kClassId); }

void VantoSKPI::init() {
  // The field is registered before readAppProperties allocates, so the collector already knows it
  // when the table is stored.
  registerFields(this, &m_appProperties);
  readAppProperties();
  s_self = this;
}

void VantoSKPI::readAppProperties() {
  auto* table = newObject<java_util_Hashtable>(java_util_Hashtable::kClassId);
  if (!table) {
    logPrintf("VantoSKPI::readAppProperties: no memory for the properties");
    return;
  }
  table->init();
  // Stored before loading, so the table is reachable through the registered field while entries
  // are added.
  m_appProperties = table;
  loadAppProperties(table);
}

void VantoSKPI::startApp() {
  plat::Lock lock(cGame::gameLock());
  if (isNullRef(s_game)) {
    cGame* game = cGame::create();
    // s_game is still null here, so a later startApp tries again.
    if (!game) {
      logPrintf("VantoSKPI::startApp: no memory for the game canvas");
      return;
    }
    game->init(this, javax_microedition_lcdui_Display::getDisplay(this));
    // Set before the game thread starts, so s_game is in place when that thread begins.
    s_game = game;
    cGame::start(game);
  }
  s_game->showNotify();
}

void VantoSKPI::pauseApp() {
  plat::Lock lock(cGame::gameLock());
  if (nullCheck(s_game)) s_game->hideNotify();
}

void VantoSKPI::destroyApp(jboolean) {
  if (!isNullRef(s_game)) cGame::s_runStatus.store(-1);
}

void VantoSKPI::clearStatics() {
  s_midlet = nullptr;
  s_self = nullptr;
  s_game = nullptr;
}

void registerMidletClasses() {
  registerStaticFieldGroup({"VantoSKPI", midletStaticRoots, VantoSKPI::clearStatics});
  setMidletClass(&kMidletClass);
}
