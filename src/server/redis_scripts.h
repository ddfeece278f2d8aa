#pragma once

// The Lua scripts of the Redis store. Each runs as one atomic step inside Redis. A script
// first checks the type of every key it will write (and reads what it needs), and only then
// writes, because Redis does not undo the writes of a script that stops with an error.
//
// Ranked totals live in sorted sets whose members all have score 0 and read
// "<rank key>:<device id>"; Redis orders equal scores by member text, so the best value comes
// first and ties are ordered by device id. The rank key is 20 characters: "0" and the nines'
// complement of the value's 19 digits for a value >= 0, "1" and the 19 digits of -value for a
// negative one. The number of better players is the number of members before "<rank key>:".

namespace fp::server::scripts {

inline constexpr const char* kPrelude = R"lua(
local prefix = 'fullpull:'
local function fail(text) error({err = 'ERR ' .. text}) end
local function expect(key, kind)
  local found = redis.call('TYPE', key).ok
  if found ~= 'none' and found ~= kind then fail(key .. ' is a ' .. found .. ', not a ' .. kind) end
end
-- A read whose type error names the key.
local function checked(key, ...)
  local answer = redis.pcall(...)
  if type(answer) == 'table' and answer.err then fail(key .. ': ' .. answer.err) end
  return answer
end
local function whole(key, text)
  if text then
    local digits = string.match(text, '^%-?(%d+)$')
    if not digits or #digits > 19 then fail(key .. ' holds a value that is not a whole number') end
  end
  return text
end
-- The nines' complement of the 19 digits, in two parts that a Lua number (a double) holds
-- exactly. Every string function costs a few thousand instructions here, so it uses few.
local function rank_key(value)
  if string.byte(value, 1) == 45 then
    local digits = string.sub(value, 2)
    return '1' .. string.rep('0', 19 - #digits) .. digits
  end
  return string.format('0%010d%09d', 9999999999 - (tonumber(string.sub(value, 1, -10)) or 0),
                       999999999 - tonumber(string.sub(value, -9)))
end
local function better_than(key) return '(' .. key .. ':' end
local function padded(id) return string.rep('0', 19 - #id) .. id end
local function challenge_key(id) return prefix .. 'challenge:' .. id end
local function challenge_row(id)
  local key = challenge_key(id)
  local c = checked(key, 'HMGET', key, 'vehicle_class', 'comp_level', 'feet_pulled',
                    'created_by', 'created_at')
  if not c[1] then return nil end
  return {id, c[1], c[2] or '', c[3] or '0', c[4] or '', c[5] or '0'}
end
local totals = {'total_points', 'feet_pulled', 'avg_pull'}
-- KEYS of the player scripts: the player's hash, the three rank sets, the player counter.
local function expect_player_keys()
  expect(KEYS[1], 'hash')
  for i = 2, 4 do expect(KEYS[i], 'zset') end
  expect(KEYS[5], 'string')
end
)lua";

// KEYS: player keys. ARGV: device id, device type ('' keeps the stored one), games opened,
// seconds played, the three totals ('' keeps the stored one), now, '1' to skip a stored player,
// then the three totals' rank set members ('' for a total left out), made by the caller.
// Answers 1 for a new player, 0 otherwise.
//
// The hot path of the server, so it makes as few calls as it safely can: the checked read of
// the player's hash stands for that key's type check, and only the rank sets that move and
// (for a new player) the counter are checked before the first write.
inline constexpr const char* kSubmit = R"lua(
local device = ARGV[1]
local is_new = redis.call('EXISTS', KEYS[1]) == 0
if not is_new and ARGV[9] == '1' then return 0 end
local old = checked(KEYS[1], 'HMGET', KEYS[1], totals[1], totals[2], totals[3], 'submissions')
for i = 1, 4 do whole(KEYS[1], old[i]) end
local moves = {}
for i = 1, 3 do
  local value = ARGV[4 + i]
  if value ~= '' and old[i] ~= value then
    expect(KEYS[i + 1], 'zset')
    moves[#moves + 1] = i
  end
end
if is_new then expect(KEYS[5], 'string') end
local fields = {'total_games_opened', ARGV[3], 'total_sec_played', ARGV[4], 'last_seen', ARGV[8],
                'submissions', string.format('%d', (tonumber(old[4]) or 0) + 1)}
if ARGV[2] ~= '' or is_new then
  fields[#fields + 1] = 'device_type'
  fields[#fields + 1] = ARGV[2]
end
if is_new then
  fields[#fields + 1] = 'first_seen'
  fields[#fields + 1] = ARGV[8]
end
for i = 1, 3 do
  if ARGV[4 + i] ~= '' then
    fields[#fields + 1] = totals[i]
    fields[#fields + 1] = ARGV[4 + i]
  end
end
for _, i in ipairs(moves) do
  if old[i] then redis.call('ZREM', KEYS[i + 1], rank_key(old[i]) .. ':' .. device) end
  redis.call('ZADD', KEYS[i + 1], 0, ARGV[9 + i])
end
redis.call('HSET', KEYS[1], unpack(fields))
if is_new then redis.call('INCR', KEYS[5]) end
return is_new and 1 or 0
)lua";

// KEYS: player keys. ARGV: the whole record (device id, type, games, seconds, three totals,
// submissions, first seen, last seen); replaces what is stored.
inline constexpr const char* kImportPlayer = R"lua(
expect_player_keys()
local device = ARGV[1]
local is_new = redis.call('EXISTS', KEYS[1]) == 0
local old = redis.call('HMGET', KEYS[1], totals[1], totals[2], totals[3])
for i = 1, 3 do whole(KEYS[1], old[i]) end
for i = 1, 3 do
  if old[i] then redis.call('ZREM', KEYS[i + 1], rank_key(old[i]) .. ':' .. device) end
end
redis.call('DEL', KEYS[1])
local fields = {'device_type', ARGV[2], 'total_games_opened', ARGV[3], 'total_sec_played', ARGV[4],
                'submissions', ARGV[8], 'first_seen', ARGV[9], 'last_seen', ARGV[10]}
for i = 1, 3 do
  local value = ARGV[4 + i]
  if value ~= '' then
    fields[#fields + 1] = totals[i]
    fields[#fields + 1] = value
    redis.call('ZADD', KEYS[i + 1], 0, rank_key(value) .. ':' .. device)
  end
end
redis.call('HSET', KEYS[1], unpack(fields))
if is_new then redis.call('INCR', KEYS[5]) end
return is_new and 1 or 0
)lua";

// KEYS: player keys. Answers nil for an unknown player, else {players, three places}. The
// server counts places with plain commands and runs this only when a submission came between
// its two reads of the totals.
// Nothing is written, so the reads stand for the type checks: a read of a key of the wrong
// type fails with the key's name. A rank set the player is not in is checked all the same, so
// a broken set fails every rank query, not only those of the players it holds.
inline constexpr const char* kRanks = R"lua(
if redis.call('EXISTS', KEYS[1]) == 0 then return false end
local values = checked(KEYS[1], 'HMGET', KEYS[1], totals[1], totals[2], totals[3])
local answer = {whole(KEYS[5], checked(KEYS[5], 'GET', KEYS[5])) or '0'}
for i = 1, 3 do
  if values[i] then
    whole(KEYS[1], values[i])
    local better = better_than(rank_key(values[i]))
    answer[i + 1] = checked(KEYS[i + 1], 'ZLEXCOUNT', KEYS[i + 1], '-', better) + 1
  else
    expect(KEYS[i + 1], 'zset')
    answer[i + 1] = 0
  end
end
return answer
)lua";

// KEYS: a rank set. ARGV: offset, count. Answers {ranked players, players better than the
// first listed, members}.
inline constexpr const char* kLeaderboard = R"lua(
expect(KEYS[1], 'zset')
local first, count = tonumber(ARGV[1]), tonumber(ARGV[2])
local members = {}
if count > 0 then members = redis.call('ZRANGE', KEYS[1], first, first + count - 1) end
local better = 0
if #members > 0 then
  better = redis.call('ZLEXCOUNT', KEYS[1], '-', better_than(string.sub(members[1], 1, 20)))
end
return {redis.call('ZCARD', KEYS[1]), better, members}
)lua";

// KEYS of the challenge-writing scripts: the (creator, class, level, feet) -> id hash, the id
// counter, the set of all ids, the creator's set.
inline constexpr const char* kChallengeWrite = R"lua(
local function expect_challenge_keys()
  expect(KEYS[1], 'hash')
  expect(KEYS[2], 'string')
  expect(KEYS[3], 'zset')
  expect(KEYS[4], 'zset')
end
local function last_id() return tonumber(whole(KEYS[2], redis.call('GET', KEYS[2])) or '0', 10) end
-- Call with the challenge's own key checked already.
local function write_challenge(id, content, class, level, feet, by, at)
  local key = challenge_key(id)
  redis.call('DEL', key)
  redis.call('HSET', key, 'vehicle_class', class, 'comp_level', level, 'feet_pulled', feet,
             'created_by', by, 'created_at', at)
  redis.call('HSET', KEYS[1], content, id)
  redis.call('ZADD', KEYS[3], id, id)
  redis.call('ZADD', KEYS[4], id, id)
end
)lua";

// ARGV: the (creator, class, level, feet) key, class, level, feet, creator, now.
// Answers {id, 1 when it was there already}.
inline constexpr const char* kAddChallenge = R"lua(
expect_challenge_keys()
local id = redis.call('HGET', KEYS[1], ARGV[1])
if id then return {id, 1} end
id = string.format('%d', last_id() + 1)
expect(challenge_key(id), 'hash')
redis.call('SET', KEYS[2], id)
write_challenge(id, ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5], ARGV[6])
return {id, 0}
)lua";

// ARGV: id, the (creator, class, level, feet) key, class, level, feet, creator, created at.
inline constexpr const char* kImportChallenge = R"lua(
expect_challenge_keys()
expect(challenge_key(ARGV[1]), 'hash')
local last = last_id()
write_challenge(ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5], ARGV[6], ARGV[7])
if tonumber(ARGV[1]) > last then redis.call('SET', KEYS[2], ARGV[1]) end
return 1
)lua";

// The device's open challenges, newest first: set by someone else, not beaten by the device.
inline constexpr const char* kOpenList = R"lua(
local function open_list(device, beaten, all_ids, limit)
  local found = {}
  local start = 0
  while #found < limit do
    local ids = redis.call('ZREVRANGE', all_ids, start, start + 99)
    for _, id in ipairs(ids) do
      local row = challenge_row(id)
      if row and row[5] ~= device and not redis.call('ZSCORE', beaten, padded(id)) then
        found[#found + 1] = row
        if #found == limit then break end
      end
    end
    if #ids < 100 then break end
    start = start + 100
  end
  return found
end
)lua";

// KEYS: the device's beaten set, the set of all ids, the completion counter.
// ARGV: device, now, list limit, completed ids.
inline constexpr const char* kUpdateChallenges = R"lua(
expect(KEYS[1], 'zset')
expect(KEYS[2], 'zset')
expect(KEYS[3], 'string')
local device = ARGV[1]
local beaten = {}
for i = 4, #ARGV do
  local key = challenge_key(ARGV[i])
  local by = checked(key, 'HGET', key, 'created_by')
  if by and by ~= device then beaten[#beaten + 1] = padded(ARGV[i]) end
end
for _, member in ipairs(beaten) do
  if redis.call('ZADD', KEYS[1], 'NX', ARGV[2], member) == 1 then redis.call('INCR', KEYS[3]) end
end
return open_list(device, KEYS[1], KEYS[2], tonumber(ARGV[3]))
)lua";

// KEYS: the device's beaten set, the set of all ids. ARGV: device, list limit.
inline constexpr const char* kOpenChallenges = R"lua(
expect(KEYS[1], 'zset')
expect(KEYS[2], 'zset')
return open_list(ARGV[1], KEYS[1], KEYS[2], tonumber(ARGV[2]))
)lua";

// KEYS: a set of challenge ids (the device's beaten ones, padded, or the ones it set).
// ARGV: limit. Newest first: by score, then by member.
inline constexpr const char* kListChallenges = R"lua(
expect(KEYS[1], 'zset')
local limit = tonumber(ARGV[1])
local rows = {}
if limit <= 0 then return rows end
for _, member in ipairs(redis.call('ZREVRANGE', KEYS[1], 0, limit - 1)) do
  local row = challenge_row((string.gsub(member, '^0+', '')))
  if row then rows[#rows + 1] = row end
end
return rows
)lua";

// KEYS: the device's beaten set, the completion counter. ARGV: completed at, challenge id.
inline constexpr const char* kImportCompletion = R"lua(
expect(KEYS[1], 'zset')
expect(KEYS[2], 'string')
if redis.call('ZADD', KEYS[1], ARGV[1], padded(ARGV[2])) == 1 then redis.call('INCR', KEYS[2]) end
return 1
)lua";

}  // namespace fp::server::scripts
