// fullpull-server: the reference game server for rankings and challenges.
//
//   fullpull-server --bind 127.0.0.1 --port 8765 --store sqlite:FILE --settings data/settings.toml
//   fullpull-server --store redis://127.0.0.1:6379/0 --settings data/settings.toml
//   fullpull-server challenge add --class "Super Farm" --level State --feet 310 --store STORE
//   fullpull-server seed --players 100000 --store STORE
//   fullpull-server migrate --from sqlite:FILE --to redis://127.0.0.1:6379
//
// `--db FILE` stands for `--store sqlite:FILE` everywhere.
#include "game/common/classes.h"
#include "server/game_server.h"
#include "server/server_store.h"
#include "server/store_migration.h"

#include <CLI/CLI.hpp>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

using fp::server::LogLine;

// Class and level names as the game writes them; "_" may stand for a space on the command line.
std::string Spaced(std::string text) {
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

// The comparison is exact and case-sensitive, so "Super Farm" matches and "super farm" does not.
// AddChallenge therefore runs Spaced first, which turns Super_Farm into the stored form.
bool IsClassName(const std::string& name) {
  return std::any_of(fp::kVehicleClasses.begin(), fp::kVehicleClasses.end(),
                     [&](const fp::VehicleClass& c) { return c.name == name; });
}

bool IsLevelName(const std::string& name) {
  return std::any_of(fp::kCompetitionLevels.begin(), fp::kCompetitionLevels.end(),
                     [&](std::string_view level) { return level == name; });
}

// Exit statuses: 2 for a command line that cannot be used (a store address that does not parse,
// a Redis that cannot be reached at start), 1 for a failure while working.
constexpr int kBadStart = 2;

// The store named by --store, or by --db for a SQLite file; one of them is needed.
struct StoreChoice {
  std::string store;
  std::string db;
};

std::optional<fp::server::StoreAddress> ChosenAddress(const StoreChoice& choice) {
  if (!choice.store.empty() && !choice.db.empty()) {
    std::fprintf(stderr, "fullpull-server: give --store or --db, not both\n");
    return std::nullopt;
  }
  if (choice.store.empty() && choice.db.empty()) {
    std::fprintf(stderr,
                 "fullpull-server: needs --store sqlite:FILE, --store redis://HOST:PORT "
                 "or --db FILE\n");
    return std::nullopt;
  }
  if (!choice.db.empty())
    return fp::server::StoreAddress{.kind = fp::server::StoreAddress::Kind::sqlite,
                                    .file = choice.db};
  std::string problem;
  auto address = fp::server::ParseStoreAddress(choice.store, &problem);
  if (!address) std::fprintf(stderr, "fullpull-server: %s\n", problem.c_str());
  return address;
}

// Opens the store; a failure is logged in one line, and `status` says how to exit.
std::unique_ptr<fp::server::ServerStore> OpenStore(const fp::server::StoreAddress& address,
                                                   int* status,
                                                   fp::server::StoreOptions options = {}) {
  // Redis's credentials come from the environment only: the address is logged, and a command
  // line can be read by every user of the machine.
  if (const char* user = std::getenv("FULLPULL_REDIS_USER")) options.redis_user = user;
  if (const char* password = std::getenv("FULLPULL_REDIS_PASSWORD"))
    options.redis_password = password;
  std::string error;
  auto store = fp::server::ServerStore::Open(address, options, &error);
  if (!store) {
    LogLine("fullpull-server: " + error);
    *status = address.kind == fp::server::StoreAddress::Kind::redis ? kBadStart : 1;
  }
  return store;
}

void AddStoreOptions(CLI::App* app, StoreChoice& choice) {
  app->add_option("--store", choice.store,
                  "where the data lives: sqlite:FILE or redis://HOST:PORT[/DB]");
  app->add_option("--db", choice.db, "SQLite database file (the same as --store sqlite:FILE)");
}

int AddChallenge(const StoreChoice& choice, const std::string& class_text,
                 const std::string& level_text, int64_t feet) {
  const std::string vehicle_class = Spaced(class_text), comp_level = Spaced(level_text);
  if (!IsClassName(vehicle_class)) {
    std::fprintf(stderr, "--class must be one of the twelve class names, e.g. \"Super Farm\"\n");
    return 2;
  }
  if (!IsLevelName(comp_level)) {
    std::fprintf(stderr, "--level must be County, State, Regional, National or Grand National\n");
    return 2;
  }
  const auto address = ChosenAddress(choice);
  if (!address) return kBadStart;
  int status = 0;
  auto store = OpenStore(*address, &status);
  if (!store) return status;
  bool already_there = false;
  const auto id = store->AddChallenge(
      {.vehicle_class = vehicle_class, .comp_level = comp_level, .feet_pulled = feet},
      &already_there);
  if (!id) return 1;
  std::printf("%s challenge %lld: %s, %s, %lld ft\n", already_there ? "existing" : "added",
              static_cast<long long>(*id), vehicle_class.c_str(), comp_level.c_str(),
              static_cast<long long>(feet));
  return 0;
}

int Seed(const StoreChoice& choice, int64_t players, uint64_t seed) {
  const auto address = ChosenAddress(choice);
  if (!address) return kBadStart;
  int status = 0;
  auto store = OpenStore(*address, &status);
  if (!store) return status;
  std::printf("seeding %lld players into %s\n", static_cast<long long>(players),
              address->Describe().c_str());
  std::fflush(stdout);
  const auto started = std::chrono::steady_clock::now();
  const auto added = store->SeedPlayers(players, seed);
  if (!added) return 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "added %lld players in %.1f s; %lld stored\n", static_cast<long long>(*added), seconds,
      static_cast<long long>(store->PlayerCount().has_value() ? *store->PlayerCount() : -1));
  return 0;
}

int Migrate(const std::string& from_text, const std::string& to_text, int64_t sample) {
  std::optional<fp::server::StoreAddress> from, to;
  for (auto [text, slot] : {std::pair{&from_text, &from}, std::pair{&to_text, &to}}) {
    std::string problem;
    *slot = fp::server::ParseStoreAddress(*text, &problem);
    if (!*slot) {
      std::fprintf(stderr, "fullpull-server: %s\n", problem.c_str());
      return kBadStart;
    }
  }
  if (from->Describe() == to->Describe()) {
    std::fprintf(stderr, "fullpull-server: --from and --to name the same store\n");
    return kBadStart;
  }
  int status = 0;
  auto source = OpenStore(*from, &status);
  if (!source) return status == 1 ? kBadStart : status;
  auto target = OpenStore(*to, &status);
  if (!target) return status == 1 ? kBadStart : status;
  const auto started = std::chrono::steady_clock::now();
  std::string error;
  const auto report = fp::server::MigrateStore(
      *source, *target, sample,
      [&](std::string_view line) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%6.1f s  %.*s\n", seconds, static_cast<int>(line.size()), line.data());
        std::fflush(stdout);
      },
      &error);
  if (!report) {
    std::fprintf(stderr, "fullpull-server: migrate: %s\n", error.c_str());
    return 1;
  }
  std::printf("migrated %s to %s\n", from->Describe().c_str(), to->Describe().c_str());
  return 0;
}

struct ServeOptions {
  fp::server::GameServerOptions server;
  StoreChoice store;
  std::string settings;
  std::string ranks = "memory";
  int store_threads = -1;     // -1: none for SQLite, kRedisStoreThreads for Redis
  int redis_connections = 0;  // 0: one per store thread
  int redis_pipelines = fp::server::StoreOptions{}.redis_pipelines;
};

// Calls a Redis front end keeps in flight at once. Each waits on its own connection for Redis
// (with `appendfsync always`, for its fsync) in a thread that is only asleep meanwhile.
constexpr int kRedisStoreThreads = 32;

int Serve(const ServeOptions& options) {
  // SIGINT and SIGTERM are taken by one thread with sigwait, so the server stops cleanly.
  // They are blocked before any other thread exists (the store starts one) so that every
  // thread inherits the mask and none dies of the signal's default action.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  std::string problem;
  const auto secrets = fp::server::LoadServerSecrets(options.settings, &problem);
  if (!secrets) {
    LogLine("fullpull-server: " + problem);
    return 1;
  }
  const auto address = ChosenAddress(options.store);
  if (!address) return kBadStart;
  fp::server::StoreOptions store_options;
  store_options.rank_source =
      options.ranks == "sql" ? fp::server::RankSource::sql : fp::server::RankSource::memory;
  const bool redis = address->kind == fp::server::StoreAddress::Kind::redis;
  fp::server::GameServerOptions server_options = options.server;
  server_options.store_threads = options.store_threads >= 0 ? options.store_threads
                                 : redis                    ? kRedisStoreThreads
                                                            : 0;
  // Each call in flight needs a connection of its own; fewer would queue them in the pool.
  store_options.redis_connections = options.redis_connections > 0 ? options.redis_connections
                                    : server_options.store_threads > 0
                                        ? server_options.store_threads
                                        : server_options.worker_threads;
  store_options.redis_pipelines = options.redis_pipelines;
  int status = 0;
  auto store = OpenStore(*address, &status, store_options);
  if (!store) return status;
  const auto players = store->PlayerCount();
  const bool sqlite = address->kind == fp::server::StoreAddress::Kind::sqlite;

  // Each connection is a descriptor; the cap stays below what the process may open.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    const size_t usable = files.rlim_cur > 128 ? static_cast<size_t>(files.rlim_cur) - 64 : 64;
    if (server_options.max_connections > usable) {
      LogLine("fullpull-server: --max-connections lowered to " + std::to_string(usable) +
              ", what the descriptor limit allows");
      server_options.max_connections = usable;
    }
  }
  fp::server::GameServer server(*store, *secrets, server_options);
  if (!server.Bind()) return 1;
  LogLine("fullpull-server: listening on " + options.server.bind_address + ":" +
          std::to_string(server.port()) + ", store " + address->Describe() + ", " +
          (players ? std::to_string(*players) : std::string("?")) + " players, ranks counted " +
          (!sqlite                                                    ? "by Redis"
           : store_options.rank_source == fp::server::RankSource::sql ? "by SQL"
                                                                      : "in memory"));

  std::atomic<bool> serving_done{false};
  std::thread stopper([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    if (serving_done) return;
    LogLine("fullpull-server: stopping");
    // Stop only takes effect once the server is running; Serve may still be starting.
    while (!server.running() && !serving_done)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server.Stop();
  });
  const bool ok = server.Serve();
  serving_done = true;
  if (!ok) LogLine("fullpull-server: serving failed");
  // Wake the stopper if serving ended on its own.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Full Pull reference game server: rankings and challenges"};
  cli.require_subcommand(0, 1);

  ServeOptions serve;
  cli.add_option("--bind", serve.server.bind_address, "address to listen on")
      ->capture_default_str();
  cli.add_option("--port", serve.server.port, "port to listen on (0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  AddStoreOptions(&cli, serve.store);
  cli.add_option("--settings", serve.settings,
                 "the game's settings file with request_cipher_key, request_cipher_iv, tag_suffix")
      ->check(CLI::ExistingFile);
  cli.add_option("--threads", serve.server.worker_threads, "threads that run the connections")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  cli.add_option("--store-threads", serve.store_threads,
                 "threads that run requests and wait for the store; 0 runs them on the "
                 "connections' threads (default: 0 for SQLite, 32 for Redis)")
      ->check(CLI::Range(0, 1024));
  cli.add_option("--max-body", serve.server.max_body_bytes, "largest request body, bytes")
      ->check(CLI::Range(1024, 1 << 20))
      ->capture_default_str();
  cli.add_option("--max-connections", serve.server.max_connections,
                 "open connections at most; past it the longest idle one is closed")
      ->check(CLI::Range(16, 1 << 20))
      ->capture_default_str();
  cli.add_option("--ranks", serve.ranks, "SQLite store: where ranks are counted, memory or sql")
      ->check(CLI::IsMember({"memory", "sql"}))
      ->capture_default_str();
  cli.add_option("--redis-connections", serve.redis_connections,
                 "Redis store: connections open at most (default: one per store thread)")
      ->check(CLI::Range(1, 1024));
  cli.add_option("--redis-pipelines", serve.redis_pipelines,
                 "Redis store: connections that carry the calls of many requests in one round "
                 "trip (0: each call on a connection of its own)")
      ->check(CLI::Range(0, 64))
      ->capture_default_str();

  CLI::App* challenge = cli.add_subcommand("challenge", "manage challenges");
  challenge->require_subcommand(1);
  CLI::App* add = challenge->add_subcommand("add", "add a challenge for every player");
  StoreChoice add_store;
  std::string add_class, add_level;
  int64_t add_feet = 0;
  add->add_option("--class", add_class, "class name, e.g. \"Super Farm\" or Super_Farm")
      ->required();
  add->add_option("--level", add_level, "County, State, Regional, National or Grand National")
      ->required();
  add->add_option("--feet", add_feet, "distance to reach, whole feet")
      ->required()
      ->check(CLI::Range(int64_t{1}, int64_t{1000}));
  AddStoreOptions(add, add_store);

  CLI::App* seed = cli.add_subcommand("seed", "add made-up players for load tests");
  StoreChoice seed_store;
  int64_t seed_players = 0;
  uint64_t seed_value = 1;
  seed->add_option("--players", seed_players, "number of players to add")
      ->required()
      ->check(CLI::Range(int64_t{1}, int64_t{100000000}));
  AddStoreOptions(seed, seed_store);
  seed->add_option("--seed", seed_value, "random seed of the made-up ids and totals")
      ->capture_default_str();

  CLI::App* migrate = cli.add_subcommand(
      "migrate", "copy every player, challenge and completion into an empty store, then check");
  std::string migrate_from, migrate_to;
  int64_t migrate_sample = 1000;
  migrate->add_option("--from", migrate_from, "the store to copy, e.g. sqlite:server.db")
      ->required();
  migrate->add_option("--to", migrate_to, "the empty store to fill, e.g. redis://127.0.0.1:6379")
      ->required();
  migrate
      ->add_option("--sample", migrate_sample,
                   "players whose records and places are compared afterwards")
      ->check(CLI::Range(int64_t{0}, int64_t{10000000}))
      ->capture_default_str();

  CLI11_PARSE(cli, argc, argv);

  if (*add) return AddChallenge(add_store, add_class, add_level, add_feet);
  if (*seed) return Seed(seed_store, seed_players, seed_value);
  if (*migrate) return Migrate(migrate_from, migrate_to, migrate_sample);
  if (serve.settings.empty()) {
    std::fprintf(stderr, "serving needs --settings FILE\n%s", cli.help().c_str());
    return 2;
  }
  return Serve(serve);
}
