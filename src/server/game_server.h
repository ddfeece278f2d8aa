#pragma once

#include "engine/platform/crypto.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fp::server {

class ServerStore;
class LeaderboardPages;

// The two scripts the game appends to its server base address.
inline constexpr std::string_view kRankingPath = "/game_requests/draxmere_scores2.php";
inline constexpr std::string_view kChallengePath = "/game_requests/draxmere_challenge2.php";

// Sent with every HTML page: nothing runs and nothing is fetched, from anywhere; only the
// page's own inline style applies.
inline constexpr std::string_view kPageSecurityPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// What the server shares with the game build: the request cipher's key and IV and the
// integrity-tag suffix. Never logged or shown.
struct ServerSecrets {
  std::string request_cipher_key;  // 24 ASCII characters
  std::string request_cipher_iv;   // 8 ASCII characters
  std::string tag_suffix;          // 6 lower-case letters
};

// Reads the three from the game's settings file (data/settings.toml). On a problem returns
// empty and names the key in `problem`, never its value.
std::optional<ServerSecrets> LoadServerSecrets(const std::filesystem::path& settings_file,
                                               std::string* problem);

// The game's request cipher: Triple DES (DES-EDE3-CBC) with the 24-byte key and the fixed
// 8-byte IV, zero padding (none added to a whole block, so "" stays ""), cipher bytes as
// lower-case hex.
class RequestCipher {
 public:
  RequestCipher(std::string_view key, std::string_view iv);

  std::string Encrypt(std::string_view plain) const;
  // The plain text with the trailing zero bytes of the padding removed; empty when `hex` is
  // not whole blocks of hex digits (either case) or the cipher fails.
  std::optional<std::string> Decrypt(std::string_view hex) const;

 private:
  std::string key_;  // 24 bytes
  std::string iv_;   // 8 bytes
};

// Lower-case hex MD5 of the bytes (the game's own wrapper), and the game's integrity tag:
// MD5 of text + suffix.
using fp::Md5Hex;
std::string Tag(std::string_view text, std::string_view suffix);

// An answer as the game or a browser receives it.
struct Reply {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  // The game sends nothing more on this connection after this answer (the rank fetch ends the
  // ranking exchange, the update the challenge one), so the server closes it rather than keep
  // an idle connection until the keep-alive time runs out.
  bool last_of_exchange = false;
};

// The two scripts without the transport: method, the decoded path, the raw query (after "?")
// and the raw body in, the reply out. Safe to call from many threads at once.
//
// Ranking script: POST action=SubmitRanking (answer "OK"), GET action=GetRanking (answer
// "total_players:N:total_points_rank:N:feet_pulled_rank:N:avg_pull_rank:N").
// Challenge script: POST action=UpdateChallenges (answer "id:class:level:feet|..."),
// GET action=ViewChallenges and action=SubmitChallenge (HTML pages).
// Malformed requests get 400 with a short reason; nothing is stored from them.
class GameProtocol {
 public:
  GameProtocol(ServerStore& store, const ServerSecrets& secrets);
  ~GameProtocol();

  Reply Handle(std::string_view method, std::string_view path, std::string_view query,
               std::string_view body) const;

 private:
  Reply Ranking(std::string_view method, std::string_view query, std::string_view body) const;
  Reply Challenges(std::string_view method, std::string_view query, std::string_view body) const;
  Reply SubmitRanking(std::string_view body) const;
  Reply GetRanking(std::string_view query) const;
  Reply UpdateChallenges(std::string_view body) const;
  Reply ViewChallenges(std::string_view query) const;
  Reply SubmitChallenge(std::string_view query) const;

  ServerStore& store_;
  std::unique_ptr<LeaderboardPages> leaderboard_;  // GET /leaderboard, outside the game's scripts
  RequestCipher cipher_;
  std::string total_points_field_;  // tag("total_points")
  std::string feet_pulled_field_;   // tag("feet_pulled")
  std::string avg_pull_field_;      // tag("avg_pull")
};

struct GameServerOptions {
  std::string bind_address = "127.0.0.1";
  int port = 8765;                    // 0: any free port
  size_t max_body_bytes = 16 * 1024;  // larger bodies get 413
  int worker_threads = 4;             // run the loop; clients hold none
  // Threads that run the protocol and wait for the store; 0 runs it on the loop (a store that
  // answers from memory and a local file, SQLite). A store behind the network (Redis) wants
  // one per call it should have in flight at once.
  int store_threads = 0;
  size_t max_header_bytes = 16 * 1024;  // larger headers get 431
  int header_timeout_ms = 3000;         // from a request's first byte to the end of its header
  int request_timeout_ms = 5000;        // from its first byte to the end of its body
  int keep_alive_timeout_ms = 5000;     // an idle connection waiting for its next request
  size_t max_connections = 4096;        // past it, the longest idle connection is closed first
};

class HttpTransport;

// The HTTP server around GameProtocol: the two scripts' paths go to the protocol, any other
// path gets 404. The transport (http_transport.h) bounds what each client may take.
class GameServer {
 public:
  GameServer(ServerStore& store, const ServerSecrets& secrets, GameServerOptions options);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Binds the address and port; false, logged, when it cannot. port() then names the port.
  bool Bind();
  // Serves until Stop(); returns false if serving could not start.
  bool Serve();
  // From any thread; a Serve that has not started yet returns as soon as it starts.
  void Stop();
  bool running() const;
  int port() const { return port_; }
  size_t open_connections() const;

 private:
  GameServerOptions options_;
  GameProtocol protocol_;
  std::unique_ptr<HttpTransport> http_;
  int port_ = 0;
};

}  // namespace fp::server
