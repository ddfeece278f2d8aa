/*
 * Turns a vehicle description into the short text the garage shows. VehicleFactsText rounds power
 * and weight itself and takes the other two lines from EngineText and DriveText. They only read
 * the description and keep no state between calls.
 */
#include "content/vehicle_facts.h"

#include "content/vehicle_description.h"
#include "game/common/format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fp {
namespace {

// Metric horsepower (CV) to mechanical horsepower: 1000 CV is about 986 hp.
constexpr float kHpPerCv = 0.98632f;
constexpr float kLbPerKg = 2.20462f;
constexpr float kInchesPerMetre = 39.3701f;

std::string EngineText(const VehicleDescription& d) {
  const VehicleModelSpec& m = d.model;
  std::string kind;
  switch (m.engine) {
    case ModelEngine::diesel:
      kind = "turbo diesel";
      break;
    case ModelEngine::v8:
      kind = "V8";
      break;
    case ModelEngine::allison:
      kind = "Allison V12";
      break;
    case ModelEngine::turbine:
      kind = "gas turbine";
      break;
    case ModelEngine::radial:
      kind = "radial";
      break;
  }
  // The diesel's kind already tells whether it has a turbo, so the turbocharged branch below
  // leaves diesels out.
  if (m.engine == ModelEngine::diesel && !d.boost.has_turbo) kind = "diesel";
  const int count = std::max(m.engines, 1);
  std::string text = count > 1 ? std::to_string(count) + " x " + kind : kind;
  // The cast to unsigned char is needed because toupper is undefined for a negative char.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  // A supercharger hides a turbo in the text, and a turbine never gets "no boost". A diesel with
  // neither reads "Diesel, no boost".
  if (d.boost.has_supercharger) {
    text += m.blowers > 1 ? ", twin blowers" : ", supercharged";
  } else if (d.boost.has_turbo && m.engine != ModelEngine::diesel) {
    text += ", turbocharged";
  } else if (!d.boost.has_turbo && m.engine != ModelEngine::turbine) {
    text += ", no boost";
  }
  if (d.boost.max_psi > 0) text += " " + std::to_string(static_cast<int>(d.boost.max_psi)) + " psi";
  return text;
}

std::string DriveText(const VehicleDescription& d) {
  std::string drive;
  switch (d.gearbox.transmission) {
    case Transmissions::RWD:
      drive = "Rear drive";
      break;
    case Transmissions::FWD:
      drive = "Front drive";
      break;
    case Transmissions::AWD:
      drive = "Four-wheel drive";
      break;
    case Transmissions::XWD:
      drive = "All-axle drive";
      break;
  }
  // The biggest driven tyre is the one a puller talks about.
  const WheelDescription* tyre = nullptr;
  for (const AxleDescription& axle : d.axles) {
    const bool driven =
        axle.powered || (d.gearbox.transmission == Transmissions::RWD   ? axle.name == "rear"
                         : d.gearbox.transmission == Transmissions::FWD ? axle.name == "front"
                                                                        : true);
    // The strict comparison keeps the earlier axle when two driven tyres are equally big.
    if (driven && (!tyre || axle.wheel.radius > tyre->radius)) tyre = &axle.wheel;
  }
  if (!tyre) return drive;
  // A radius of 0.4 m gives 31.496 and shows as 31 in.
  const int inches = static_cast<int>(std::lround(2 * tyre->radius * kInchesPerMetre));
  return drive + ", " + std::to_string(inches) + " in " + (tyre->dual ? "duals" : "tyres");
}

}  // namespace

std::string VehicleFactsText(const VehicleDescription& d) {
  // Power is rounded to tens and weight to hundreds: 2433 CV is 2399.7 hp and shows 2,400, 2500 kg
  // is 5511.6 lb and shows 5,500.
  const int hp = static_cast<int>(std::lround(d.engine.max_power * kHpPerCv / 10) * 10);
  const int lb = static_cast<int>(std::lround(d.mass * kLbPerKg / 100) * 100);
  return FormatThousands(hp) + " hp  |  " + FormatThousands(lb) + " lb\n" + EngineText(d) + "\n" +
         DriveText(d);
}

}  // namespace fp
