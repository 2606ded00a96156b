// A scenario for writing the whole game's segments: plays an input script
// and reports, every few frames and on every change of state, what the
// player would see of the game: the state, the level, the hero, the craft
// and the bosses. With WG_BOARD_LEVEL=n the title's frame WG_BOARD_FRAME
// (200 by default) is replaced by level n's complete board, difficulty 1,
// so a level's segment can be tried from where the whole game meets it.
//
//   tests/scripts/whole_game/trace.sh (see there) runs it by hand.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "game/cgame.h"
#include "game/demo_play.h"
#include "host/child_process.h"
#include "runtime/array.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "runtime/memory_manager.h"
#include "world/actor.h"
#include "world/enemy.h"
#include "world/hero.h"

namespace {

using demoplay::kStateTitle;

long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// The types WG_TRACE_TYPES lists ("4,8"), shown besides the usual ones.
bool extraType(jint type) {
  static const std::string listed = [] {
    const char* v = std::getenv("WG_TRACE_TYPES");
    std::string list = ",";
    list += v ? v : "";
    list += ',';
    return list;
  }();
  std::string item = ",";
  item += std::to_string(type);
  item += ',';
  return listed.find(item) != std::string::npos;
}

// One line of what the frame shows.
std::string traceLine(uint64_t frame) {
  std::ostringstream line;
  line << frame << " st " << cGame::s_state << " lv " << cGame::s_level;
  if (cHero* h = cGame::s_hero) {
    line << " hero " << (h->m_x >> 8) << ',' << (h->m_y >> 8) << " hs " << h->m_state << " en " << cHero::s_energy
         << " gun " << cHero::s_gunEnergy;
  }
  line << " lives " << cHero::s_lives << " cam " << cGame::s_cameraX << ',' << cGame::s_cameraY << " heaps "
       << MemoryManager::processObjectHeap()->heapUsed() << ',' << MemoryManager::processDataHeap()->heapUsed();
  if (cActor* c = cGame::s_altPlayer)
    line << " craft " << (c->m_x >> 8) << ',' << (c->m_y >> 8) << " cs " << c->m_state;
  for (jint i = 0; cGame::s_actors && i < cGame::s_actorCount; ++i) {
    auto* a = static_cast<cActor*>(cGame::s_actors->get(i));
    if (!a) continue;
    if (a->m_type == 21) {
      line << " rival " << (a->m_x >> 8) << ',' << (a->m_y >> 8) << " rs " << a->m_state;
      continue;
    }
    if (extraType(a->m_type))
      line << " a" << a->m_type << '#' << a->m_id << ' ' << (a->m_x >> 8) << ',' << (a->m_y >> 8) << " s" << a->m_state;
    else if (a->m_type == 9 || a->m_type == 32 || a->m_type == 51)
      line << " t" << a->m_type << ' ' << (a->m_x >> 8) << ',' << (a->m_y >> 8) << " s" << a->m_state << " e"
           << static_cast<cEnemy*>(a)->m_energy;
  }
  return line.str();
}

CHILD_SCENARIO(PlayTrace) {
  setFrameHook([](uint64_t frame) {
    static const long boardLevel = envNumber("WG_BOARD_LEVEL", -1);
    static const long boardFrame = envNumber("WG_BOARD_FRAME", 200);
    static const long every = envNumber("WG_TRACE_EVERY", 5);
    static jint lastState = -1, lastLevel = -1;
    if (boardLevel >= 0 && long(frame) == boardFrame && cGame::s_state == kStateTitle) {
      demoplay::showBoardOf(jint(boardLevel));
    }
    const bool changed = cGame::s_state != lastState || cGame::s_level != lastLevel;
    if (changed || (every > 0 && frame % uint64_t(every) == 0)) childrun::reportValue("t", traceLine(frame));
    lastState = cGame::s_state;
    lastLevel = cGame::s_level;
  });
  return programMain(argc, argv);
}

}  // namespace
