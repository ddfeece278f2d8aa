// A scripted career session (purchases, four pulls with a pull-off, a sale) killed with SIGKILL
// before every write, truncate, sync and delete that SQLite makes to the store and its
// journal. Every restart must find the store as it was after one whole step of the session:
// the step the kill fell in, or the one before it, never a mix of the two.

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/platform/prefs.h"
#include "engine/ui/widgets.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"
#include "game/common/units.h"
#include "game/pull/controller.h"

#include "support/test_app.h"
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

// ---- a VFS that counts the store's disk changes and dies at a chosen one -----------------

struct KillSwitch {
  sqlite3_vfs* real = nullptr;
  long steps = 0;    // changes made so far
  long kill_at = 0;  // the change before which the process dies; 0 for none
};
KillSwitch g_switch;

void Step() {
  ++g_switch.steps;
  if (g_switch.kill_at != 0 && g_switch.steps == g_switch.kill_at) raise(SIGKILL);
}

struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;  // follows this struct in the same allocation
};

sqlite3_file* Real(sqlite3_file* file) {
  return reinterpret_cast<ShimFile*>(file)->real;
}

int ShimClose(sqlite3_file* f) {
  return Real(f)->pMethods->xClose(Real(f));
}
int ShimRead(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
  return Real(f)->pMethods->xRead(Real(f), out, n, at);
}
int ShimWrite(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
  Step();
  return Real(f)->pMethods->xWrite(Real(f), data, n, at);
}
int ShimTruncate(sqlite3_file* f, sqlite3_int64 size) {
  Step();
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
// A killed process loses nothing the kernel already holds, so for these kills the sync itself
// changes nothing but the time the test takes; it is counted and skipped.
int ShimSync(sqlite3_file*, int) {
  Step();
  return SQLITE_OK;
}
int ShimFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int ShimLock(sqlite3_file* f, int level) {
  return Real(f)->pMethods->xLock(Real(f), level);
}
int ShimUnlock(sqlite3_file* f, int level) {
  return Real(f)->pMethods->xUnlock(Real(f), level);
}
int ShimCheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int ShimFileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int ShimSectorSize(sqlite3_file* f) {
  return Real(f)->pMethods->xSectorSize(Real(f));
}
int ShimDeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

// Version 1 methods: the store uses the rollback journal, never shared memory or mapping.
sqlite3_io_methods ShimMethods() {
  sqlite3_io_methods methods{};
  methods.iVersion = 1;
  methods.xClose = ShimClose;
  methods.xRead = ShimRead;
  methods.xWrite = ShimWrite;
  methods.xTruncate = ShimTruncate;
  methods.xSync = ShimSync;
  methods.xFileSize = ShimFileSize;
  methods.xLock = ShimLock;
  methods.xUnlock = ShimUnlock;
  methods.xCheckReservedLock = ShimCheckReservedLock;
  methods.xFileControl = ShimFileControl;
  methods.xSectorSize = ShimSectorSize;
  methods.xDeviceCharacteristics = ShimDeviceCharacteristics;
  return methods;
}
const sqlite3_io_methods kShimMethods = ShimMethods();

int ShimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  int rc = g_switch.real->xOpen(g_switch.real, name, shim->real, flags, out_flags);
  file->pMethods = rc == SQLITE_OK && shim->real->pMethods ? &kShimMethods : nullptr;
  return rc;
}
int ShimDelete(sqlite3_vfs*, const char* name, int sync_dir) {
  Step();  // deleting the journal is the moment a save counts as done
  return g_switch.real->xDelete(g_switch.real, name, sync_dir);
}
int ShimAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_switch.real->xAccess(g_switch.real, name, flags, out);
}
int ShimFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_switch.real->xFullPathname(g_switch.real, name, n, out);
}

// Installed as the default VFS, in the child only.
void InstallKillSwitch(long kill_at) {
  static sqlite3_vfs shim;
  g_switch.real = sqlite3_vfs_find(nullptr);
  g_switch.kill_at = kill_at;
  g_switch.steps = 0;
  shim = *g_switch.real;
  shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_switch.real->szOsFile;
  shim.zName = "kill-switch";
  shim.pNext = nullptr;
  shim.xOpen = ShimOpen;
  shim.xDelete = ShimDelete;
  shim.xAccess = ShimAccess;
  shim.xFullPathname = ShimFullPathname;
  sqlite3_vfs_register(&shim, 1);
}

// ---- the session -------------------------------------------------------------------------

float SledZForFeet(float feet) {
  float z = FeetToMetres(feet);
  while (MetresToFeet(z) < feet) z = std::nextafter(z, 1e9f);
  return z;
}

// A results screen as the track scene would have it, with opponents drawn from `opponents`.
Controller* MakeController(SceneController* sc, const std::vector<float>& opponents) {
  Scene& scene = SceneManager::GetActiveScene();
  GameObject* object = scene.CreateGameObject("Controller");
  Controller* c = object->AddComponent<Controller>();
  c->SetEnabled(false);
  c->sc = sc;
  c->pulloff_round = sc->pulloff_round;
  c->sled = scene.CreateGameObject("Sled");
  auto part = [&](const char* name) { return scene.CreateGameObject(name, &object->transform()); };
  c->pulling_interface = part("PullingInterface");
  c->pull_results_menu = part("PullResultsMenu");
  for (auto& row : c->results) row = part("Row")->AddComponent<UILabel>();
  c->payout = part("Payout")->AddComponent<UILabel>();
  c->points = part("Points")->AddComponent<UILabel>();
  c->pulloff_button = part("PulloffButton");
  c->pull_again_button = part("PullAgainButton");
  c->garage_button = part("GarageButton");
  c->challenge_button = part("ChallengeButton");
  c->BeatChallengeLabel = part("BeatChallengeLabel");
  c->payout_values = {{"Work Stock Truck", 150}};
  c->point_values = {{"County", 5}};
  c->difficulty_multipliers = {{"County", 1.0f}};
  auto next = std::make_shared<size_t>(0);
  c->opponent_draw = [opponents, next](float) { return opponents[(*next)++ % opponents.size()]; };
  return c;
}

void Pull(SceneController* sc, float feet, const std::vector<float>& opponents) {
  Controller* c = MakeController(sc, opponents);
  c->sled->transform().SetPosition({0, 0, SledZForFeet(feet)});
  c->PullingResults();
}

// Runs the session in this (child) process. After each whole step the store file is copied
// to snapshot-<n> and the number of disk changes so far is appended to `steps`.
[[noreturn]] void RunSession(const std::filesystem::path& dir) {
  std::ofstream steps(dir / "steps", std::ios::trunc);
  int done = 0;
  auto step_done = [&] {
    std::filesystem::copy_file(dir / "data" / "prefs.db",
                               dir / ("snapshot-" + std::to_string(done++)),
                               std::filesystem::copy_options::overwrite_existing);
    steps << g_switch.steps << std::endl;
  };
  SceneController* sc = nullptr;
  {
    test::HeadlessApp app(
        [&sc](Scene& scene) {
          GameObject* object = scene.CreateGameObject("SceneController");
          object->SetTag("SceneController");
          sc = object->AddComponent<SceneController>();
          sc->competition_class = "Work Stock Truck";
          sc->competition_level = "County";
        },
        1, dir / "data");
    app.RunFrames(1);  // the first run's records
    step_done();

    GarageController* garage = CreateGameObject("Garage")->AddComponent<GarageController>();
    garage->SetEnabled(false);
    garage->sc = sc;
    sc->gc = garage;
    for (const auto& [id, folder] : sc->vehicle_resources)
      garage->vehicle_stats.push_back(VehicleStats{.name = id});
    garage->chosen_class = "Work Stock Truck";
    garage->player_money = 150000;
    Prefs::SetString("challenge_ids", "ab12cd34");
    Prefs::SetString("challenge_ab12cd34", "Work Stock Truck|County|200");
    garage->SaveGame();
    sc->RebuildChallenges();
    step_done();

    garage->PurchaseVehicle("DodgeRam");
    step_done();
    garage->PurchaseVehicle("FordF350");
    step_done();
    Pull(sc, 250, {120, 180, 210});  // beats the challenge
    step_done();
    Pull(sc, 310, {305, 150, 90});  // two past 300 ft: a pull-off is called
    step_done();
    Pull(sc, 330, {301});  // the pull-off round
    step_done();
    Pull(sc, 40, {100, 200});  // too short to count toward the average
    step_done();
    garage->SellVehicle("FordF350");
    step_done();
  }
  step_done();  // the clean exit's save
  steps.close();
  _exit(0);
}

// Every row of the store, in key order, as one text; "" for a file without our table.
std::string Dump(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::string text;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, quote(value) FROM prefs ORDER BY key", -1,
                           &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW)
        for (int column = 0; column < 3; ++column)
          text +=
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column))) +
              (column == 2 ? "\n" : "\t");
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return text;
}

// Forks a child that runs the session and dies before disk change `kill_at` (0: never).
int RunChild(const std::filesystem::path& dir, long kill_at) {
  std::filesystem::remove_all(dir / "data");
  std::filesystem::create_directories(dir / "data");
  pid_t pid = fork();
  if (pid == 0) {
    InstallKillSwitch(kill_at);
    RunSession(dir);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(CareerKill, EveryRestartFindsTheStoreBeforeOrAfterAWholeStep) {
  const std::filesystem::path dir = test::MakeTempDir("career-kill");
  const int clean = RunChild(dir, 0);
  ASSERT_TRUE(WIFEXITED(clean) && WEXITSTATUS(clean) == 0) << "the uninterrupted session failed";
  std::vector<long> boundaries;
  {
    std::ifstream in(dir / "steps");
    for (long value = 0; in >> value;) boundaries.push_back(value);
  }
  ASSERT_GE(boundaries.size(), 10u);
  std::vector<std::string> states;
  for (size_t i = 0; i < boundaries.size(); ++i)
    states.push_back(Dump(dir / ("snapshot-" + std::to_string(i))));
  for (size_t i = 1; i + 1 < states.size(); ++i)
    EXPECT_NE(states[i], states[i - 1]) << "step " << i << " changed nothing in the store";

  const long total = boundaries.back();
  int kills = 0;
  int mixed = 0;
  for (long kill_at = 1; kill_at <= total; ++kill_at) {
    const int status = RunChild(dir, kill_at);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "change " << kill_at;
    ++kills;
    // The step the kill fell in: the first whose boundary is at or past the kill.
    size_t step = 0;
    while (boundaries[step] < kill_at) ++step;
    const std::string found = Dump(dir / "data" / "prefs.db");
    const std::string before = step == 0 ? std::string() : states[step - 1];
    if (found != before && found != states[step]) {
      ++mixed;
      ADD_FAILURE() << "killed before change " << kill_at << " (in step " << step
                    << "): the store is neither the state before nor the one after";
    }
  }
  RecordProperty("kills", kills);
  RecordProperty("mixed_states", mixed);
  std::cout << "career kill test: " << kills << " kills over " << boundaries.size() << " steps, "
            << mixed << " restarts found a mixed state\n";
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace fp
