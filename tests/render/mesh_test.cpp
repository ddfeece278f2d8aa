/*
 * Checks mesh builders, height grids, bounds and colour packing on the CPU, with no window or GPU.
 * Two helpers do most of the geometric work: one sums a signed volume to prove that a closed mesh
 * winds outwards, the other compares winding with the stored vertex normals. Open surfaces such as
 * the plane and the height field enclose no volume, so they are tested by the y sign of their face
 * normals instead. Tests of shared meshes compare pointers, since building once is part of the
 * contract.
 */
#include "engine/render/mesh.h"

#include "content/tyre_mesh.h"
#include "engine/core/math.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace fp {
namespace {

// Volume by the divergence theorem: positive only when every triangle of a
// closed mesh winds with Cross(b - a, c - a) pointing outwards.
float SignedVolume(const Mesh& m) {
  double v = 0;
  // Writing i + 2 < size rather than i < size - 2 keeps an empty index list from wrapping the
  // unsigned subtraction.
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vector3 a = m.vertices[m.indices[i]].position;
    const Vector3 b = m.vertices[m.indices[i + 1]].position;
    const Vector3 c = m.vertices[m.indices[i + 2]].position;
    // Each triangle forms a tetrahedron with the origin, of signed volume a·(b×c)/6. For a unit
    // cube each of the 12 triangles gives 0.5 * 0.5 / 3 = 1/12, which adds up to 1; reversed
    // winding gives -1.
    v += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return static_cast<float>(v);
}

// Triangles whose face normal disagrees with the normals of their own corners.
int TrianglesFacingAwayFromTheirNormals(const Mesh& m) {
  int bad = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const MeshVertex& a = m.vertices[m.indices[i]];
    const MeshVertex& b = m.vertices[m.indices[i + 1]];
    const MeshVertex& c = m.vertices[m.indices[i + 2]];
    const Vector3 face = glm::cross(b.position - a.position, c.position - a.position);
    // Only the sign matters, so nothing is normalised. A zero-area triangle gives 0 and counts as
    // bad too.
    if (glm::dot(face, a.normal + b.normal + c.normal) <= 0) ++bad;
  }
  return bad;
}

struct ShapeCase {
  const char* name;
  std::function<MeshRef()> make;
  float volume;     // m^3 of the ideal shape
  float tolerance;  // the faceted one is a little smaller
  Vector3 size;     // of the bounds
};

class SharedShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SharedShapes, AreClosedWoundOutwardsAndUnitSized) {
  const ShapeCase& c = GetParam();
  const MeshRef mesh = c.make();
  ASSERT_TRUE(mesh);
  ASSERT_FALSE(mesh->indices.empty());
  // The helpers below index vertices unchecked, so a bad index has to end the test here.
  for (uint32_t i : mesh->indices) ASSERT_LT(i, mesh->vertices.size());
  EXPECT_NEAR(SignedVolume(*mesh), c.volume, c.tolerance) << c.name;
  EXPECT_EQ(TrianglesFacingAwayFromTheirNormals(*mesh), 0) << c.name;
  const Vector3 size = mesh->bounds().size();
  EXPECT_NEAR(size.x, c.size.x, 1e-3f);
  EXPECT_NEAR(size.y, c.size.y, 1e-3f);
  EXPECT_NEAR(size.z, c.size.z, 1e-3f);
  EXPECT_NEAR(glm::length(mesh->bounds().center()), 0, 1e-3f) << "shapes are centred";
  // The first reference is still held, so an equal address means the same mesh and not reused
  // memory.
  EXPECT_EQ(c.make().get(), mesh.get()) << "shared shapes are built once";
}

// The volumes are those of ideal shapes. For the rounded box, 12 straight edges of length 0.8 lose
// about 0.0206 and 8 corners about 0.0038, leaving 0.9756. The tube is a disc of radius 0.5 less
// one of radius 0.4.
INSTANTIATE_TEST_SUITE_P(
    Meshes, SharedShapes,
    ::testing::Values(
        ShapeCase{"box", Meshes::Box, 1.0f, 1e-4f, {1, 1, 1}},
        // A unit cube with edges rounded by 0.1: the cube less what the rounding shaves off.
        ShapeCase{"rounded box",
                  Meshes::RoundedBox,
                  1.0f - (12 * 0.8f * 0.01f * (1 - kPi / 4) + 8 * 0.001f * (1 - kPi / 6) * 1.0f),
                  6e-3f,
                  {1, 1, 1}},
        ShapeCase{"cylinder", Meshes::Cylinder, kPi * 0.25f, 0.01f, {1, 1, 1}},
        ShapeCase{"tube", Meshes::Tube, kPi*(0.25f - 0.16f), 0.01f, {1, 1, 1}},
        ShapeCase{"cone", Meshes::Cone, kPi * 0.25f / 3, 0.01f, {1, 1, 1}},
        ShapeCase{"sphere", Meshes::Sphere, kPi / 6, 0.01f, {1, 1, 1}}),
    [](const ::testing::TestParamInfo<ShapeCase>& shape) {
      std::string n = shape.param.name;
      // GoogleTest does not accept spaces in parameter names, so "rounded box" becomes
      // "rounded_box".
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(PlaneMesh, FacesUp) {
  const MeshRef plane = Meshes::Plane();
  ASSERT_EQ(plane->indices.size(), 6u);
  const Vector3 a = plane->vertices[plane->indices[0]].position;
  const Vector3 b = plane->vertices[plane->indices[1]].position;
  const Vector3 c = plane->vertices[plane->indices[2]].position;
  EXPECT_GT(glm::cross(b - a, c - a).y, 0);
}

TEST(PullingTyre, LugsStandProudOfTheCarcassAndItIsClosedOutwards) {
  TyreShape shape;
  const MeshRef tyre = Meshes::PullingTyre(shape);
  EXPECT_EQ(TrianglesFacingAwayFromTheirNormals(*tyre), 0);
  // The outer radius is at the lug tops, 0.5 of the diameter; the width as the shape says.
  EXPECT_NEAR(tyre->bounds().max.y, 0.5f, 0.01f);
  EXPECT_NEAR(tyre->bounds().size().x, shape.width, 0.01f);
  int at_lug_top = 0, on_carcass = 0;
  for (const MeshVertex& v : tyre->vertices) {
    // The axle lies along x, so the distance from it uses y and z only.
    const float r = std::sqrt(v.position.y * v.position.y + v.position.z * v.position.z);
    if (std::abs(r - 0.5f) < 2e-3f) ++at_lug_top;
    if (std::abs(r - (0.5f - shape.lug_height)) < 2e-3f) ++on_carcass;
  }
  // Two sides of lugs with at least four top corners each; vertices are counted, not lugs.
  EXPECT_GT(at_lug_top, shape.lugs_per_side * 2 * 4)
      << "every lug has a top face at the full radius";
  EXPECT_GT(on_carcass, 96) << "the tread between lugs lies lug_height lower";
  TyreShape fewer = shape;
  fewer.lugs_per_side = 10;
  EXPECT_LT(Meshes::PullingTyre(fewer)->triangleCount(), tyre->triangleCount());
  EXPECT_NE(Meshes::PullingTyre(fewer).get(), tyre.get()) << "each shape gets its own mesh";
  // Asking for the first shape again, after another was built, must still return the first mesh.
  EXPECT_EQ(Meshes::PullingTyre(shape).get(), tyre.get());
}

TEST(PullingTyre, LugRowsMeetInAChevron) {
  // On both sides of the centre line a lug runs further round the tread the
  // further out it reaches, so the two rows form a V; a plain diagonal tread
  // would lean one row the other way.
  TyreShape shape;
  shape.lugs_per_side =
      3;  // lugs far apart round the tread: the right row's first at 0 rad, the left's at 1.05
  const auto mesh = Meshes::BuildPullingTyre(shape, 48);
  struct Row {
    double n = 0, sx = 0, sa = 0, sxa = 0, sxx = 0;
    // Least-squares slope of angle over distance from the centre line. Points (0, 0) and (1, 2)
    // give (2*2 - 1*2) / (2*1 - 1*1) = 2. An empty row would divide zero by zero, hence the counts
    // asserted before it is used.
    double Slope() const { return (n * sxa - sx * sa) / (n * sxx - sx * sx); }
  } right, left;
  for (const MeshVertex& v : mesh->vertices) {
    const float r = std::sqrt(v.position.y * v.position.y + v.position.z * v.position.z);
    if (std::abs(r - 0.5f) > 2e-3f) continue;  // lug tops only
    // Zero at the top of the tyre (+y), growing towards +z.
    const float angle = std::atan2(v.position.z, v.position.y);
    const bool is_right = v.position.x > 0;
    // Each window opens 0.2 rad before its lug starts and is 1 rad wide. Lugs of one row are 2π/3,
    // about 2.09 rad, apart, so the next one stays out of the fit.
    const float from = is_right ? -0.2f : 0.85f;
    if (angle < from || angle > from + 1.0f) continue;  // the first lug of each row
    Row& row = is_right ? right : left;
    // Folding both sides onto |x| makes a V give two positive slopes, where a plain diagonal gives
    // one of each sign.
    const double ax = std::abs(v.position.x);
    row.n += 1;
    row.sx += ax;
    row.sa += angle;
    row.sxa += ax * angle;
    row.sxx += ax * ax;
  }
  ASSERT_GT(right.n, 10);
  ASSERT_GT(left.n, 10);
  EXPECT_GT(right.Slope(), 0.5);
  EXPECT_GT(left.Slope(), 0.5);
}

TEST(HeightField, FollowsTheGridAndFacesUpOnSlopes) {
  HeightGrid grid = HeightGrid::Flat(5, 4, 2.0f, {10, 1, -3});
  for (int r = 0; r < grid.rows; ++r)
    for (int c = 0; c < grid.columns; ++c)
      grid.At(c, r) = 0.5f * static_cast<float>(c);  // rises along +x
  const auto mesh = Meshes::BuildHeightField(grid);
  EXPECT_EQ(mesh->vertices.size(), 20u);
  EXPECT_EQ(mesh->triangleCount(), (5 - 1) * (4 - 1) * 2);
  EXPECT_EQ(TrianglesFacingAwayFromTheirNormals(*mesh), 0);
  for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
    const Vector3 a = mesh->vertices[mesh->indices[i]].position;
    const Vector3 b = mesh->vertices[mesh->indices[i + 1]].position;
    const Vector3 c = mesh->vertices[mesh->indices[i + 2]].position;
    EXPECT_GT(glm::cross(b - a, c - a).y, 0) << "every triangle faces the sky";
  }
  // With 5 by 4 points, vertex 6 is an interior one whether they are stored by rows or by columns.
  // The slope is 0.5 per 2.0, so the normal leans along (-0.25, 1, 0).
  const Vector3 n = mesh->vertices[6].normal;
  EXPECT_LT(n.x, 0) << "a slope rising to +x leans its normal to -x";
  EXPECT_NEAR(n.z, 0, 1e-5f);
  EXPECT_NEAR(mesh->bounds().min.x, 10, 1e-5f);
  EXPECT_NEAR(mesh->bounds().max.x, 18, 1e-5f);
  // The origin's height of 1 plus the last column's 0.5 * 4.
  EXPECT_NEAR(mesh->bounds().max.y, 1 + 2.0f, 1e-5f);
}

TEST(HeightGrid, SamplesBetweenPointsAndClampsOutside) {
  HeightGrid grid = HeightGrid::Flat(3, 3, 1.0f, {0, 2, 0});
  grid.At(1, 1) = 1;
  // The base height is 2 and the middle point is raised to 3. At (0.5, 0.5) it has a quarter of
  // the weight, giving 2.25, where splitting the cell into triangles would give 2 or 2.5. Points
  // outside take the nearest edge's height.
  const struct {
    float x, z, expected;
  } cases[] = {{1, 1, 3}, {0.5f, 1, 2.5f}, {0.5f, 0.5f, 2.25f}, {-5, 1, 2}, {1, 9, 2}, {2, 2, 2}};
  for (const auto& c : cases)
    EXPECT_NEAR(grid.Sample(c.x, c.z), c.expected, 1e-5f) << c.x << "," << c.z;
}

TEST(Bounds, TransformedContainsEveryTransformedCorner) {
  const Bounds box{{-1, -0.5f, 0}, {2, 0.5f, 3}};
  const Matrix4 cases[] = {
      Matrix4(1),
      glm::translate(Matrix4(1), {5, -2, 7}),
      glm::rotate(Matrix4(1), 0.7f, glm::normalize(Vector3(1, 2, 3))),
      glm::scale(glm::rotate(glm::translate(Matrix4(1), {1, 1, 1}), 2.0f, Vector3(0, 1, 0)),
                 {3, 0.5f, 2}),
  };
  for (const Matrix4& m : cases) {
    const Bounds out = box.Transformed(m);
    for (int i = 0; i < 8; ++i) {
      // The bits of i pick max or min per axis: i = 5 gives max x, min y, max z, or (2, -0.5, 3).
      const Vector3 corner(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                           i & 4 ? box.max.z : box.min.z);
      const Vector3 p = Vector3(m * Vector4(corner, 1));
      // The small margin absorbs float rounding; only containment is tested, not how tight the box
      // is.
      const Bounds grown{out.min - Vector3(1e-4f), out.max + Vector3(1e-4f)};
      EXPECT_TRUE(grown.Contains(p));
    }
  }
}

TEST(MeshAppend, MirroringKeepsFacesOutward) {
  Mesh mesh;
  // A mirror has a negative determinant and reverses winding, so Append must swap the index order
  // back or the volume comes out as -1.
  mesh.Append(*Meshes::Box(), glm::scale(Matrix4(1), {-1, 1, 1}));
  EXPECT_NEAR(SignedVolume(mesh), 1.0f, 1e-4f);
  EXPECT_EQ(TrianglesFacingAwayFromTheirNormals(mesh), 0);
}

TEST(PackedColours, RoundTripToTheNearestByte) {
  const Color c{0.2f, 0.5f, 1.0f, 0.0f};
  const Color back = UnpackColor(PackColor(c));
  // Rounding to the nearest of 255 steps errs by at most half a step; 0.5 falls at 127.5, right on
  // that limit. The ends 0 and 1 must come back exactly.
  EXPECT_NEAR(back.r, 0.2f, 0.5f / 255 + 1e-6f);
  EXPECT_NEAR(back.g, 0.5f, 0.5f / 255 + 1e-6f);
  EXPECT_EQ(back.b, 1.0f);
  EXPECT_EQ(back.a, 0.0f);
  EXPECT_EQ(PackColor({1, 0, 0, 0}), 0xffu) << "red in the lowest byte";
}

}  // namespace
}  // namespace fp
