#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fp {

class GameObject;
class Scene;

// Something that can be placed in a scene: a path such as
// "Trucks/super_semi/MackSemi" and the code that builds its objects.
struct Template {
  std::string path;
  std::function<GameObject*(Scene&)> build;
};

// A registry of templates by path. Paths are exact and case-sensitive.
class Resources {
 public:
  static void Register(std::string path, std::function<GameObject*(Scene&)> build);
  // Providers answer for whole folders (every vehicle description under "Trucks/",
  // say) and are asked, in order, for paths nobody registered.
  using Provider = std::function<bool(std::string_view path, Template& out)>;
  static void AddProvider(Provider provider);
  // The template of `path`, or nullptr (logged) when there is none.
  static const Template* Load(std::string_view path);
  static bool Exists(std::string_view path);
  static void Reset();
};

}  // namespace fp
