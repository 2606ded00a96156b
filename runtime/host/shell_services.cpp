/*
 * Supplies the shell's texts in the user's language and passes the MIDlet's URL requests to the
 * desktop's browser. shellLanguage picks one of six static tables and copies its row pointers into
 * g_messages, from which getShellMessage answers. No lock guards that array, so it must be filled
 * before another thread reads it. midletPlatformRequest copies the Java string into a fixed,
 * terminated buffer and hands that to launchBrowser.
 */
#include "runtime/host/shell_services.h"

#include "classlib/string.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "runtime/object.h"

namespace {

constexpr int kLanguageCzech = 5;
constexpr int kLanguageGerman = 7;
constexpr int kLanguageSpanish = 10;
constexpr int kLanguageFrench = 12;
constexpr int kLanguagePortuguese = 22;

using MessageRows = const char16_t* const[kShellMessageCount];

// Row 7 of the German, French and Portuguese tables. The %.2f is a printf slot, so code that
// formats this row must pass one floating-point value.
constexpr char16_t kShortStorageText[] =
    u"Cannot install the game. You need at least %.2f of free storage space.";

// The position in the list is the message index, so all six tables must keep the same row order. A
// table with fewer than nine entries still compiles: its last rows become null, and
// getShellMessage answers those with "NULL".
MessageRows kEnglish = {
    u"Game installed.\nDo you want to launch it?",
    u"Could not launch the game.\nPlease launch it from Games folder.",
    u"Notice",
    u"Are you sure you want to quit?",
    u"Could not free the required memory to run the game.\nPlease try closing all running "
    u"applications and launch the game again.",
    u"Do you want to keep your saved data?",
    u"Please wait",
    u"Cannot install the game. You need at least %.2f MB of free storage space on the device to "
    u"install the game.",
    u"Do you want to connect to the Internet?",
};

// Czech keeps the English rows 6 and 8.
MessageRows kCzech = {
    u"Hra byla nainstalována.\nChcete ji spustit?",
    u"Hru nelze spustit.\nSpusťte ji prosím ze složky Hry.",
    u"Upozornění",
    u"Opravdu chcete hru ukončit?",
    u"Nelze uvolnit paměť potřebnou ke spuštění hry.\nZavřete prosím všechny spuštěné aplikace "
    u"a spusťte hru znovu.",
    u"Chcete zachovat uložená data?",
    u"Please wait",
    u"Hru nelze nainstalovat. K instalaci hry potřebujete alespoň %.2f MB volného místa v "
    u"zařízení.",
    u"Do you want to connect to the Internet?",
};

MessageRows kGerman = {
    u"Spiel installiert.\nMöchten Sie es starten?",
    u"Das Spiel konnte nicht gestartet werden.\nBitte starten Sie es aus dem Ordner Spiele.",
    u"Hinweis",
    u"Möchten Sie das Spiel wirklich beenden?",
    u"Der benötigte Speicher konnte nicht freigegeben werden.\nBitte schließen Sie alle "
    u"laufenden Anwendungen und starten Sie das Spiel erneut.",
    u"Möchten Sie Ihre gespeicherten Daten behalten?",
    u"Bitte warten",
    kShortStorageText,
    u"Möchten Sie eine Verbindung mit dem Internet herstellen?",
};

// Spanish and Portuguese share row 6.
constexpr char16_t kIberianWait[] = u"Aguarde";

MessageRows kSpanish = {
    u"Juego instalado.\n¿Desea iniciarlo?",
    u"No se pudo iniciar el juego.\nInícielo desde la carpeta Juegos.",
    u"Aviso",
    u"¿Seguro que desea salir?",
    u"No se pudo liberar la memoria necesaria para el juego.\nCierre todas las aplicaciones "
    u"abiertas y vuelva a iniciar el juego.",
    u"¿Desea conservar los datos guardados?",
    kIberianWait,
    u"No se puede instalar el juego. Necesita al menos %.2f MB de espacio libre en el "
    u"dispositivo para instalar el juego.",
    u"¿Desea conectarse a Internet?",
};

MessageRows kFrench = {
    u"Jeu installé.\nVoulez-vous le lancer ?",
    u"Impossible de lancer le jeu.\nVeuillez le lancer depuis le dossier Jeux.",
    u"Avertissement",
    u"Voulez-vous vraiment quitter ?",
    u"Impossible de libérer la mémoire nécessaire au jeu.\nVeuillez fermer toutes les "
    u"applications en cours et relancer le jeu.",
    u"Voulez-vous conserver vos données sauvegardées ?",
    u"Merci de patienter",
    kShortStorageText,
    u"Voulez-vous vous connecter à Internet ?",
};

MessageRows kPortuguese = {
    u"Jogo instalado.\nDeseja iniciá-lo?",
    u"Não foi possível iniciar o jogo.\nInicie-o a partir da pasta Jogos.",
    u"Aviso",
    u"Tem certeza de que deseja sair?",
    u"Não foi possível liberar a memória necessária para o jogo.\nFeche todos os aplicativos "
    u"em execução e inicie o jogo novamente.",
    u"Deseja manter os dados salvos?",
    kIberianWait,
    kShortStorageText,
    u"Deseja conectar-se à Internet?",
};

// Holds pointers into the constant tables, not copies, so a pointer handed out stays valid for the
// life of the process. The entries are null until shellLanguage has run.
const char16_t* g_messages[kShellMessageCount] = {};

constexpr int kUrlUnits = 256;  // 255 units and the terminator

}  // namespace

// Expects the identifier with its sublanguage bits already removed, as WinMain does with & 0x3FF.
// For example, 0x0416 becomes 22 and selects Portuguese, while the unmasked value would fall
// through to English.
void shellLanguage(int language) {
  const char16_t* const* rows;
  switch (language) {
    case kLanguageCzech:
      rows = kCzech;
      break;
    case kLanguageGerman:
      rows = kGerman;
      break;
    case kLanguageSpanish:
      rows = kSpanish;
      break;
    case kLanguageFrench:
      rows = kFrench;
      break;
    case kLanguagePortuguese:
      rows = kPortuguese;
      break;
    default:
      rows = kEnglish;
      break;
  }
  for (int i = 0; i < kShellMessageCount; ++i) g_messages[i] = rows[i];
}

const char16_t* getShellMessage(int index) {
  if (index < 0 || index >= kShellMessageCount || !g_messages[index]) return u"NULL";
  return g_messages[index];
}

bool launchBrowser(const char16_t* url) { return plat::openInBrowser(url); }

jboolean midletPlatformRequest(String* url) {
  // Zero-filled, so the text is terminated wherever the copy below stops. A null String leaves it
  // as an empty string, which still goes to launchBrowser.
  char16_t buffer[kUrlUnits] = {};
  if (!isNullRef(url)) {
    DataHeapPin pin;  // the units may live in the data heap
    // Leaves room for the terminator: a length of 300 is cut to 255 and buffer[255] stays zero,
    // while a length of 10 is copied whole.
    const jint n = url->length() < kUrlUnits - 1 ? url->length() : kUrlUnits - 1;
    // Fetched only after the pin is in place and used only inside this block, because the raw
    // pointer may be relied on only while the pin lives.
    const jchar* units = url->units();
    for (jint i = 0; i < n; ++i) buffer[i] = char16_t(units[i]);
  }
  // Skipped when the browser was not started, so a refused address leaves the game in view.
  if (launchBrowser(buffer)) plat::ShowWindow(plat::GetForegroundWindow(), plat::SW_MINIMIZE);
  return 0;
}
