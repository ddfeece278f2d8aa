#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "support/test_app.h"

namespace fp {
namespace {

struct Counter : Component {
  int updates = 0;
  int destroyed = 0;
  void Update() override { ++updates; }
  void OnDestroy() override { ++destroyed; }
};

struct Wired : Component {
  GameObject* target = nullptr;
  bool target_seen_in_awake = false;
  void Awake() override { target_seen_in_awake = target != nullptr; }
};

class SceneTest : public ::testing::Test {
 protected:
  void TearDown() override { Resources::Reset(); }
};

TEST_F(SceneTest, ReloadKeepsSurvivorAndEmptiesRefsToTheRest) {
  Counter* survivor = nullptr;
  int builds = 0;
  test::HeadlessApp app([&](Scene& scene) {
    ++builds;
    scene.CreateGameObject("Prop")->AddComponent<Counter>();
    if (!survivor) {
      GameObject* keeper = scene.CreateGameObject("Keeper");
      keeper->SetTag("SceneController");
      survivor = keeper->AddComponent<Counter>();
      DontDestroyOnLoad(keeper);
    }
  });
  Ref<GameObject> prop = GameObject::Find("Prop");
  Ref<Counter> keeper = survivor;
  ASSERT_TRUE(prop);
  app.RunFrames(3);

  SceneManager::ReloadScene();
  EXPECT_TRUE(prop) << "the load waits for the end of the frame";
  app.RunFrame(1.0f / 30);
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(prop) << "a reference to a destroyed object reads as empty";
  ASSERT_TRUE(keeper);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("SceneController").size(), 1u);
  app.RunFrames(2);
  EXPECT_EQ(keeper->updates, 6) << "the kept object runs on through the load";
  EXPECT_NE(GameObject::Find("Prop"), nullptr) << "the reloaded scene has its own Prop";
}

TEST_F(SceneTest, DestroyHappensAtTheEndOfTheFrameWithChildren) {
  static int destroyed = 0;
  struct Noted : Component {
    void OnDestroy() override { ++destroyed; }
  };
  destroyed = 0;
  GameObject* parent = nullptr;
  GameObject* child = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    parent = scene.CreateGameObject("Parent");
    parent->AddComponent<Noted>();
    child = scene.CreateGameObject("Child", &parent->transform());
    child->AddComponent<Noted>();
    scene.CreateGameObject("Bystander")->AddComponent<Noted>();
  });
  Ref<GameObject> child_ref = child;
  Destroy(parent);
  EXPECT_TRUE(child_ref) << "still there until the frame ends";
  app.RunFrame(1.0f / 30);
  EXPECT_FALSE(child_ref) << "children go with their parent";
  EXPECT_EQ(GameObject::Find("Child"), nullptr);
  EXPECT_EQ(destroyed, 2);
  EXPECT_NE(GameObject::Find("Bystander"), nullptr);
}

TEST_F(SceneTest, LookupsSeeActiveObjectsOnly) {
  test::HeadlessApp app([&](Scene& scene) {
    GameObject* hidden = scene.CreateGameObject("Camera");
    hidden->SetTag("BleacherCamera");
    hidden->SetActive(false);
    GameObject* shown = scene.CreateGameObject("MapCamera");
    shown->SetTag("MainCamera");
  });
  EXPECT_EQ(GameObject::FindWithTag("BleacherCamera"), nullptr);
  EXPECT_EQ(GameObject::Find("Camera"), nullptr);
  ASSERT_NE(GameObject::Find("MapCamera"), nullptr);
  EXPECT_EQ(GameObject::FindWithTag("MainCamera")->name(), "MapCamera");
}

TEST_F(SceneTest, InstantiatedTemplateIsWiredBeforeAwake) {
  Resources::Register("Trucks/test/Rig", [](Scene& scene) {
    GameObject* root = scene.CreateGameObject("Rig");
    GameObject* hitch = scene.CreateGameObject("Hitch", &root->transform());
    hitch->transform().SetLocalPosition({0, 0.5f, -2});
    root->AddComponent<Wired>()->target = hitch;
    return root;
  });
  test::HeadlessApp app([](Scene&) {});
  EXPECT_EQ(Resources::Load("Trucks/test/Missing"), nullptr);
  GameObject* rig = Instantiate(Resources::Load("Trucks/test/Rig"), {1, 0, 10});
  ASSERT_NE(rig, nullptr);
  EXPECT_TRUE(rig->GetComponent<Wired>()->target_seen_in_awake);
  const Vector3 hitch = rig->transform().Find("Hitch")->position();
  EXPECT_FLOAT_EQ(hitch.x, 1);
  EXPECT_FLOAT_EQ(hitch.z, 8);
}

TEST_F(SceneTest, LoadingAnUnknownSceneKeepsTheCurrentOne) {
  test::HeadlessApp app([](Scene& scene) { scene.CreateGameObject("Stay"); });
  SceneManager::LoadScene("Nowhere");
  app.RunFrame(1.0f / 30);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Test");
  EXPECT_NE(GameObject::Find("Stay"), nullptr);
}

}  // namespace
}  // namespace fp
