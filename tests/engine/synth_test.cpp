/*
 * Checks the synth building blocks by measuring the sound they make: zero crossings for frequency,
 * peaks for gain, autocorrelation for pitch and RMS for loudness. Small helpers produce test
 * signals and reduce a buffer to one number, which is compared with a value worked out by theory
 * or by hand. The looped variants are checked against the idea that a buffer repeats without end,
 * so whatever leaves its end must return at its start. Filters and noise generators carry state
 * from sample to sample, so tests use a fresh or copied one for each run.
 */
#include "engine/audio/synth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fp::synth {
namespace {

// A Buffer of kRate samples lasts one second, so cycles counted in it are Hz directly.
constexpr int kRate = 32000;

// Compares each sample with the one before it and counts zero as positive, so touching zero from
// above is no crossing. A periodic tone crosses twice per cycle: 440 Hz over one second gives 880.
int ZeroCrossings(const Buffer& b, size_t from = 0) {
  int count = 0;
  for (size_t i = from + 1; i < b.size(); ++i)
    if ((b[i - 1] < 0) != (b[i] < 0)) ++count;
  return count;
}

Buffer WhiteNoise(int samples, uint32_t seed) {
  Noise noise(seed);
  Buffer b(samples);
  for (float& x : b) x = noise.White();
  return b;
}

TEST(SinCycles, MatchesTheLibrarySineEverywhere) {
  float worst = 0;
  for (double phase = -3; phase <= 3; phase += 0.000731)
    worst =
        std::max(worst, std::abs(SinCycles(phase) - static_cast<float>(std::sin(kTwoPi * phase))));
  EXPECT_LT(worst, 2e-6f);
}

TEST(SoftTanh, FollowsTanhIsMonotonicAndFlatBeyondThree) {
  // Starts below any value SoftTanh should return, so the first comparison passes.
  float previous = -2;
  for (float x = -5; x <= 5; x += 0.01f) {
    const float y = SoftTanh(x);
    EXPECT_NEAR(y, std::tanh(x), 0.03f) << x;
    EXPECT_GE(y, previous) << x;
    previous = y;
  }
  EXPECT_EQ(SoftTanh(3.5f), 1);
  EXPECT_EQ(SoftTanh(-3.5f), -1);
}

TEST(Oscillator, EveryShapeRunsAtItsFrequency) {
  for (auto shape : {Oscillator::Shape::sine, Oscillator::Shape::triangle, Oscillator::Shape::saw,
                     Oscillator::Shape::square}) {
    Oscillator osc(shape);
    Buffer b(kRate);
    for (float& x : b) x = osc.Next(440, kRate);
    EXPECT_NEAR(ZeroCrossings(b), 880, 2) << static_cast<int>(shape);
    EXPECT_LE(Peak(b), 1.1f);
  }
}

// Takes the filter by value, so the caller's copy keeps its state. The sine has a peak of 1, which
// makes the output peak the gain. Only the second half second is measured, after the filter's
// start-up transient has died down.
float SteadyGain(Biquad filter, float hz) {
  Oscillator osc(Oscillator::Shape::sine);
  Buffer b(kRate);
  for (float& x : b) x = filter.Process(osc.Next(hz, kRate));
  return Peak(Buffer(b.begin() + kRate / 2, b.end()));
}

TEST(Biquad, ResponsesPassAndStopWhereTheyShould) {
  // The expected gains follow from theory: a second-order high-pass at 1000 Hz lets through about
  // (50/1000)² = 0.0025 at 50 Hz, and a 6 dB lift is 10^(6/20) ≈ 1.995.
  const struct {
    const char* what;
    Biquad filter;
    float hz;
    float gain, tolerance;
  } cases[] = {
      {"low-pass passes the bass", Biquad::LowPass(kRate, 1000), 50, 1, 0.02f},
      {"low-pass stops the treble", Biquad::LowPass(kRate, 1000), 7000, 0.016f, 0.01f},
      {"high-pass stops the bass", Biquad::HighPass(kRate, 1000), 50, 0.0025f, 0.003f},
      {"high-pass passes the treble", Biquad::HighPass(kRate, 1000), 7000, 1, 0.02f},
      {"band-pass is unity at its centre", Biquad::BandPass(kRate, 1000, 5), 1000, 1, 0.02f},
      {"band-pass stops an octave off", Biquad::BandPass(kRate, 1000, 5), 2000, 0.13f, 0.02f},
      {"peak lifts its centre by 6 dB", Biquad::Peak(kRate, 1000, 2, 6), 1000, 1.995f, 0.03f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(SteadyGain(c.filter, c.hz), c.gain, c.tolerance) << c.what;
}

TEST(ApplyLooped, GivesTheSteadyStateOfTheRepeatingBuffer) {
  const Buffer one = WhiteNoise(4000, 3);
  // Plain filtering over three copies serves as the reference: by the third copy, from sample 8000
  // on, the filter has forgotten its silent start and gives what an endless loop would.
  Buffer three;
  for (int i = 0; i < 3; ++i) three.insert(three.end(), one.begin(), one.end());
  Biquad reference = Biquad::BandPass(kRate, 300, 4);
  Apply(three, reference);

  for (int warm_up : {-1, 2000}) {
    Buffer looped = one;
    Biquad filter = Biquad::BandPass(kRate, 300, 4);
    ApplyLooped(looped, filter, warm_up);
    float worst = 0;
    for (size_t i = 0; i < one.size(); ++i)
      worst = std::max(worst, std::abs(looped[i] - three[one.size() * 2 + i]));
    EXPECT_LT(worst, 1e-4f) << warm_up;
    // The jump from the last sample back to the first may not exceed the largest step inside the
    // buffer, or the loop would click.
    EXPECT_LE(SeamStep(looped), LargestStep(looped));
  }
}

TEST(MixIntoLooped, WhatRunsOffTheEndComesInAtTheStart) {
  Buffer dst(10);
  // Samples 8 and 9 take 0.5 and 1; the remaining 3 and 4 wrap to samples 0 and 1 as 1.5 and 2.
  // MixInto drops them instead. An offset of -1 means the last sample, where 1 is added to the 2
  // already there.
  MixIntoLooped(dst, Buffer{1, 2, 3, 4}, 8, 0.5f);
  EXPECT_EQ(dst, (Buffer{1.5f, 2, 0, 0, 0, 0, 0, 0, 0.5f, 1}));
  Buffer plain(10);
  MixInto(plain, Buffer{1, 2, 3, 4}, 8, 1);
  EXPECT_EQ(plain, (Buffer{0, 0, 0, 0, 0, 0, 0, 0, 1, 2}));
  MixIntoLooped(plain, Buffer{1}, -1, 1);
  EXPECT_EQ(plain.back(), 3);
}

TEST(EchoLooped, EchoesComeRoundTheSeam) {
  Buffer b(10000);
  b[9900] = 1;
  // The repeats land 200 samples apart, at 10100 - 10000 = 100, then 300 and 500, each half the
  // one before. Sample 600 lies between two of them and stays silent.
  EchoLooped(b, 200, 0.5f, 1);
  EXPECT_NEAR(b[9900], 1, 1e-6f);
  EXPECT_NEAR(b[100], 1, 1e-6f) << "the first repeat, past the seam";
  EXPECT_NEAR(b[300], 0.5f, 1e-6f);
  EXPECT_NEAR(b[500], 0.25f, 1e-6f);
  EXPECT_NEAR(b[600], 0, 1e-6f);
}

TEST(Curve, SampledMatchesAtAndHoldsItsEnds) {
  const Curve curve({{0.5f, 1}, {1, 3}, {2, 0}});
  EXPECT_FLOAT_EQ(curve.At(0), 1);
  EXPECT_FLOAT_EQ(curve.At(0.75f), 2);
  EXPECT_FLOAT_EQ(curve.At(1.5f), 1.5f);
  EXPECT_FLOAT_EQ(curve.At(9), 0);
  // 300 samples at 100 per second reach 2.99, past the last point at 2, so the held end is
  // compared as well.
  const std::vector<float> sampled = curve.Sampled(3 * 100, 100);
  for (int i = 0; i < 300; ++i) EXPECT_NEAR(sampled[i], curve.At(i / 100.0f), 1e-5f) << i;
}

TEST(Adsr, RisesHoldsAndFallsAway) {
  const struct {
    float t, level;
  } cases[] = {{-1, 0},      {0.05f, 0.5f}, {0.1f, 1}, {0.2f, 0.75f},
               {0.5f, 0.5f}, {1.1f, 0.25f}, {2, 0}};
  // The note is held until 1: it rises for 0.1, falls to 0.5 over the next 0.2, and fades for 0.2
  // after 1. So 0.2 is half way down to 0.5, giving 0.75, and 1.1 is half way through the fade,
  // giving 0.25.
  for (const auto& c : cases)
    EXPECT_NEAR(Adsr(c.t, 1, 0.1f, 0.2f, 0.5f, 0.2f), c.level, 1e-5f) << c.t;
}

// The period with the strongest self-similarity between two frequencies, as Hz.
float AutocorrelationHz(const Buffer& b, float min_hz, float max_hz) {
  int best_lag = 0;
  double best = -1e30;
  // The highest frequency gives the shortest lag. Keep the range under an octave either side of
  // the expected pitch, since a lag of two periods matches about as well as one.
  for (int lag = static_cast<int>(kRate / max_hz); lag <= static_cast<int>(kRate / min_hz); ++lag) {
    double r = 0;
    for (size_t i = 0; i + lag < b.size(); ++i) r += b[i] * b[i + lag];
    if (r > best) best = r, best_lag = lag;
  }
  return static_cast<float>(kRate) / best_lag;
}

TEST(Pluck, RingsAtItsPitchAndDiesAway) {
  for (float hz : {110.0f, 220.0f, 330.0f}) {
    const Buffer string = Pluck(hz, 1, kRate, 0.996f, 0.5f, 9);
    const Buffer settled(string.begin() + kRate / 4, string.begin() + kRate / 2);
    // Lags are whole samples, so the 1% tolerance is tight at the top: for 330 Hz only lag 97
    // (329.9 Hz) passes, while 96 and 98 both miss.
    EXPECT_NEAR(AutocorrelationHz(settled, hz * 0.7f, hz * 1.4f), hz, hz * 0.01f);
    EXPECT_LT(Rms(Buffer(string.end() - 1000, string.end())),
              0.5f * Rms(Buffer(string.begin(), string.begin() + 1000)));
  }
}

TEST(Noise, TheSameSeedGivesTheSameSoundAndValuesStayInRange) {
  Noise a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    const float x = a.White();
    EXPECT_EQ(x, b.White());
    EXPECT_GE(x, -1);
    EXPECT_LT(x, 1);
    differs |= x != c.White();
  }
  EXPECT_TRUE(differs);
}

TEST(Normalize, RmsTargetGivesWayToThePeakLimit) {
  Buffer quiet(1000, 0.01f);
  // The gain of 20 needed to reach an RMS of 0.2 leaves the peak at 0.2, under the limit. The
  // spiky buffer has an RMS near 0.033, so it would need a gain of about 6, lifting its spike far
  // above 0.9; the limit wins.
  NormalizeRms(quiet, 0.2f, 0.9f);
  EXPECT_NEAR(Rms(quiet), 0.2f, 1e-5f);
  Buffer spiky(1000, 0.01f);
  spiky[10] = 1;
  NormalizeRms(spiky, 0.2f, 0.9f);
  EXPECT_NEAR(Peak(spiky), 0.9f, 1e-5f);
}

}  // namespace
}  // namespace fp::synth
