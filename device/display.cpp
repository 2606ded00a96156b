/*
 * Makes Display objects and keeps the choice of the current displayable with the application
 * rather than in them. Because a Display holds nothing, getDisplay can make a new one for each
 * call and setCurrent acts alike through any of them. registerScreenClasses ties the class ids of
 * Display, Command and GameCanvas to their sizes and header initialisers.
 */
#include "device/display.h"

#include "device/canvas.h"
#include "device/command.h"
#include "platform/sync.h"
#include "runtime/application.h"
#include "runtime/object_manager.h"

Object* javax_microedition_lcdui_Display::initHeader(void* block) {
  return constructObject<javax_microedition_lcdui_Display>(block, kClassId);
}

javax_microedition_lcdui_Display* javax_microedition_lcdui_Display::getDisplay(Object*) {
  return newObject<javax_microedition_lcdui_Display>(kClassId);
}

void javax_microedition_lcdui_Display::setCurrent(javax_microedition_lcdui_Displayable* d) {
  Application* app = getApplication();
  // Without an application there is nowhere to store d, so the call does nothing.
  if (!app) return;
  // The painting thread and the UI thread read it under the same lock.
  plat::Lock lock(ApplicationImpl::getInstance()->m_displayableLock);
  app->m_currentDisplayable = d;
}

void registerScreenClasses() {
  registerHeaderInitializer(kClass_javax_microedition_lcdui_Display, sizeof(javax_microedition_lcdui_Display),
                            &javax_microedition_lcdui_Display::initHeader);
  registerHeaderInitializer(kClass_javax_microedition_lcdui_Command, sizeof(javax_microedition_lcdui_Command),
                            &javax_microedition_lcdui_Command::initHeader);
  registerHeaderInitializer(kClass_javax_microedition_lcdui_game_GameCanvas,
                            sizeof(javax_microedition_lcdui_game_GameCanvas),
                            &javax_microedition_lcdui_game_GameCanvas::initHeader);
}
