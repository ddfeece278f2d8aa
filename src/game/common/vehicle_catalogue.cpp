/*
 * Reads the garage's classes and vehicles from a data folder, checks them against the game's class
 * table and keeps one current catalogue. ReadOrder runs first, and its class list then drives
 * which vehicle files are expected and read. Faults are collected as text lines in one shared list
 * rather than thrown, and a single line is enough to withhold the whole catalogue. Current() loads
 * on first use and holds the result until SetCurrent or Reset changes it.
 */
#include "game/common/vehicle_catalogue.h"

#include "engine/core/log.h"
#include "engine/platform/data_file.h"
#include "engine/platform/paths.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

namespace fp {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFuels[] = {"diesel", "alcohol", "turbine"};

// An id becomes a save-game key prefix ("<id>:is_owned"), a cloud key and part of operation and
// object names ("SelectVehicle<id>", "<id>_purchase_label"), so it keeps to letters, digits and
// underscores.
bool IsVehicleId(std::string_view id) {
  // all_of is true for an empty range, so an empty id has to be refused separately.
  if (id.empty()) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

std::optional<DataValue> ParseFile(const fs::path& file, std::vector<std::string>& problems) {
  std::string error;
  std::optional<DataValue> root = ReadDataFile(file, error);
  if (!root) problems.push_back(error);
  return root;
}

// Text values of one table, each problem filed under the file and the key.
class Fields {
 public:
  // Keeps references to the table and the problem list, so both must outlive this object. `where`
  // is put directly before the key and must therefore bring its own ": ".
  Fields(const DataValue& table, std::string where, std::vector<std::string>& problems)
      : table_(table), where_(std::move(where)), problems_(problems) {}

  // An absent key is a fault only when required, but a key that is present with an empty or
  // non-text value is a fault even when optional.
  std::optional<std::string> Text(std::string_view key, bool required) const {
    const DataValue& node = table_.Get(key);
    if (!node) {
      if (required) Fault(key, "a text, missing");
      return std::nullopt;
    }
    if (!node.IsText() || node.Text()->empty()) {
      Fault(key, "a text that is not empty");
      return std::nullopt;
    }
    return node.Text();
  }
  // A fallback of nullopt makes the key required. The false returned after a fault is only a
  // filler; callers notice the failure through the problem list.
  bool Bool(std::string_view key, std::optional<bool> fallback) const {
    const DataValue& node = table_.Get(key);
    if (!node && fallback) return *fallback;
    if (!node.IsBool()) {
      Fault(key, node ? "true or false" : "true or false, missing");
      return false;
    }
    return *node.Bool();
  }
  void Fault(std::string_view key, std::string_view expected) const {
    problems_.push_back(where_ + std::string(key) + ": expected " + std::string(expected));
  }

 private:
  const DataValue& table_;
  std::string where_;
  std::vector<std::string>& problems_;
};

const VehicleClass* GameClass(std::string_view name) {
  for (const VehicleClass& c : kVehicleClasses)
    if (c.name == name) return &c;
  return nullptr;
}

// The classes of the order file, in its order, with their vehicle ids.
std::vector<CatalogueClass> ReadOrder(const fs::path& order_file, std::string& display,
                                      std::vector<std::string>& problems) {
  // Reading goes on after a faulty class so that one run reports as many faults as it can. The
  // returned list is therefore usable only if `problems` is still empty afterwards.
  std::vector<CatalogueClass> classes;
  if (!fs::is_regular_file(order_file)) {
    problems.push_back(order_file.string() +
                       ": missing (it lists the garage's classes and their vehicles)");
    return classes;
  }
  const std::optional<DataValue> root = ParseFile(order_file, problems);
  if (!root) return classes;
  // Only the presence of the text is checked here; whether it names a suitable vehicle can be
  // decided only after the vehicle files are read.
  display = Fields(*root, order_file.string() + ": ", problems).Text("display", true).value_or("");
  const std::vector<DataValue>& list = root->Get("class").Items();
  if (list.empty() || !std::all_of(list.begin(), list.end(),
                                   [](const DataValue& item) { return item.IsTable(); })) {
    problems.push_back(order_file.string() + ": class: expected [[class]] tables, one per class");
    return classes;
  }
  // These sets live across the whole loop, so an id listed under two different classes is caught
  // as well as one repeated within a class.
  std::set<std::string> ids, toggles, selects;
  for (size_t i = 0; i < list.size(); ++i) {
    const DataValue& table = list[i];
    const std::string where = order_file.string() + ": class " + std::to_string(i + 1) + ": ";
    Fields fields(table, where, problems);
    CatalogueClass c;
    c.name = fields.Text("name", true).value_or("");
    const VehicleClass* game_class = GameClass(c.name);
    if (!c.name.empty() && !game_class) {
      std::string known;
      for (const VehicleClass& k : kVehicleClasses) known += " " + Quoted(k.name);
      fields.Fault("name", "one of" + known + ", found " + Quoted(c.name));
    }
    if (game_class) c.vehicle_type = game_class->vehicle_type;
    // The current class is not in `classes` yet, so it cannot clash with itself.
    for (const CatalogueClass& earlier : classes)
      if (!c.name.empty() && earlier.name == c.name) fields.Fault("name", "a class listed once");
    c.tab_label = fields.Text("tab", false).value_or("");
    c.toggle = fields.Text("toggle", false).value_or("");
    // Comparing the two empty() results detects exactly one of the pair being set. The fault is
    // filed under the one that is empty: a tab without a toggle is reported at "toggle".
    if (c.tab_label.empty() != c.toggle.empty())
      fields.Fault(c.toggle.empty() ? "toggle" : "tab",
                   "both tab and toggle for a class with a tab, neither for one without");
    if (!c.toggle.empty() && !toggles.insert(c.toggle).second)
      fields.Fault("toggle", "an object name no other class's tab has");
    c.select = fields.Text("select", true).value_or("");
    if (!c.select.empty() && !selects.insert(c.select).second)
      fields.Fault("select", "an operation name no other class has");
    const std::vector<DataValue>& vehicles = table.Get("vehicles").Items();
    if (vehicles.empty()) {
      fields.Fault("vehicles", "an array of one or more vehicle ids");
    } else {
      for (const DataValue& node : vehicles) {
        // An entry that is not text becomes "", which IsVehicleId refuses, so it gets the same
        // fault as a badly spelled id.
        const std::string id = node.Text().value_or("");
        if (!IsVehicleId(id)) {
          fields.Fault("vehicles", "vehicle ids of letters, digits and _");
        } else if (!ids.insert(id).second) {
          fields.Fault("vehicles", "each vehicle listed once, found " + Quoted(id) + " again");
        } else {
          c.vehicles.push_back(id);
        }
      }
    }
    // A faulty class is kept too, so that a later class repeating its name is still recognised as
    // a duplicate.
    classes.push_back(std::move(c));
  }
  // A class whose table is faulty is missing too; saying so again would only repeat it.
  if (!problems.empty()) return classes;
  for (const VehicleClass& game_class : kVehicleClasses)
    if (std::none_of(classes.begin(), classes.end(),
                     [&](const CatalogueClass& c) { return c.name == game_class.name; }))
      problems.push_back(order_file.string() + ": class: expected a [[class]] named " +
                         Quoted(game_class.name) + ", missing");
  return classes;
}

// Every vehicle file under the folder by its id (the file name without .toml).
std::map<std::string, std::vector<fs::path>> VehicleFiles(const fs::path& vehicles_dir) {
  // The error_code forms end the walk on a failure instead of throwing. A folder that cannot be
  // opened gives an empty map, and the listed vehicles are then reported as missing.
  std::map<std::string, std::vector<fs::path>> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(vehicles_dir, error), end; !error && it != end;
       it.increment(error)) {
    const fs::path& path = it->path();
    if (!it->is_regular_file() || path.extension() != ".toml") continue;
    // Only the order file directly in the vehicles folder is skipped; a file of that name in a
    // subfolder counts as a vehicle file with the id "order".
    if (path.parent_path() == vehicles_dir && path.filename() == kVehicleOrderFile) continue;
    files[path.stem().string()].push_back(path);
  }
  // Directory iteration has no fixed order, so sorting keeps the message about a vehicle described
  // twice the same from run to run.
  for (auto& [id, paths] : files) std::sort(paths.begin(), paths.end());
  return files;
}

std::optional<CatalogueVehicle> ReadVehicle(const fs::path& file, const CatalogueClass& c,
                                            std::vector<std::string>& problems) {
  // The list may already hold faults of earlier vehicles, so success is judged by whether it grew
  // during this call, not by whether it is empty.
  const size_t before = problems.size();
  const std::optional<DataValue> root = ParseFile(file, problems);
  if (!root) return std::nullopt;
  Fields fields(*root, file.string() + ": ", problems);
  CatalogueVehicle v;
  v.file = file;
  v.id = fields.Text("id", true).value_or("");
  if (!v.id.empty() && v.id != file.stem().string())
    fields.Fault("id", Quoted(file.stem().string()) + " (the file's name), found " + Quoted(v.id));
  v.display_name = fields.Text("name", true).value_or("");
  v.class_name = c.name;
  if (const std::optional<std::string> own = fields.Text("class", false); own && *own != c.name)
    fields.Fault("class",
                 Quoted(c.name) + " (the class order.toml lists it under), found " + Quoted(*own));
  // The key may be left out and then counts as false. When it is true the folder stays empty,
  // which is what on_show_only() tests later; the boost and fuel keys below are still required.
  const bool on_show_only = fields.Bool("on_show_only", false);
  if (!on_show_only)
    if (const VehicleClass* game_class = GameClass(c.name)) v.folder = game_class->folder;
  v.has_turbo = fields.Bool("boost.has_turbo", std::nullopt);
  v.has_supercharger = fields.Bool("boost.has_supercharger", std::nullopt);
  v.fuel = fields.Text("engine.fuel", true).value_or("");
  if (!v.fuel.empty() &&
      std::find(std::begin(kFuels), std::end(kFuels), v.fuel) == std::end(kFuels))
    fields.Fault("engine.fuel",
                 "one of \"diesel\" \"alcohol\" \"turbine\", found " + Quoted(v.fuel));
  if (problems.size() != before) return std::nullopt;
  return v;
}

}  // namespace

// The pointer refers into `vehicles`, so changing that vector or replacing the catalogue
// invalidates it. The same holds for the pointers from FindClass and Of.
const CatalogueVehicle* VehicleCatalogue::Find(std::string_view id) const {
  for (const CatalogueVehicle& v : vehicles)
    if (v.id == id) return &v;
  return nullptr;
}

const CatalogueClass* VehicleCatalogue::FindClass(std::string_view class_name) const {
  for (const CatalogueClass& c : classes)
    if (c.name == class_name) return &c;
  return nullptr;
}

std::vector<const CatalogueVehicle*> VehicleCatalogue::Of(std::string_view class_name) const {
  std::vector<const CatalogueVehicle*> list;
  for (const CatalogueVehicle& v : vehicles)
    if (v.class_name == class_name) list.push_back(&v);
  return list;
}

// A vehicle's file is <class folder><id>.toml; one found anywhere else, or twice, is a fault
// of the data rather than a second vehicle, and so is a listed id without a file.
CatalogueLoad LoadVehicleCatalogue(const fs::path& vehicles_dir) {
  CatalogueLoad load;
  std::vector<std::string>& problems = load.problems;
  const fs::path order_file = vehicles_dir / kVehicleOrderFile;
  std::string display_id;
  std::vector<CatalogueClass> classes = ReadOrder(order_file, display_id, problems);
  // Stopping here gives the loop below its precondition: each class has a name known to the game,
  // and each id is valid and listed once.
  if (!problems.empty()) return load;
  const std::map<std::string, std::vector<fs::path>> files = VehicleFiles(vehicles_dir);
  std::set<std::string> listed;
  for (const CatalogueClass& c : classes) {
    // Cannot be null, because ReadOrder files a fault for a name that GameClass does not find.
    const VehicleClass* game_class = GameClass(c.name);
    const fs::path folder = vehicles_dir / std::string(game_class->folder);
    for (const std::string& id : c.vehicles) {
      // Recorded before the checks, so a listed vehicle with a faulty file is not also warned
      // about as unlisted.
      listed.insert(id);
      const fs::path expected = folder / (id + ".toml");
      const auto found = files.find(id);
      if (found == files.end()) {
        problems.push_back(expected.string() + ": missing (" + order_file.filename().string() +
                           " lists " + Quoted(id) + " under " + Quoted(c.name) + ")");
        continue;
      }
      const std::vector<fs::path>& paths = found->second;
      if (paths.size() > 1) {
        std::string all;
        for (const fs::path& p : paths) all += (all.empty() ? "" : " and ") + p.string();
        problems.push_back(expected.string() + ": " + Quoted(id) + " is described twice: " + all);
        continue;
      }
      // Both paths are normalised as text, so a "./" or a doubled separator makes no difference;
      // the disk is not consulted and links are not resolved.
      if (paths.front().lexically_normal() != expected.lexically_normal()) {
        problems.push_back(paths.front().string() + ": expected in " + folder.string() +
                           ", the folder of " + Quoted(c.name) + " under which " +
                           order_file.filename().string() + " lists it");
        continue;
      }
      if (std::optional<CatalogueVehicle> v = ReadVehicle(expected, c, problems))
        load.catalogue.vehicles.push_back(std::move(*v));
    }
  }
  // A file that is not listed only earns a warning: it adds nothing to `problems`, so the
  // catalogue still loads.
  for (const auto& [id, paths] : files)
    if (!listed.contains(id))
      for (const fs::path& path : paths)
        Log::Warning(path.string() + ": not in " + order_file.string() +
                     ", so not in the game (add its id to its class's vehicles)");
  // Checked only when all else is sound. A vehicle with a faulty file is absent from the
  // catalogue, and a display naming it would be reported as a second, misleading fault.
  if (problems.empty()) {
    const CatalogueVehicle* display = load.catalogue.Find(display_id);
    if (!display || display->on_show_only())
      problems.push_back(order_file.string() + ": display: expected a listed vehicle with a " +
                         "model for the turntable, found " + Quoted(display_id));
  }
  // Vehicles read before a fault turned up are dropped, so a failed load hands back an empty
  // catalogue; its classes and display are not filled in until below.
  if (!problems.empty()) {
    load.catalogue.vehicles.clear();
    return load;
  }
  load.catalogue.classes = std::move(classes);
  load.catalogue.display = display_id;
  return load;
}

namespace {

// An empty optional means not loaded yet, which differs from a loaded catalogue without vehicles.
struct CurrentCatalogue {
  std::optional<VehicleCatalogue> catalogue;
  std::vector<std::string> problems;
};

CurrentCatalogue& TheCurrent() {
  // Constructed at the first call, so it does not depend on the order in which other files'
  // globals are initialised.
  static CurrentCatalogue current;
  return current;
}

}  // namespace

const VehicleCatalogue& VehicleCatalogue::Current() {
  CurrentCatalogue& current = TheCurrent();
  // A failed load stores an empty catalogue, not an empty optional, so later calls neither read
  // the folder nor log the faults again.
  if (!current.catalogue) {
    CatalogueLoad load = LoadVehicleCatalogue(ContentDir() / "vehicles");
    for (const std::string& line : load.problems) Log::Error(line);
    current.problems = std::move(load.problems);
    // Tests current.problems because the lines have just been moved out of `load`.
    current.catalogue = current.problems.empty() ? std::move(load.catalogue) : VehicleCatalogue{};
  }
  return *current.catalogue;
}

const std::vector<std::string>& VehicleCatalogue::CurrentProblems() {
  // Forces the load first, so the answer does not depend on whether Current() was called before.
  Current();
  return TheCurrent().problems;
}

void VehicleCatalogue::SetCurrent(VehicleCatalogue catalogue) {
  // Set before the first Current(), this keeps the content folder from being read at all. The old
  // problem lines are cleared because they described the replaced catalogue.
  TheCurrent().catalogue = std::move(catalogue);
  TheCurrent().problems.clear();
}

void VehicleCatalogue::Reset() {
  // Destroys the held catalogue, so references from Current() and pointers into it must not be
  // used afterwards.
  TheCurrent() = {};
}

}  // namespace fp
