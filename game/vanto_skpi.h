// VantoSKPI (class id 127): the game's MIDlet. Application::startApp makes
// it (header and table inline), stores it in s_midlet and runs its
// constructor body init, which loads the application properties from
// "app.jad" and stores the MIDlet in s_self.
//
// Its lifecycle slots run on the UI thread inside the game lock (the
// host's displayable lock, which they take once more themselves).
#pragma once
#include "device/midlet.h"

class cGame;

class VantoSKPI : public javax_microedition_midlet_MIDlet {
 public:
  static constexpr jint kClassId = kClass_VantoSKPI;

  // Statics words 610-611, both the MIDlet: s_midlet written by
  // Application::startApp, s_self by the constructor body (the game hands
  // it to the promotion screens).
  static Object* s_midlet;
  static Object* s_self;
  // The game canvas; null until the first startApp.
  static cGame* s_game;

  // Slot 7: the first call makes the canvas (cGame::init with this MIDlet
  // and a Display), stores it in s_game and starts the game thread; every
  // call then resumes the game (cGame::showNotify). A second call makes no
  // second canvas or thread.
  void startApp() override;
  // Slot 8: cGame::hideNotify on the game.
  void pauseApp() override;
  // Slot 9: when the game exists, cGame::s_runStatus = -1 (the run loop
  // ends); nothing else.
  void destroyApp(jboolean unconditional) override;

  static Object* initHeader(void* block);
  // The constructor body: registers m_appProperties with the collector,
  // readAppProperties, s_self = this.
  void init();
  // m_appProperties = a new Hashtable (11 buckets, threshold 8) filled from
  // "app.jad"; without the resource it stays empty.
  void readAppProperties();

  static void clearStatics();
};

// The addresses of VantoSKPI's static reference fields; count receives
// their number.
Object** const* midletStaticRoots(jint* count);

// Makes the MIDlet's statics known to the statics block and VantoSKPI the
// MIDlet class that Application::startApp makes.
void registerMidletClasses();
