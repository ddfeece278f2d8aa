// pullsim: whole pulls in the real track scene, headless, driven by the driver bot. One
// contest per seed, or the balance table of every vehicle at every level.
#include "game/common/classes.h"
#include "tools/pull_sim.h"

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// Runs contests in one of three ways. With --vehicle it runs them one after another in this
// process and prints a report per pull. With --table it lists the contests, starts copies of its
// own executable with --worker I/N, and turns the JSON lines read from their pipes into a table of
// medians or passes them on as JSON. With --worker it runs its share of that same list and prints
// JSON. Parent and workers exchange no job data: both build the list from the same arguments, so
// its order must depend on nothing else. Reports go to stdout, progress and errors to stderr.
extern char** environ;

namespace fp {
namespace {

using WallClock = std::chrono::steady_clock;

constexpr std::array<int, 3> kTableUpgrades = {0, 30, 60};

// One contest of the table, identified by its position in the list from TableJobs.
struct TableJob {
  std::string vehicle;
  std::string level;
  int upgrades = 0;
  uint64_t seed = 0;
};

// Builds the list that the workers index into, so the loop order is part of the agreement between
// processes. With 3 seeds, one vehicle at one level gives 3 upgrade sums x 3 seeds = 9 contests in
// a row. An empty `only` means every vehicle that can be pulled.
std::vector<TableJob> TableJobs(int seeds, const std::vector<std::string>& only) {
  std::vector<TableJob> jobs;
  for (std::string_view vehicle : PullableVehicles()) {
    if (!only.empty() && std::find(only.begin(), only.end(), vehicle) == only.end()) continue;
    for (std::string_view level : kCompetitionLevels)
      for (int upgrades : kTableUpgrades)
        for (int s = 1; s <= seeds; ++s)
          jobs.push_back(
              {std::string(vehicle), std::string(level), upgrades, static_cast<uint64_t>(s)});
  }
  return jobs;
}

// Takes a copy because sorting reorders it. An even count averages the middle two: 290, 300, 310,
// 330 gives 305.
float Median(std::vector<float> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The carriage return makes each call overwrite the same terminal line, so the caller prints the
// newline at the end. An empty table counts as 100%, which avoids dividing by zero.
void Progress(size_t done, size_t total, WallClock::time_point start) {
  const double s = std::chrono::duration<double>(WallClock::now() - start).count();
  std::fprintf(stderr, "\r%zu/%zu contests, %.0f%%, %.1f s", done, total,
               total ? 100.0 * done / total : 100.0, s);
  std::fflush(stderr);
}

// The table's contests share one set of base options, so a trace path would name the same file for
// all of them; it is cleared here.
PullSimOptions JobOptions(const PullSimOptions& base, const TableJob& job) {
  PullSimOptions o = base;
  o.vehicle = job.vehicle;
  o.level = job.level;
  o.upgrades = job.upgrades;
  o.seed = job.seed;
  o.trace.clear();
  return o;
}

// A child pullsim running every jobs-th contest of the table from `first`, as --json lines.
struct Child {
  pid_t pid = -1;
  // The read end of the child's stdout pipe, or -1 before the start and after end of file.
  int out = -1;
  // Bytes received after the last newline: the start of a line still to be completed.
  std::string pending;
};

// Starts this same executable with its stdout on a pipe. On success the caller owns child.out and
// must wait for child.pid; on failure both pipe ends are closed and `error` is set.
bool SpawnChild(const std::vector<std::string>& args, Child& child, std::string& error) {
  int fds[2];
  if (::pipe(fds) != 0) {
    error = "cannot make a pipe";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order they are added, so the write end has to be copied to stdout
  // before it is closed.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char*> argv;
  // posix_spawn takes pointers to non-const char. They point into `args`, which therefore has to
  // stay unchanged until the call returns.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int rc = posix_spawn(&child.pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  // The parent must also give up its copy of the write end: while any copy is open, reading the
  // pipe never reports end of file and the collecting loop would not finish.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    // posix_spawn returns the error number itself, so the text comes from rc and not from errno.
    error = "cannot start a pullsim worker: " + std::string(std::strerror(rc));
    return false;
  }
  child.out = fds[0];
  return true;
}

// Runs the table's contests in `jobs` child processes and collects their reports.
bool RunInChildren(const std::vector<std::string>& base_args, int jobs, size_t total,
                   std::vector<PullReport>& reports) {
  std::vector<Child> children(static_cast<size_t>(jobs));
  std::string error;
  for (int i = 0; i < jobs; ++i) {
    std::vector<std::string> args = base_args;
    args.insert(args.end(), {"--worker", std::to_string(i) + "/" + std::to_string(jobs)});
    if (!SpawnChild(args, children[static_cast<size_t>(i)], error)) {
      std::cerr << error << "\n";
      return false;
    }
  }
  const auto start = WallClock::now();
  size_t done = 0;
  Progress(done, total, start);
  // Counts the pipes that have not reached end of file; the loop ends with the last of them.
  size_t open = children.size();
  while (open > 0) {
    // Rebuilt each round without the closed pipes. Positions here can therefore differ from those
    // in `children`, and the lookup below goes by descriptor.
    std::vector<pollfd> fds;
    for (const Child& c : children)
      if (c.out >= 0) fds.push_back({c.out, POLLIN, 0});
    // Waits without a time limit. An interrupted call comes back negative and is simply tried
    // again.
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    for (Child& c : children) {
      if (c.out < 0) continue;
      auto it =
          std::find_if(fds.begin(), fds.end(), [&](const pollfd& p) { return p.fd == c.out; });
      // A hang-up can arrive while data is still in the pipe, so it leads to a read as well; only
      // a read that returns nothing closes the pipe.
      if (it == fds.end() || !(it->revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      const ssize_t n = ::read(c.out, buf, sizeof buf);
      if (n <= 0) {
        ::close(c.out);
        c.out = -1;
        --open;
        continue;
      }
      c.pending.append(buf, static_cast<size_t>(n));
      size_t nl;
      // A read can end in mid-line or hold several lines. Two and a half lines yield two reports,
      // and the half waits in `pending` for the next read.
      while ((nl = c.pending.find('\n')) != std::string::npos) {
        const std::string line = c.pending.substr(0, nl);
        c.pending.erase(0, nl + 1);
        PullReport r;
        if (!ParseReportJson(line, r)) continue;
        // The total counts contests, so the second report of a contest with a pull-off must not
        // advance it.
        if (!r.pulloff_round) ++done;
        reports.push_back(std::move(r));
        Progress(done, total, start);
      }
    }
  }
  bool ok = true;
  // Waiting comes after all pipes have ended, so no child can be blocked on a full pipe. A signal
  // or a non-zero exit code in one child fails the whole table.
  for (Child& c : children) {
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  std::fprintf(stderr, "\n");
  if (!ok) std::cerr << "a pullsim worker failed\n";
  return ok;
}

void PrintTable(const std::vector<PullReport>& reports, const std::vector<TableJob>& jobs,
                double wall_s) {
  // Median distance of the first pull of each contest, by vehicle, level and upgrades.
  std::map<std::tuple<std::string, std::string, int>, std::vector<float>> cells;
  for (const PullReport& r : reports)
    if (!r.pulloff_round) cells[{r.vehicle, r.level, r.upgrades}].push_back(r.distance_ft);
  std::printf("Median distance in feet (expert bot; upgrades 0 / 30 / 60)\n");
  std::printf("%-18s %-24s", "vehicle", "class");
  for (std::string_view level : kCompetitionLevels)
    std::printf(" | %-20s", std::string(level).c_str());
  std::printf("\n");
  std::string last;
  double sim_s = 0;
  for (const PullReport& r : reports) sim_s += r.sim_s;
  for (const TableJob& job : jobs) {
    // Jobs of one vehicle are adjacent, so comparing with the previous name is enough to print one
    // row each.
    if (job.vehicle == last) continue;
    last = job.vehicle;
    std::printf("%-18s %-24s", job.vehicle.c_str(),
                std::string(PullableVehicleClass(job.vehicle)).c_str());
    for (std::string_view level : kCompetitionLevels) {
      std::printf(" |");
      for (int upgrades : kTableUpgrades) {
        // A cell without reports prints a dash as wide as a number. Three fields of 7 characters
        // make 21, matching the heading's space and 20-character level name.
        auto it = cells.find({job.vehicle, std::string(level), upgrades});
        if (it == cells.end())
          std::printf("      -");
        else
          std::printf(" %6.1f", Median(it->second));
      }
    }
    std::printf("\n");
  }
  // CPU time of the workers, which have all been waited for by now.
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const double cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  std::printf(
      "%zu pulls, %.0f s of game time in %.1f s of wall time, %.1f s of CPU time in the "
      "workers (%.0fx real time per CPU second)\n",
      reports.size(), sim_s, wall_s, cpu_s, cpu_s > 0 ? sim_s / cpu_s : 0.0);
}

int Run(int argc, char** argv) {
  CLI::App cli{"pullsim: whole pulls headless, driven by the driver bot"};
  PullSimOptions o;
  std::string skill = "expert";
  std::string trace;
  std::optional<float> psi, weight;
  int repeat = 1;
  bool json = false;
  bool table = false;
  int jobs = 1;
  int seeds = 3;
  std::string worker;
  std::vector<std::string> only;
  cli.add_option("--vehicle", o.vehicle, "vehicle id, for example IH1066");
  cli.add_option("--level", o.level, "competition level")->capture_default_str();
  cli.add_option("--upgrades", o.upgrades, "sum of the upgrade levels, 0 to 60")
      ->check(CLI::Range(0, 60));
  cli.add_option("--psi", psi, "tyre pressure slider, 0 to 1")->check(CLI::Range(0.0f, 1.0f));
  cli.add_option("--weight", weight, "ballast slider, 0 to 1")->check(CLI::Range(0.0f, 1.0f));
  cli.add_flag("--optimal-sliders", o.optimal_sliders,
               "set both sliders to the pull's drawn optimum");
  cli.add_option("--skill", skill, "expert, average or novice")
      ->check(CLI::IsMember({"expert", "average", "novice"}))
      ->capture_default_str();
  cli.add_option("--seed", o.seed, "random seed of the first pull")->capture_default_str();
  cli.add_option("--repeat", repeat, "pulls, with seeds counting up from --seed")
      ->check(CLI::Range(1, 1000000));
  cli.add_flag("--json", json, "one JSON object a line");
  cli.add_option("--trace", trace, "write a CSV row per physics step to FILE");
  std::string record;
  cli.add_option("--record", record,
                 "write the first pull's recording to FILE, for fullpull --replay FILE");
  cli.add_option("--frame-steps", o.frame_steps,
                 "physics steps per frame; 0 runs 30 frames a second as the game does "
                 "(the default)")
      ->check(CLI::Range(0, 25));
  cli.add_option("--physics-dt", o.physics_dt,
                 "physics step length, s; the game's is 0.02 (a frame is still 1/30 s)")
      ->check(CLI::Range(0.001f, 0.04f))
      ->capture_default_str();
  cli.add_flag("--after-reload", o.reload_first,
               "drive each pull once, reload the track scene and report the pull after it");
  cli.add_flag("--table", table, "every vehicle at every level with 0, 30 and 60 upgrades");
  cli.add_option("--jobs", jobs, "worker processes for --table")->check(CLI::Range(1, 64));
  cli.add_option("--seeds", seeds, "seeds per cell of --table")
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  cli.add_option("--vehicles", only, "--table: only these vehicles");
  cli.add_option("--worker", worker, "internal: run share I/N of the table as JSON lines");
  CLI11_PARSE(cli, argc, argv);
  o.skill = *BotSkillFromName(skill);
  o.psi = psi;
  o.weight = weight;
  o.trace = trace;
  o.record = record;

  if (table || !worker.empty()) {
    o.pulloff = false;  // the table is of the pulls themselves
    const std::vector<TableJob> all = TableJobs(seeds, only);
    if (!worker.empty()) {
      int index = 0, count = 1;
      if (std::sscanf(worker.c_str(), "%d/%d", &index, &count) != 2 || count < 1 || index < 0 ||
          index >= count) {
        std::cerr << "--worker wants I/N\n";
        return 2;
      }
      for (size_t i = static_cast<size_t>(index); i < all.size(); i += static_cast<size_t>(count)) {
        PullSimResult result = RunContest(JobOptions(o, all[i]));
        if (!result.ok()) {
          std::cerr << result.error << "\n";
          return 1;
        }
        for (const PullReport& r : result.pulls) std::printf("%s\n", ReportJson(r).c_str());
        std::fflush(stdout);
      }
      return 0;
    }
    const auto start = WallClock::now();
    std::vector<PullReport> reports;
    std::vector<std::string> args = {"pullsim",
                                     "--skill",
                                     skill,
                                     "--seeds",
                                     std::to_string(seeds),
                                     "--frame-steps",
                                     std::to_string(o.frame_steps),
                                     "--physics-dt",
                                     std::to_string(o.physics_dt)};
    if (o.optimal_sliders) args.push_back("--optimal-sliders");
    if (psi) args.insert(args.end(), {"--psi", std::to_string(*psi)});
    if (weight) args.insert(args.end(), {"--weight", std::to_string(*weight)});
    if (!only.empty()) {
      args.push_back("--vehicles");
      args.insert(args.end(), only.begin(), only.end());
    }
    if (!RunInChildren(args, jobs, all.size(), reports)) return 1;
    const double wall_s = std::chrono::duration<double>(WallClock::now() - start).count();
    if (json) {
      for (const PullReport& r : reports) std::printf("%s\n", ReportJson(r).c_str());
    } else {
      PrintTable(reports, all, wall_s);
    }
    return 0;
  }

  if (o.vehicle.empty()) {
    std::cerr << "pullsim: --vehicle is required (or --table)\n" << cli.help();
    return 2;
  }
  double wall_s = 0, sim_s = 0;
  int contests = 0;
  // Process CPU time as well: on a busy machine the wall time says more about the others.
  const std::clock_t cpu_start = std::clock();
  const uint64_t first_seed = o.seed;
  for (int i = 0; i < repeat; ++i) {
    PullSimOptions run = o;
    run.seed = first_seed + static_cast<uint64_t>(i);
    if (i > 0) run.trace.clear();
    if (i > 0) run.record.clear();
    PullSimResult result = RunContest(run);
    if (!result.ok()) {
      std::cerr << "pullsim: " << result.error << "\n";
      return 1;
    }
    ++contests;
    for (const PullReport& r : result.pulls) {
      std::printf("%s\n", (json ? ReportJson(r) : ReportText(r)).c_str());
      wall_s += r.wall_s;
      sim_s += r.sim_s;
    }
    std::fflush(stdout);
  }
  if (repeat > 1 || !json) {
    const double cpu_s = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    std::fprintf(stderr,
                 "%d contests: %.1f ms of wall time per contest, %.0f s of game time in %.3f s "
                 "(%.0fx real time), %.3f s of CPU time (%.0fx)\n",
                 contests, 1000 * wall_s / contests, sim_s, wall_s,
                 wall_s > 0 ? sim_s / wall_s : 0.0, cpu_s, cpu_s > 0 ? sim_s / cpu_s : 0.0);
  }
  return 0;
}

}  // namespace
}  // namespace fp

int main(int argc, char** argv) {
  return fp::Run(argc, argv);
}
