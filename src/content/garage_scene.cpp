#include "content/garage_scene.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/core/screen.h"
#include "engine/ui/gui.h"
#include "game/career/scene_controller.h"
#include "game/presentation/sound_controller.h"

namespace fp {

void BuildGarageScene(Scene& scene) {
  GameObject* card = scene.CreateGameObject("TitleCard");
  card->AddComponent<GarageTitleCard>();

  GameObject* music = scene.CreateGameObject("GarageMusic");
  music->SetActive(false);  // plays once its clip and volume are set
  auto* player = music->AddComponent<AudioSource>();
  player->clip = AudioClips::Get("music/garage");
  player->loop = true;
  LoadVolumes(player);
  music->SetActive(true);
}

void GarageTitleCard::Start() {
  // The app-wide object is made by the first garage of the run and kept after.
  if (!GameObject::FindWithTag("SceneController"))
    Instantiate(Resources::Load("SceneController"));
}

void GarageTitleCard::Update() {
  if (Input::GetButtonDown("Cancel")) Application::Quit();
  // Until the garage menu exists, Return starts a County pull in a Super Farm tractor.
  if (Input::GetKeyDown(KeyCode::return_key)) {
    if (SceneController* sc = FindSceneController(); sc && !starting_) {
      starting_ = true;
      sc->vehicle_to_pull = "IH1066";
      sc->competition_class = "Super Farm";
      sc->competition_level = "County";
      sc->StartRoutine(sc->SwitchScenePull());
    }
  }
}

void GarageTitleCard::OnGUI() {
  const float w = static_cast<float>(Screen::width);
  const float h = static_cast<float>(Screen::height);
  const float horizon = h * 0.68f;
  GUI::GradientBox({0, 0, w, horizon}, {0.10f, 0.13f, 0.28f, 1}, {0.85f, 0.45f, 0.22f, 1});
  GUI::GradientBox({0, horizon, w, h - horizon}, {0.36f, 0.24f, 0.15f, 1},
                   {0.20f, 0.13f, 0.08f, 1});
  // The lane's white boundary lines running off towards the horizon.
  GUI::Box({0, horizon, w, h * 0.006f}, {0.95f, 0.93f, 0.88f, 0.8f});

  TextStyle title;
  title.size = h * 0.16f;
  title.bold = true;
  title.align = TextAlign::center;
  title.shadow = true;
  title.color = {1.0f, 0.86f, 0.25f, 1};
  GUI::Label({0, h * 0.22f, w, h * 0.2f}, "FULL PULL", title);

  TextStyle tagline;
  tagline.size = h * 0.04f;
  tagline.align = TextAlign::center;
  tagline.shadow = true;
  tagline.color = {1, 0.97f, 0.9f, 1};
  GUI::Label({0, h * 0.43f, w, h * 0.06f}, "Truck and tractor pulling", tagline);

  TextStyle hint = tagline;
  hint.size = h * 0.028f;
  hint.color = {0.95f, 0.88f, 0.75f, 0.9f};
  GUI::Label({0, h * 0.84f, w, h * 0.05f}, "Press Enter for a County pull. Esc or close the window to quit.",
             hint);
}

}  // namespace fp
