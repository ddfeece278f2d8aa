/*
 * Builds small scenes in a headless app and checks what objects, components and widgets report
 * while the scene changes under them. The builder lambda runs when the app is constructed, and
 * again on a reload, and hands raw pointers out to the test. The test then changes something,
 * looks at once, runs frames and looks again. That order matters: destruction and scene loads are
 * only requested by their calls and take effect at the end of the next frame, after which a raw
 * pointer to a destroyed object must not be used.
 */
#include "engine/core/scene.h"

#include "engine/core/component.h"
#include "engine/core/resources.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/ui/widgets.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace fp {
namespace {

struct Counter : Component {
  int updates = 0;
  int destroyed = 0;
  void Update() override { ++updates; }
  void OnDestroy() override { ++destroyed; }
};

// Notes whether `target` was already set when Awake ran, which cannot be told afterwards from the
// field itself.
struct Wired : Component {
  GameObject* target = nullptr;
  bool target_seen_in_awake = false;
  void Awake() override { target_seen_in_awake = target != nullptr; }
};

// Registered templates are shared by the whole process, so they are cleared here to keep one
// test's templates out of the next.
class SceneTest : public ::testing::Test {
 protected:
  void TearDown() override { Resources::Reset(); }
};

// The builder runs twice, but the check on `survivor` makes the Keeper in the first build only.
// Without it the reload would add a second one, and the tag lookup would find two.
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
  // Held as Ref and not as a plain pointer, because the test asks about the object after it has
  // been destroyed, and only a Ref can answer that.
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
  // Three frames before the reload, the one that ends with the load, and two after it make six
  // updates.
  EXPECT_EQ(keeper->updates, 6) << "the kept object runs on through the load";
  EXPECT_NE(GameObject::Find("Prop"), nullptr) << "the reloaded scene has its own Prop";
}

// activeInHierarchy is remembered between changes; every change of an activeSelf or
// of a parent link must be seen by the objects below it, whose answer is already
// remembered when the change comes (each step reads it first).
TEST_F(SceneTest, ActivityFollowsEveryChangeOfActiveOrParent) {
  // The starting tree is A > B > C with D as a separate, inactive root. C's own active flag is
  // never touched, so its answer changes only through what stands above it.
  GameObject *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  Counter* counter = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    a = scene.CreateGameObject("A");
    b = scene.CreateGameObject("B", &a->transform());
    c = scene.CreateGameObject("C", &b->transform());
    counter = c->AddComponent<Counter>();
    d = scene.CreateGameObject("D");
    d->SetActive(false);
  });
  struct Step {
    const char* what;
    std::function<void()> change;
    bool active;
  };
  // The steps build on one another, so their order is part of the test: each starts from the tree
  // the one before it left. For example, B hangs under D when D is activated and deactivated, and
  // taking B out to the root makes C active again although D stays inactive.
  const Step steps[] = {
      {"the root deactivated", [&] { a->SetActive(false); }, false},
      {"the root activated again", [&] { a->SetActive(true); }, true},
      {"the middle moved under an inactive root",
       [&] { b->transform().SetParent(&d->transform()); }, false},
      {"the inactive root activated", [&] { d->SetActive(true); }, true},
      {"the inactive root deactivated", [&] { d->SetActive(false); }, false},
      {"the middle taken out to the root", [&] { b->transform().SetParent(nullptr); }, true},
      {"a root moved under an inactive root", [&] { b->transform().SetParent(&d->transform()); },
       false},
      {"and taken out again", [&] { b->transform().SetParent(nullptr); }, true},
      {"the middle deactivated", [&] { b->SetActive(false); }, false},
      {"the object itself moved out under an active root",
       [&] { c->transform().SetParent(&a->transform()); }, true},
      {"the object moved under the inactive middle",
       [&] { c->transform().SetParent(&b->transform(), false); }, false},
      {"the inactive middle destroyed with it", [&] { Destroy(b); }, false},
  };
  for (const Step& step : steps) {
    (void)c->activeInHierarchy();  // remembered from here
    // Only the difference is compared below, as the counter keeps its total over the steps: one
    // more update in a frame when C is active, none when it is not.
    const int before = counter->updates;
    step.change();
    EXPECT_EQ(c->activeInHierarchy(), step.active) << step.what;
    EXPECT_EQ(counter->isActiveAndEnabled(), step.active) << step.what;
    EXPECT_EQ(GameObject::Find("C") != nullptr, step.active) << step.what;
    // Stops before the frame that would really destroy B and C. Until then `c` and `counter` still
    // point at live objects; reading the counter after that frame would touch freed memory.
    if (std::string_view(step.what).find("destroyed") != std::string_view::npos) break;
    app.RunFrame(1.0f / 30);
    EXPECT_EQ(counter->updates - before, step.active ? 1 : 0) << step.what;
  }
  // This frame carries out the destruction. A is untouched by it, because C had been moved from A
  // to B before B was destroyed.
  app.RunFrame(1.0f / 30);
  EXPECT_EQ(GameObject::Find("C"), nullptr);
  EXPECT_NE(GameObject::Find("A"), nullptr) << "A lost its child, not its activity";
}

// A scene load frees every object it does not keep and builds new ones (often in the
// same memory); neither the kept objects nor the new ones may answer from before.
TEST_F(SceneTest, ActivityAfterASceneLoadIsTheNewScenes) {
  int builds = 0;
  GameObject* kept = nullptr;
  GameObject* kept_child = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    ++builds;
    GameObject* holder = scene.CreateGameObject("Holder");
    GameObject* prop = scene.CreateGameObject("Prop", &holder->transform());
    prop->AddComponent<Counter>();
    if (builds == 1) {
      holder->SetActive(false);  // the first build hides its prop, the second does not
      kept = scene.CreateGameObject("Kept");
      kept_child = scene.CreateGameObject("KeptChild", &kept->transform());
      kept_child->AddComponent<Counter>();
      DontDestroyOnLoad(kept_child);  // keeps its root, Kept
    }
  });
  EXPECT_EQ(GameObject::Find("Prop"), nullptr) << "hidden in the first build";
  EXPECT_TRUE(kept_child->activeInHierarchy());
  // Deactivated before the reload, so the kept child carries a remembered "inactive" through the
  // load.
  kept->SetActive(false);
  EXPECT_FALSE(kept_child->activeInHierarchy());

  SceneManager::ReloadScene();
  app.RunFrame(1.0f / 30);
  ASSERT_EQ(builds, 2);
  GameObject* prop = GameObject::Find("Prop");
  ASSERT_NE(prop, nullptr) << "the new scene's prop is active";
  EXPECT_TRUE(prop->activeInHierarchy());
  EXPECT_FALSE(kept_child->activeInHierarchy()) << "the kept object stays as it was";
  kept->SetActive(true);
  EXPECT_TRUE(kept_child->activeInHierarchy());
  app.RunFrame(1.0f / 30);
  // Both counts are one, for different reasons: Prop was built at the end of the load frame, too
  // late to be updated in it, and KeptChild was inactive during that frame.
  EXPECT_EQ(prop->GetComponent<Counter>()->updates, 1);
  EXPECT_EQ(kept_child->GetComponent<Counter>()->updates, 1);
}

// GetComponent remembers its answers; adding and destroying must show at once.
TEST_F(SceneTest, GetComponentSeesAddsAndDestroysAtOnce) {
  struct Other : Component {};
  GameObject* object = nullptr;
  test::HeadlessApp app([&](Scene& scene) { object = scene.CreateGameObject("O"); });
  // Asked before a Counter exists, so that "none" is the remembered answer which the later add has
  // to replace.
  EXPECT_EQ(object->GetComponent<Counter>(), nullptr);
  Other* other = object->AddComponent<Other>();
  EXPECT_EQ(object->GetComponent<Counter>(), nullptr);
  Counter* first = object->AddComponent<Counter>();
  EXPECT_EQ(object->GetComponent<Counter>(), first) << "an added component is found";
  // Both components match the base type, and Other was added first.
  EXPECT_EQ(object->GetComponent<Component>(), other) << "the first match, in order";
  Counter* second = object->AddComponent<Counter>();
  EXPECT_EQ(object->GetComponent<Counter>(), first);
  // No frame runs before the next lookup, so the mark alone must make the search go on to the
  // second Counter. The frame after it then removes the first one for real, and the answer must
  // stay the same.
  Destroy(first);
  EXPECT_EQ(object->GetComponent<Counter>(), second) << "one marked for destruction is passed over";
  app.RunFrame(1.0f / 30);
  EXPECT_EQ(object->GetComponent<Counter>(), second);
  // Asking through a component searches the object it sits on, so a sibling component gives the
  // same answer.
  EXPECT_EQ(other->GetComponent<Counter>(), second);
  // The object is only marked here and no frame follows, so `object` can still be asked.
  Destroy(object);
  EXPECT_EQ(object->GetComponent<Counter>(), nullptr) << "its object marked for destruction";
  EXPECT_EQ(object->GetComponent<Other>(), nullptr);
}

// Only Parent is destroyed by the call; Child has to follow through the hierarchy. The count of
// two covers their two Noted components, and a third would mean that Bystander had been taken
// along.
TEST_F(SceneTest, DestroyHappensAtTheEndOfTheFrameWithChildren) {
  // Static because a local struct's methods cannot use the automatic variables of the function
  // around it. It is set to zero below, since a static keeps its value if the test is repeated in
  // one process.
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

// The hidden object has the exact name "Camera", and an active one is called "MapCamera". A null
// answer for "Camera" therefore shows both that inactive objects are passed over and that part of
// a name is no match.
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

// The template sets `target` only after AddComponent has returned. Awake must therefore wait until
// the template has built the whole tree; run inside AddComponent, it would still see null.
TEST_F(SceneTest, InstantiatedTemplateIsWiredBeforeAwake) {
  Resources::Register("Trucks/test/Rig", [](Scene& scene) {
    GameObject* root = scene.CreateGameObject("Rig");
    GameObject* hitch = scene.CreateGameObject("Hitch", &root->transform());
    hitch->transform().SetLocalPosition({0, 0.5f, -2});
    root->AddComponent<Wired>()->target = hitch;
    return root;
  });
  test::HeadlessApp app([](Scene&) {});
  // An unregistered path gives null and does not throw.
  EXPECT_EQ(Resources::Load("Trucks/test/Missing"), nullptr);
  GameObject* rig = Instantiate(Resources::Load("Trucks/test/Rig"), {1, 0, 10});
  ASSERT_NE(rig, nullptr);
  EXPECT_TRUE(rig->GetComponent<Wired>()->target_seen_in_awake);
  // The hitch keeps its local offset from the placed root: x is 1 + 0 = 1 and z is 10 - 2 = 8.
  const Vector3 hitch = rig->transform().Find("Hitch")->position();
  EXPECT_FLOAT_EQ(hitch.x, 1);
  EXPECT_FLOAT_EQ(hitch.z, 8);
}

// "Test" is the name the headless app's scene goes by. The frame is run because a load would only
// take effect at its end.
TEST_F(SceneTest, LoadingAnUnknownSceneKeepsTheCurrentOne) {
  test::HeadlessApp app([](Scene& scene) { scene.CreateGameObject("Stay"); });
  SceneManager::LoadScene("Nowhere");
  app.RunFrame(1.0f / 30);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Test");
  EXPECT_NE(GameObject::Find("Stay"), nullptr);
}

// Screen size and input are global, so both are put back after a test that changed them.
class UiWidgets : public ::testing::Test {
 protected:
  void TearDown() override {
    Screen::width = 1280;
    Screen::height = 720;
    Input::Reset();
  }
};

TEST_F(UiWidgets, ScriptedClickGoesDownComesUpAndClicksOnce) {
  UIButton* button = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    button = AddWidget<UIButton>(*scene.CreateGameObject("Menu"), "GoButton", {100, 100, 200, 60});
  });
  std::vector<bool> presses;
  int clicks = 0;
  button->onPress = [&](bool is_down) { presses.push_back(is_down); };
  button->onClick = [&] { ++clicks; };
  // The click is due 0.05 s from now on the unscaled clock. Five frames of 1/30 s cover about 0.17
  // s, enough for the press and the release to fall in separate frames.
  Input::SetScript(InputScript().Click(Time::unscaledTimeAsDouble + 0.05, "GoButton"));
  app.RunFrames(5);
  EXPECT_EQ(presses, (std::vector<bool>{true, false}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->timesPressed, 1);
  EXPECT_FALSE(button->isDown());
}

// Rects are written for a 1920x1080 screen. "Right" ends at 1770 + 120 = 1890, 30 short of the
// right edge, and "Centre" has its middle at 885 + 75 = 960, half the width.
TEST_F(UiWidgets, AnchorsKeepTheirEdgeAtEveryAspect) {
  UIWidget* right = nullptr;
  UIWidget* centre = nullptr;
  UIWidget* left = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    GameObject& hud = *scene.CreateGameObject("Hud");
    right = AddWidget<UIPanel>(hud, "Right", {1770, 30, 120, 60});
    right->anchor = UIWidget::Anchor::top_right;
    centre = AddWidget<UIPanel>(hud, "Centre", {885, 510, 150, 60});
    centre->anchor = UIWidget::Anchor::center;
    left = AddWidget<UIPanel>(hud, "Left", {30, 990, 120, 60});
    left->anchor = UIWidget::Anchor::bottom_left;
  });
  Screen::width = 1280;
  Screen::height = 720;
  // 1280x720 is two thirds of the layout size, so 1770 becomes 1180, 30 becomes 20 and 885 becomes
  // 590.
  EXPECT_FLOAT_EQ(right->ScreenRect().x, 1180);
  EXPECT_FLOAT_EQ(right->ScreenRect().y, 20);
  EXPECT_FLOAT_EQ(centre->ScreenRect().x, 590);

  // 19.5:9 at a scale of 1: each keeps its distance to its own edge or the centre.
  Screen::width = 2340;
  Screen::height = 1080;
  const Rect r = right->ScreenRect();
  EXPECT_FLOAT_EQ(r.x + r.width, 2340 - 30);
  EXPECT_FLOAT_EQ(r.y, 30);
  EXPECT_FLOAT_EQ(r.width, 120);
  const Rect c = centre->ScreenRect();
  EXPECT_FLOAT_EQ(c.x + c.width / 2, 2340 / 2.0f);
  EXPECT_FLOAT_EQ(c.y, 510);
  EXPECT_FLOAT_EQ(left->ScreenRect().x, 30);
  EXPECT_FLOAT_EQ(left->ScreenRect().y, 990);
}

TEST_F(UiWidgets, RadioGroupKeepsOneOn) {
  UIToggle* a = nullptr;
  UIToggle* b = nullptr;
  UIToggle* loner = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    GameObject& page = *scene.CreateGameObject("Page");
    a = AddWidget<UIToggle>(page, "ClassA", {0, 0, 200, 30});
    b = AddWidget<UIToggle>(page, "ClassB", {0, 40, 200, 30});
    loner = AddWidget<UIToggle>(page, "Sound", {0, 80, 200, 30});
    // Toggles with the same group number exclude one another; `loner` keeps the default, which
    // ties it to neither.
    a->group = b->group = 1;
  });
  loner->Set(true);
  a->Set(true);
  EXPECT_TRUE(a->value);
  b->Set(true);
  EXPECT_TRUE(b->value);
  EXPECT_FALSE(a->value);
  EXPECT_TRUE(loner->value) << "a toggle outside the group is left alone";

  // A click would normally flip a toggle. In a group that would leave none on, so the one already
  // on has to stay on.
  Input::SetScript(InputScript().Click(Time::unscaledTimeAsDouble + 0.05, "ClassB"));
  app.RunFrames(5);
  EXPECT_TRUE(b->value) << "clicking the one that is on leaves it on";
  EXPECT_FALSE(a->value);
}

// The fade's ends are not set here, so it runs between its defaults, 0 and 1, while the slide gets
// its own. Both act on the widget that shares their object.
TEST_F(UiWidgets, TweensReachTheirEndAndReverse) {
  UIPanel* panel = nullptr;
  TweenAlpha* fade = nullptr;
  TweenPosition* slide = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    panel = AddWidget<UIPanel>(*scene.CreateGameObject("Menu"), "Card", {0, 0, 300, 200});
    fade = panel->gameObject().AddComponent<TweenAlpha>();
    slide = panel->gameObject().AddComponent<TweenPosition>();
  });
  fade->duration = slide->duration = 0.5f;
  slide->from = {-300, 100};
  slide->to = {40, 100};
  fade->PlayForward();
  slide->PlayForward();
  // Five frames are 1/6 s, a third of the duration. The bounds are wide, so they show that the
  // fade is under way without fixing its curve.
  app.RunFrames(5);
  EXPECT_TRUE(fade->isPlaying());
  EXPECT_GT(panel->alpha, 0.1f);
  EXPECT_LT(panel->alpha, 0.9f);
  app.RunFrames(15);  // 2/3 s in all, past the half second
  EXPECT_FALSE(fade->isPlaying());
  EXPECT_FLOAT_EQ(panel->alpha, 1);
  EXPECT_FLOAT_EQ(panel->rect.x, 40);
  EXPECT_FLOAT_EQ(panel->rect.y, 100);

  // Playing in reverse goes back to the `from` end, and 20 frames again outlast the half second.
  fade->PlayReverse();
  slide->PlayReverse();
  app.RunFrames(20);
  EXPECT_FALSE(slide->isPlaying());
  EXPECT_FLOAT_EQ(panel->alpha, 0);
  EXPECT_FLOAT_EQ(panel->rect.x, -300);
}

}  // namespace
}  // namespace fp
