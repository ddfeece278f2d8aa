#pragma once

// Helpers the procedural shapes share. Every helper orients its triangles
// from a normal it is told or from the vertex normals, so a builder cannot
// wind a face the wrong way round.
#include "engine/render/mesh.h"

namespace fp::Meshes {

// Adds quad a-b-c-d (in either winding) so that it faces `normal`.
void AddQuadFacing(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d, Vector3 normal);
// Adds a quad or triangle facing the way its vertex normals point.
void AddQuadByNormals(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void AddTriangleByNormals(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c);
// A ring of `segments` quads round +y: radius, from y0 to y1; `outward` is +1
// for the outside of a pipe and -1 for its inside.
void AddRing(Mesh& mesh, int segments, float radius, float y0, float y1, float outward);
// A flat annulus (a disc when inner is 0) at height y, facing +y or -y.
void AddDisc(Mesh& mesh, int segments, float inner, float outer, float y, float facing);
// Drops triangles with (nearly) no area, such as those at a sphere's poles.
void RemoveDegenerateTriangles(Mesh& mesh);

}  // namespace fp::Meshes
