#include "game/pull/driving.h"

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "game/common/format.h"
#include "game/common/units.h"
#include "game/vehicle/drivetrain.h"

#include <cmath>

namespace fp {

// The same draw as the pull's drift: a value from [-1, 1] rounded halves to even,
// so -1 and +1 a quarter of the time each.
void Driving::Start() {
  dt = GetComponent<Drivetrain>();
  num1 = static_cast<float>(RoundToInt(Random::Range(-1.0f, 1.0f)));
}

void Driving::FixedUpdate() {
  if (!dt || std::abs(dt->velo) * kKmhPerMetrePerSecond <= 1) return;
  steerInput = Input::GetAxisRaw(steerAxis);
  if (num1 == 0) {
    sideways_speed_ = steerInput;
  } else {
    const float r = Random::Range(0.0f, 1.0f);
    num2 = r + steerInput;
    sideways_speed_ = num2 * num1;
  }
  const Vector3 step{sideways_speed_ * Time::fixedDeltaTime, 0, 0};
  if (auto* body = GetComponent<Rigidbody>()) body->MovePosition(body->position() + step);
  if (sled) sled->MovePosition(sled->position() + step);
}

}  // namespace fp
