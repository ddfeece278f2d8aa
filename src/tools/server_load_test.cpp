// fullpull-loadtest: many devices submitting their careers and fetching their ranks at once,
// as garages starting all over the world would, against a running fullpull-server.
//
//   fullpull-loadtest --url http://127.0.0.1:8765 --devices 5000 --seconds 30 --threads 32
//
// --url may be given more than once (front ends sharing one store): the threads are spread
// over them in turn, and the final check goes round them the same way.
//
// Each thread owns a share of the devices and one client; a device submits
// (POST SubmitRanking, expecting "OK") and then fetches its ranks (GET GetRanking, expecting
// the eight-field answer), with totals that grow from round to round. The run ends after
// --seconds or --max-requests, whichever comes first. Then every device that got an "OK" is
// asked for its ranks once more to check that it is stored. Prints requests per second,
// latency percentiles and errors; exits 1 when there were errors or a device is missing.
//
// --idle N and --slowloris N hold that many hostile connections open during the run: idle ones
// that never send a byte, and slow ones that send a request line and then one header line
// every 3 s. Each is opened again as soon as the server closes it.
#include "content/game_settings.h"
#include "engine/platform/crypto.h"
#include "engine/platform/paths.h"
#include "engine/platform/settings.h"

#include <CLI/CLI.hpp>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kRankingScript = "game_requests/draxmere_scores2.php";

struct Keys {
  std::string cipher_key, cipher_iv;
  std::string points_field, feet_field, average_field;  // tag("total_points") ...
};

struct Device {
  std::string id;
  int64_t points = 0, feet = 0, average = 0;
  bool stored = false;  // an "OK" came back at least once
};

struct ThreadStats {
  std::vector<int64_t> submit_us, rank_us;  // latency of each answered request, microseconds
  int64_t transport_errors = 0, bad_status = 0, bad_answer = 0;
  std::string first_error;
};

std::string Hex(std::string_view bytes) {
  return fp::HexLower(bytes);
}

std::string Encipher(const Keys& keys, const std::string& plain) {
  const auto cipher = fp::TripleDesCbcZeroPadded(plain, keys.cipher_key, keys.cipher_iv);
  return cipher ? Hex(*cipher) : std::string();
}

std::string SubmissionBody(const Keys& keys, const Device& device) {
  // Every value here is hex, digits or a plain name, so nothing needs percent-encoding.
  return "action=SubmitRanking&device_id=" + device.id +
         "&device_type=Google&total_games_opened=7&total_sec_played=3600&" + keys.points_field +
         "=" + Encipher(keys, std::to_string(device.points) + "|real") + "&" + keys.feet_field +
         "=" + Encipher(keys, std::to_string(device.feet) + "|real") + "&" + keys.average_field +
         "=" + Encipher(keys, std::to_string(device.average) + "|real");
}

bool IsRankAnswer(const std::string& text) {
  static constexpr std::string_view kNames[] = {"total_players", "total_points_rank",
                                                "feet_pulled_rank", "avg_pull_rank"};
  size_t start = 0;
  for (int part = 0; part < 8; ++part) {
    const size_t colon = text.find(':', start);
    if ((colon == std::string::npos) != (part == 7)) return false;
    const std::string_view field = std::string_view(text).substr(start, colon - start);
    if (part % 2 == 0 ? field != kNames[part / 2]
                      : field.empty() || !std::all_of(field.begin(), field.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    start = colon + 1;
  }
  return true;
}

int64_t Percentile(std::vector<int64_t>& values, double fraction) {
  if (values.empty()) return 0;
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index),
                   values.end());
  return values[index];
}

void PrintLatency(const char* name, std::vector<int64_t>& values) {
  if (values.empty()) {
    std::printf("  %-8s no answers\n", name);
    return;
  }
  const int64_t p50 = Percentile(values, 0.50), p95 = Percentile(values, 0.95),
                p99 = Percentile(values, 0.99);
  const int64_t max = *std::max_element(values.begin(), values.end());
  std::printf("  %-8s %9zu answers   p50 %7.2f ms   p95 %7.2f ms   p99 %7.2f ms   max %7.2f ms\n",
              name, values.size(), p50 / 1000.0, p95 / 1000.0, p99 / 1000.0, max / 1000.0);
}

struct Run {
  std::vector<std::string> urls;  // "http://host:port" of each front end
  std::string path_prefix;        // "/" plus any path of --url, ending in "/"
  Keys keys;
  std::vector<Device> devices;
  int threads = 8;
  double seconds = 30;
  int64_t max_requests = 0;
  double rate = 0;  // requests per second over all threads; 0 sends as fast as answers come
};

httplib::Client MakeClient(const std::string& url) {
  httplib::Client client(url);
  client.set_keep_alive(true);
  // Headers and body go out in two writes; with Nagle's algorithm the body would wait for the
  // server's delayed acknowledgement of the headers, 40 ms on Linux.
  client.set_tcp_nodelay(true);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(10, 0);
  return client;
}

// One thread's share of the timed run: devices thread, thread + threads, ...
void Drive(Run& run, int thread, std::atomic<int64_t>& budget, Clock::time_point started,
           Clock::time_point deadline, ThreadStats& stats, std::mt19937_64& random) {
  // The server closes the connection after each rank answer, as the game's exchange ends
  // there; the client opens a new one for the next device, as the next phone would.
  httplib::Client client = MakeClient(run.urls[static_cast<size_t>(thread) % run.urls.size()]);
  const std::string script = run.path_prefix + std::string(kRankingScript);
  std::uniform_int_distribution<int64_t> gain(0, 40), pull(0, 400);

  // With --rate each thread sends on a fixed schedule, and a latency counts from the moment
  // the request was due, so a stalled server cannot hide its stall by delaying the next send.
  const auto interval = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(run.rate > 0 ? run.threads / run.rate : 0.0));
  Clock::time_point due = started + interval * thread / run.threads;
  auto next_send = [&] {
    if (run.rate <= 0) return Clock::now();
    std::this_thread::sleep_until(due);
    const Clock::time_point this_one = due;
    due += interval;
    return this_one;
  };
  auto note = [&](int64_t& counter, const std::string& what) {
    ++counter;
    if (stats.first_error.empty()) stats.first_error = what;
    // A server that is down refuses at once; without a pause the loop would only count that.
    if (&counter == &stats.transport_errors)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  auto take = [&] { return budget.fetch_sub(1) > 0 && Clock::now() < deadline; };
  auto micros = [](Clock::time_point from) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - from).count();
  };

  for (size_t index = static_cast<size_t>(thread);; index += static_cast<size_t>(run.threads)) {
    if (index >= run.devices.size()) index = static_cast<size_t>(thread);
    if (index >= run.devices.size()) return;
    Device& device = run.devices[index];
    device.points += gain(random);
    device.feet += pull(random);
    device.average = pull(random);

    if (!take()) return;
    Clock::time_point sent = next_send();
    auto submitted =
        client.Post(script, SubmissionBody(run.keys, device), "application/x-www-form-urlencoded");
    if (!submitted) {
      note(stats.transport_errors, "submit: " + httplib::to_string(submitted.error()));
      continue;
    }
    stats.submit_us.push_back(micros(sent));
    if (submitted->status != 200) {
      note(stats.bad_status, "submit: HTTP " + std::to_string(submitted->status) + " " +
                                 submitted->body.substr(0, 80));
      continue;
    }
    if (submitted->body != "OK") {
      note(stats.bad_answer, "submit: '" + submitted->body.substr(0, 80) + "'");
      continue;
    }
    device.stored = true;

    if (!take()) return;
    sent = next_send();
    auto ranks = client.Get(script + "?action=GetRanking&device_id=" + device.id);
    if (!ranks) {
      note(stats.transport_errors, "rank: " + httplib::to_string(ranks.error()));
      continue;
    }
    stats.rank_us.push_back(micros(sent));
    if (ranks->status != 200)
      note(stats.bad_status, "rank: HTTP " + std::to_string(ranks->status));
    else if (!IsRankAnswer(ranks->body))
      note(stats.bad_answer, "rank: '" + ranks->body.substr(0, 80) + "'");
  }
}

// Idle and slowloris connections held open against the server while the run lasts.
struct Hostile {
  std::string host;
  int port = 0;
  int idle = 0, slow = 0;
  std::atomic<bool> stop{false};
  std::atomic<int64_t> opened{0};  // connections made, first ones and reopened ones
};

int Connect(const Hostile& h) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(h.port));
  inet_pton(AF_INET, h.host.c_str(), &address.sin_addr);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

void HoldHostile(Hostile& h) {
  const size_t count = static_cast<size_t>(h.idle + h.slow);
  std::vector<int> fds(count, -1);
  auto is_slow = [&](size_t i) { return i >= static_cast<size_t>(h.idle); };
  auto send_text = [](int fd, std::string_view text) {
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  };
  Clock::time_point next_line = Clock::now() + std::chrono::seconds(3);
  while (!h.stop) {
    for (size_t i = 0; i < count; ++i) {
      if (fds[i] >= 0) continue;
      fds[i] = Connect(h);
      if (fds[i] < 0) continue;
      ++h.opened;
      if (is_slow(i) &&
          !send_text(fds[i], "GET /game_requests/draxmere_scores2.php HTTP/1.1\r\nHost: x\r\n")) {
        ::close(fds[i]);
        fds[i] = -1;
      }
    }
    if (Clock::now() >= next_line) {
      next_line += std::chrono::seconds(3);
      for (size_t i = 0; i < count; ++i)
        if (fds[i] >= 0 && is_slow(i) && !send_text(fds[i], "X-Slow: still here\r\n")) {
          ::close(fds[i]);
          fds[i] = -1;
        }
    }
    std::vector<pollfd> polled;
    std::vector<size_t> which;
    for (size_t i = 0; i < count; ++i)
      if (fds[i] >= 0) {
        polled.push_back({fds[i], POLLIN, 0});
        which.push_back(i);
      }
    if (::poll(polled.data(), polled.size(), 100) <= 0) continue;
    for (size_t k = 0; k < polled.size(); ++k) {
      if (!(polled[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char chunk[512];
      if (::recv(polled[k].fd, chunk, sizeof chunk, 0) <= 0) {
        ::close(polled[k].fd);
        fds[which[k]] = -1;
      }
    }
  }
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
}

// Asks for the ranks of every device that was accepted; returns how many are missing.
int64_t CountMissing(const Run& run) {
  std::atomic<int64_t> missing{0};
  std::vector<std::thread> workers;
  const std::string script = run.path_prefix + std::string(kRankingScript);
  for (int thread = 0; thread < run.threads; ++thread) {
    workers.emplace_back([&, thread] {
      httplib::Client client = MakeClient(run.urls[static_cast<size_t>(thread) % run.urls.size()]);
      for (size_t index = static_cast<size_t>(thread); index < run.devices.size();
           index += static_cast<size_t>(run.threads)) {
        const Device& device = run.devices[index];
        if (!device.stored) continue;
        auto ranks = client.Get(script + "?action=GetRanking&device_id=" + device.id);
        if (!ranks || ranks->status != 200 || !IsRankAnswer(ranks->body)) ++missing;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  return missing;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Load test of fullpull-server: concurrent submissions and rank queries"};
  Run run;
  int64_t device_count = 1000;
  std::string settings_file = (fp::ContentDir() / "settings.toml").string();
  uint64_t seed = std::random_device{}();
  cli.add_option(
         "--url", run.urls,
         "server base address, e.g. http://127.0.0.1:8765; repeat it for several front ends")
      ->required();
  cli.add_option("--devices", device_count, "number of devices taking part")
      ->check(CLI::Range(int64_t{1}, int64_t{10000000}))
      ->capture_default_str();
  cli.add_option("--seconds", run.seconds, "length of the timed run")
      ->check(CLI::Range(0.1, 3600.0))
      ->capture_default_str();
  cli.add_option("--threads", run.threads, "concurrent connections")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  cli.add_option("--max-requests", run.max_requests, "stop after this many requests (0: no cap)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--rate", run.rate, "requests per second to offer (0: as fast as answered)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--settings", settings_file, "the game's settings file (cipher key, IV, suffix)")
      ->check(CLI::ExistingFile)
      ->capture_default_str();
  cli.add_option("--seed", seed, "seed of the device ids and totals (default: random)");
  Hostile hostile;
  cli.add_option("--idle", hostile.idle, "idle connections held open during the run")
      ->check(CLI::Range(0, 100000));
  cli.add_option("--slowloris", hostile.slow,
                 "connections held open sending a header line every 3 s")
      ->check(CLI::Range(0, 100000));
  CLI11_PARSE(cli, argc, argv);

  const fp::Settings settings = fp::Settings::Load(settings_file, fp::kGameSettingsSchema);
  for (const std::string& problem : settings.problems())
    std::fprintf(stderr, "%s\n", problem.c_str());
  if (!settings.ok()) return 2;
  const std::string suffix = settings.Text("tag_suffix");
  run.keys = {settings.Text("request_cipher_key"), settings.Text("request_cipher_iv"),
              fp::Md5Hex("total_points" + suffix), fp::Md5Hex("feet_pulled" + suffix),
              fp::Md5Hex("avg_pull" + suffix)};

  // "http://host:port/some/path/" -> client "http://host:port", prefix "/some/path/".
  for (size_t i = 0; i < run.urls.size(); ++i) {
    std::string& url = run.urls[i];
    const size_t scheme_end = url.find("://");
    const size_t path_start = url.find('/', scheme_end == std::string::npos ? 0 : scheme_end + 3);
    std::string prefix = path_start == std::string::npos ? "/" : url.substr(path_start);
    if (path_start != std::string::npos) url.resize(path_start);
    if (!prefix.ends_with('/')) prefix += '/';
    if (i > 0 && prefix != run.path_prefix) {
      std::fprintf(stderr, "every --url must have the same path\n");
      return 2;
    }
    run.path_prefix = prefix;
  }

  // Multiplying by an odd number is a bijection on 32-bit values: no id repeats in a run.
  std::mt19937_64 random(seed);
  const auto offset = static_cast<uint32_t>(random());
  run.devices.resize(static_cast<size_t>(device_count));
  for (size_t i = 0; i < run.devices.size(); ++i) {
    char id[9];
    std::snprintf(id, sizeof id, "%08x", offset + static_cast<uint32_t>(i) * 0x2545F491u);
    run.devices[i].id = id;
  }

  std::printf("fullpull-loadtest: %lld devices, %d threads, %.0f s, %s%s%s\n",
              static_cast<long long>(device_count), run.threads, run.seconds,
              (run.urls.front() + (run.urls.size() > 1
                                       ? " and " + std::to_string(run.urls.size() - 1) + " more"
                                       : std::string()))
                  .c_str(),
              run.path_prefix.c_str(),
              run.rate > 0 ? (", offered " + std::to_string(std::lround(run.rate)) + "/s").c_str()
                           : ", as fast as answered");
  std::thread hostile_thread;
  if (hostile.idle + hostile.slow > 0) {
    // "http://127.0.0.1:8765" -> host and port; the hostile clients go to the first front end.
    const std::string& url = run.urls.front();
    const size_t host_start = url.find("://") + 3;
    const size_t colon = url.rfind(':');
    hostile.host = url.substr(host_start, colon - host_start);
    hostile.port = std::atoi(url.c_str() + colon + 1);
    hostile_thread = std::thread([&hostile] { HoldHostile(hostile); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("hostile    %d idle and %d slowloris connections held (%lld opened so far)\n",
                hostile.idle, hostile.slow, static_cast<long long>(hostile.opened.load()));
  }
  std::atomic<int64_t> budget{run.max_requests > 0 ? run.max_requests
                                                   : std::numeric_limits<int64_t>::max()};
  std::vector<ThreadStats> stats(static_cast<size_t>(run.threads));
  std::vector<std::thread> workers;
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(run.seconds));
  for (int thread = 0; thread < run.threads; ++thread) {
    workers.emplace_back([&, thread, thread_seed = random()] {
      std::mt19937_64 thread_random(thread_seed);
      Drive(run, thread, budget, started, deadline, stats[static_cast<size_t>(thread)],
            thread_random);
    });
  }
  for (std::thread& worker : workers) worker.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  if (hostile_thread.joinable()) {
    hostile.stop = true;
    hostile_thread.join();
    std::printf("hostile    %lld connections opened in all\n",
                static_cast<long long>(hostile.opened.load()));
  }

  ThreadStats all;
  for (ThreadStats& part : stats) {
    all.submit_us.insert(all.submit_us.end(), part.submit_us.begin(), part.submit_us.end());
    all.rank_us.insert(all.rank_us.end(), part.rank_us.begin(), part.rank_us.end());
    all.transport_errors += part.transport_errors;
    all.bad_status += part.bad_status;
    all.bad_answer += part.bad_answer;
    if (all.first_error.empty()) all.first_error = part.first_error;
  }
  const int64_t requests =
      static_cast<int64_t>(all.submit_us.size() + all.rank_us.size()) + all.transport_errors;
  const int64_t errors = all.transport_errors + all.bad_status + all.bad_answer;
  std::printf("requests   %lld in %.1f s: %.0f per second\n", static_cast<long long>(requests),
              elapsed, requests / elapsed);
  std::vector<int64_t> both = all.submit_us;
  both.insert(both.end(), all.rank_us.begin(), all.rank_us.end());
  std::printf("latency\n");
  PrintLatency("submit", all.submit_us);
  PrintLatency("rank", all.rank_us);
  PrintLatency("all", both);
  std::printf("errors     %lld (transport %lld, HTTP status %lld, answer %lld)%s%s\n",
              static_cast<long long>(errors), static_cast<long long>(all.transport_errors),
              static_cast<long long>(all.bad_status), static_cast<long long>(all.bad_answer),
              errors ? "; first: " : "", all.first_error.c_str());

  const auto submitted = std::count_if(run.devices.begin(), run.devices.end(),
                                       [](const Device& device) { return device.stored; });
  const int64_t missing = CountMissing(run);
  std::printf("stored     %lld of %lld devices that were accepted are stored%s\n",
              static_cast<long long>(submitted - missing), static_cast<long long>(submitted),
              missing ? " (SOME ARE MISSING)" : "");
  return errors || missing ? 1 : 0;
}
