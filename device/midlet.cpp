/*
 * Property lookup reads the m_appProperties table, the lifecycle slots have empty bodies for a
 * derived class to override, and the remaining calls pass straight to the runtime.
 */
#include "device/midlet.h"

#include "classlib/hashtable.h"
#include "classlib/string.h"
#include "runtime/application.h"
#include "runtime/host/shell_services.h"
#include "runtime/translated.h"

String* javax_microedition_midlet_MIDlet::getAppProperty(String* key) {
  Object* value = nullptr;
  if (nullCheck(m_appProperties)) value = m_appProperties->get(key);
  if (!isNullRef(value)) return static_cast<String*>(value);
  return String::newFromCString(kPropertyValueEmpty);
}

void javax_microedition_midlet_MIDlet::startApp() {}

void javax_microedition_midlet_MIDlet::pauseApp() {}

void javax_microedition_midlet_MIDlet::destroyApp(jboolean) {}

// The leading :: selects the runtime's free function; without it the method would call itself.
void javax_microedition_midlet_MIDlet::notifyDestroyed() { ::notifyDestroyed(); }

jboolean javax_microedition_midlet_MIDlet::platformRequest(String* url) { return midletPlatformRequest(url); }
