#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// The player's preferences: typed values by key, kept in one SQLite file.
// Reads and writes work on an in-memory copy; nothing reaches the file until Save(),
// which writes every change since the previous save in one transaction, so a crash
// leaves the file with either all of the old values or all of the new ones.
// Main thread only. Works without Open() too, in memory, which is what headless
// runs that never touch the disk get.
class Prefs {
 public:
  // Opens (creating if needed) the store file and reads it into memory. A file that
  // is not a usable store is renamed aside ("<file>.corrupt-YYYYMMDD-HHMMSS"), never
  // deleted, and a fresh store takes its place; the log says where the old one went.
  // Returns false only if no file could be opened at all; the values then live in
  // memory only and Save() reports that it kept nothing.
  // `durable` false is for throwaway folders (a tool's scratch run, never the player's
  // store): saves still go through SQLite's transactions but never wait for the disk.
  static bool Open(const std::filesystem::path& file, bool durable = true);
  // Closes the file and forgets every value, saved or not. Call Save() first to keep
  // changes. Tests use this to start from an empty store.
  static void Close();
  // True while a store file is open, i.e. Save() has somewhere to write.
  static bool IsOpen();

  // A missing key, or a key holding a value of another type, reads as the default.
  static int GetInt(std::string_view key, int default_value = 0);
  static float GetFloat(std::string_view key, float default_value = 0.0f);
  static std::string GetString(std::string_view key, std::string_view default_value = "");

  // Setting a key replaces its value whatever type it held before.
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);

  static bool HasKey(std::string_view key);
  // Keys whose stored row could not be read as any of the three types when the file was
  // opened. They read as missing, so a caller that would take "missing" for "new" asks here.
  static const std::vector<std::string>& UnreadableKeys();
  // Copies the store file as it is on disk to "<file>.unreadable-YYYYMMDD-HHMMSS" and returns
  // the copy's path, or an empty path (logged) when there is no file or the copy failed.
  static std::filesystem::path KeepCopyAside();
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // Writes every set and delete since the last successful save in one transaction.
  // On failure the log says why, the changes stay pending for the next Save(), and
  // the result is false.
  static bool Save();

 private:
  friend class PrefsBatch;
  static void BeginBatch();
  static bool EndBatch();
};

// Makes everything saved while it lives one transaction: Prefs::Save() calls inside only note
// that a save is wanted, and the outermost batch saves once when it ends. A pull's end or a
// purchase writes several keys through several helpers; killed halfway, the file then holds
// all of them or none.
class PrefsBatch {
 public:
  PrefsBatch() { Prefs::BeginBatch(); }
  ~PrefsBatch() { Prefs::EndBatch(); }
  PrefsBatch(const PrefsBatch&) = delete;
  PrefsBatch& operator=(const PrefsBatch&) = delete;
};

}  // namespace fp
