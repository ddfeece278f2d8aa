/*
 * Holds the GLSL text of the renderer's programs and joins it into a vertex and a fragment source
 * on request. The mesh programs share one vertex shader and one fragment body, varied by defines;
 * the screen passes share a fullscreen triangle; shadows and particles have their own pairs. Scene
 * shaders write linear light unless the frame block tells them to tone-map, and the post shaders
 * carry that light through to display colours. Nothing here calls GL, so a mistake in the text
 * shows only when a program is built. Uniform names and attribute locations are a contract with
 * the code that draws.
 */
#include "engine/render/gl/shaders.h"

namespace fp::gl {
namespace {

// Shared by every stage: precision for ES, the frame's uniform block and the
// tone curve. The block layout must match FrameUniforms in gl_renderer.cpp.
const char* kCommon = R"(
#ifdef GL_ES
precision highp float;
precision highp int;
precision highp sampler2D;
precision highp sampler2DShadow;
#endif
layout(std140) uniform Frame {
  mat4 u_view_proj;
  mat4 u_view;
  mat4 u_shadow_matrix;
  vec4 u_camera_pos;     // xyz; w: time in s
  vec4 u_light_dir;      // xyz: towards the light; w: 1 with a light
  vec4 u_light_color;    // linear rgb times intensity; a: shadow strength
  vec4 u_ambient;        // linear rgb
  vec4 u_fog;            // linear rgb; a: density per m
  vec4 u_sky_zenith;     // linear
  vec4 u_sky_horizon;
  vec4 u_sky_ground;
  vec4 u_shadow_params;  // x: on; y: one texel in uv; z, w: fade from and to, m
  vec4 u_shadow_params2; // x: taps; y: normal offset, m; z: depth bias
  vec4 u_output;         // x: 1 tone-maps here (no post pass); y: exposure
  vec4 u_cam_right;
  vec4 u_cam_up;
  vec4 u_local_count;    // x: spot and point lights in use
  vec4 u_local_pos[16];  // xyz: world position; w: 1 / range^2
  vec4 u_local_color[16];  // linear rgb times intensity; a: a spot's cos where its edge fades in, 2 for a point light
  vec4 u_local_dir[16];  // xyz: where a spot shines; w: cos of the cone's outer edge
};
vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
// Narkowicz's fit of the ACES film curve, then display gamma.
vec3 ToneMap(vec3 c) {
  c *= u_output.y;
  c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
  return pow(c, vec3(1.0 / 2.2));
}
vec3 ApplyFog(vec3 c, vec3 world) {
  float d = u_fog.a * length(world - u_camera_pos.xyz);
  return mix(u_fog.rgb, c, exp(-d * d));
}
vec3 SkyGradient(vec3 dir) {
  float h = dir.y;
  if (h >= 0.0) return mix(u_sky_horizon.rgb, u_sky_zenith.rgb, pow(h, 0.5));
  return mix(u_sky_horizon.rgb, u_sky_ground.rgb, clamp(-h * 6.0, 0.0, 1.0));
}
)";

// Meshes: instanced, the model matrix arrives as four attribute columns.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
uniform vec4 u_tex_st;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_local;
void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 world = model * vec4(a_position, 1.0);
  // Normals through a scaled matrix: divide by the squared axis lengths
  // (the inverse transpose for matrices without shear).
  mat3 m = mat3(model);
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  v_normal = m * (a_normal / max(s2, vec3(1e-8)));
  v_world = world.xyz;
  v_uv = a_uv * u_tex_st.xy + u_tex_st.zw;
  v_color = vec4(ToLinear(a_color.rgb), a_color.a);
  v_local = a_position;
  gl_Position = u_view_proj * world;
}
)";

// One body for the lit, terrain, tyre and unlit programs. Sunlight is a diffuse term plus a
// highlight whose exponent runs from 2 at smoothness 0 to 2048 at 1, with a factor that brightens
// it as it narrows. ShadowAt returns 1 for lit, also beyond the shadow distance or outside the
// map, so missing data never darkens. It takes 12 samples above 8 taps, one below 2 and otherwise
// 4. Opacity comes from the material and texture alone; the vertex alpha does not reach it.
// Emission is added after lighting, so shadows leave it alone, but fog covers it.
const char* kSurfaceFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_local;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_main_tex;
uniform sampler2D u_splat_tex;
uniform sampler2DShadow u_shadow_map;
uniform vec4 u_color;     // linear rgb, alpha
uniform vec4 u_emission;  // linear rgb
uniform vec4 u_surface;   // x: smoothness; y: metallic; z: bump power; w: lights
uniform vec4 u_flags;     // x: receives shadows; y: splat tiling; z: double-sided

const vec2 kTaps[12] = vec2[12](
  vec2(-0.326, -0.406), vec2(-0.840, -0.074), vec2(-0.696, 0.457), vec2(-0.203, 0.621),
  vec2(0.962, -0.195), vec2(0.473, -0.480), vec2(0.519, 0.767), vec2(0.185, -0.893),
  vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));

float ShadowAt(vec3 world, vec3 n, float ndl) {
  if (u_shadow_params.x < 0.5 || u_flags.x < 0.5) return 1.0;
  float dist = length(world - u_camera_pos.xyz);
  if (dist > u_shadow_params.w) return 1.0;
  // Push the lookup off the surface along its normal, more where the light grazes it.
  vec3 p = world + n * u_shadow_params2.y * (1.0 - 0.5 * ndl);
  vec4 s = u_shadow_matrix * vec4(p, 1.0);
  vec3 uvz = s.xyz / s.w * 0.5 + 0.5;
  if (uvz.x <= 0.0 || uvz.x >= 1.0 || uvz.y <= 0.0 || uvz.y >= 1.0 || uvz.z >= 1.0) return 1.0;
  uvz.z -= u_shadow_params2.z;
  float texel = u_shadow_params.y;
  float lit = 0.0;
  if (u_shadow_params2.x > 8.0) {
    for (int i = 0; i < 12; ++i)
      lit += texture(u_shadow_map, vec3(uvz.xy + kTaps[i] * texel * 2.2, uvz.z));
    lit /= 12.0;
  } else if (u_shadow_params2.x < 2.0) {
    lit = texture(u_shadow_map, uvz);
  } else {
    for (int i = 0; i < 4; ++i) {
      vec2 o = vec2(float(i % 2) - 0.5, float(i / 2) - 0.5) * texel * 1.5;
      lit += texture(u_shadow_map, vec3(uvz.xy + o, uvz.z));
    }
    lit *= 0.25;
  }
  float fade = smoothstep(u_shadow_params.z, u_shadow_params.w, dist);
  return mix(1.0, mix(1.0, lit, u_light_color.a), 1.0 - fade);
}

#ifdef TYRE
// Fine moulded ribs of the rubber, as a height, turned into a normal with the
// screen-space slope of that height.
vec3 RubberNormal(vec3 n, float power) {
  float ang = atan(v_local.z, v_local.y);
  float h = sin(v_local.x * 260.0) * 0.5 + sin(ang * 180.0 + v_local.x * 40.0) * 0.5;
  h *= 0.0016 * power;
  vec3 dpdx = dFdx(v_world);
  vec3 dpdy = dFdy(v_world);
  float dhdx = dFdx(h);
  float dhdy = dFdy(h);
  vec3 r1 = cross(dpdy, n);
  vec3 r2 = cross(n, dpdx);
  float det = dot(dpdx, r1);
  vec3 grad = sign(det) * (dhdx * r1 + dhdy * r2);
  return normalize(abs(det) * n - grad);
}
#endif

void main() {
  vec3 n = normalize(v_normal);
  if (u_flags.z > 0.5 && !gl_FrontFacing) n = -n;
  vec4 tex = texture(u_main_tex, v_uv);
#ifdef TERRAIN
  vec4 splat = texture(u_splat_tex, v_uv * u_flags.y);
  tex = mix(tex, splat, v_color.a);
  vec3 albedo = u_color.rgb * tex.rgb * v_color.rgb;
#else
  vec3 albedo = u_color.rgb * tex.rgb * v_color.rgb;
#endif
  float smoothness = u_surface.x;
  float metallic = u_surface.y;
#ifdef TYRE
  n = RubberNormal(n, u_surface.z);
#endif
  vec3 v = normalize(u_camera_pos.xyz - v_world);
  vec3 color;
#ifdef UNLIT
  color = albedo;
#else
  vec3 l = u_light_dir.xyz;
  float ndl = max(dot(n, l), 0.0) * u_light_dir.w;
  float ndv = max(dot(n, v), 1e-3);
  vec3 f0 = mix(vec3(0.04), albedo, metallic);
  vec3 diffuse = albedo * (1.0 - metallic);
  // Light from the sky above is stronger than light bounced off the ground.
  float hemi = mix(0.55, 1.0, n.y * 0.5 + 0.5);
  vec3 fresnel_v = f0 + (1.0 - f0) * pow(1.0 - ndv, 5.0) * smoothness;
  color = diffuse * u_ambient.rgb * hemi;
  color += SkyGradient(reflect(-v, n)) * fresnel_v * (0.15 + 0.85 * smoothness * smoothness) *
           min(1.0, dot(u_ambient.rgb, vec3(0.333)) * 2.5);
  float shadow = ShadowAt(v_world, n, ndl);
  vec3 h = normalize(l + v);
  float power = exp2(10.0 * smoothness + 1.0);
  float spec = pow(max(dot(n, h), 0.0), power) * (power + 8.0) / 25.0;
  vec3 f = f0 + (1.0 - f0) * pow(1.0 - max(dot(h, v), 0.0), 5.0);
#ifdef TYRE
  // "_Lights": the sheen of rubber worked hot on the track.
  spec *= 1.0 + 6.0 * u_surface.w;
  color += u_light_color.rgb * pow(1.0 - ndv, 3.0) * u_surface.w * 0.6 * shadow;
#endif
  color += (diffuse + f * spec) * u_light_color.rgb * ndl * shadow;
  // Floodlights and headlights: a smooth fall-off to nothing at their range, and a spot's
  // soft cone edge, so each throws a pool of light.
  int locals = int(u_local_count.x);
  for (int i = 0; i < 16; ++i) {
    if (i >= locals) break;
    vec3 to = u_local_pos[i].xyz - v_world;
    float d2 = dot(to, to);
    float fall = clamp(1.0 - d2 * u_local_pos[i].w, 0.0, 1.0);
    if (fall <= 0.0) continue;
    vec3 li = to * inversesqrt(max(d2, 1e-4));
    float atten = fall * fall / (1.0 + 8.0 * d2 * u_local_pos[i].w);
    if (u_local_color[i].a < 1.5)
      atten *= smoothstep(u_local_dir[i].w, u_local_color[i].a, dot(-li, u_local_dir[i].xyz));
    float lndl = max(dot(n, li), 0.0);
    vec3 lh = normalize(li + v);
    float lspec = pow(max(dot(n, lh), 0.0), power) * (power + 8.0) / 25.0;
    color += (diffuse + f0 * lspec) * u_local_color[i].rgb * lndl * atten;
  }
#endif
  color += u_emission.rgb;
  color = ApplyFog(color, v_world);
  if (u_output.x > 0.5) color = ToneMap(color);
  o_color = vec4(color, u_color.a * tex.a);
}
)";

// Reads the model matrix from the same locations, 4 to 7, as the mesh vertex shader, so both
// passes can use one vertex array per mesh. The light matrix is a uniform of its own, but it is
// set from the same view-projection as u_shadow_matrix in the frame block. The two must stay
// equal, and the position must be transformed as in kMeshVertex, or lookups would compare depths
// at the wrong place.
const char* kShadowVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
uniform mat4 u_light_vp;
void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  gl_Position = u_light_vp * (model * vec4(a_position, 1.0));
}
)";

// Depth is written by the rasteriser, so there is nothing to compute. No texture is read either,
// which means that a caster's transparent texels still cast a shadow.
const char* kShadowFragment = R"(
void main() {}
)";

// A triangle that covers the screen, from the vertex index alone.
const char* kFullscreenVertex = R"(
out vec2 v_uv;
out vec2 v_ndc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_ndc = p;
  v_uv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojects each pixel onto the far plane and takes the direction from the camera, then layers
// gradient, stars or sun, clouds and haze. At a star density of 1, about 8 in 100 grid cells hold
// a star. The sun's disc is full inside 0.8 of its radius and soft outside that; a radius of 0
// hides disc and moon. Clouds divide by h + 0.12, which stays finite at the horizon. Their
// threshold falls with cover: 0.72 at 0, 0.5 at one half, 0.28 at 1. Haze is full at the horizon
// and gone where the direction's height reaches 0.22, roughly 13 degrees up.
const char* kSkyFragment = R"(
in vec2 v_uv;
in vec2 v_ndc;
layout(location = 0) out vec4 o_color;
uniform mat4 u_inv_view_proj;
uniform vec4 u_sun_color;     // linear; a: disc radius in radians
uniform vec4 u_sky_params;    // x: glow; y: cloud cover; z: stars; w: moon phase
uniform vec4 u_cloud_color;   // linear; a: 1 draws clouds
uniform vec4 u_sky_flags;     // x: night; y: haze at the horizon, 0..1

float Hash(vec3 p) {
  p = fract(p * 0.3183099 + vec3(0.71, 0.113, 0.419));
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float Hash2(vec2 p) { return Hash(vec3(p, 0.5)); }
float Noise2(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(Hash2(i), Hash2(i + vec2(1.0, 0.0)), f.x),
             mix(Hash2(i + vec2(0.0, 1.0)), Hash2(i + vec2(1.0, 1.0)), f.x), f.y);
}
float Fbm(vec2 p) {
  float s = 0.0;
  float a = 0.5;
  for (int i = 0; i < 5; ++i) {
    s += a * Noise2(p);
    p = p * 2.03 + vec2(1.7, 9.2);
    a *= 0.5;
  }
  return s;
}

vec3 Moon(vec3 dir, vec3 l, float radius, float phase) {
  vec3 up = abs(l.y) > 0.95 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);
  vec3 ax = normalize(cross(up, l));
  vec3 ay = cross(l, ax);
  vec2 q = vec2(dot(dir, ax), dot(dir, ay)) / radius;
  float r2 = dot(q, q);
  if (r2 > 1.0 || dot(dir, l) < 0.0) return vec3(0.0);
  vec3 sn = vec3(q, sqrt(1.0 - r2));
  // The sunlit part: full at phase 1, a thin crescent near 0.
  float a = (1.0 - phase) * 3.14159;
  vec3 sun = vec3(sin(a), 0.2 * sin(a), cos(a));
  float lit = smoothstep(-0.05, 0.1, dot(sn, sun));
  float maria = 0.75 + 0.25 * Noise2(q * 3.0 + vec2(4.0, 1.0));
  float edge = smoothstep(1.0, 0.9, r2);
  return vec3(1.0, 0.98, 0.92) * (0.03 + lit * maria) * edge;
}

void main() {
  vec4 far = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - u_camera_pos.xyz);
  vec3 color = SkyGradient(dir);
  vec3 l = u_light_dir.xyz;
  float c = dot(dir, l);
  float h = dir.y;
  bool night = u_sky_flags.x > 0.5;
  if (night) {
    // Stars: one chance in each cell of a grid round the viewer, dimmer low down.
    vec3 p = dir * 260.0;
    vec3 cell = floor(p);
    float pick = Hash(cell);
    float density = u_sky_params.z;
    if (pick > 1.0 - 0.08 * density && h > 0.0) {
      vec3 jitter = vec3(Hash(cell + 1.3), Hash(cell + 2.7), Hash(cell + 5.1)) - 0.5;
      vec3 centre = cell + 0.5 + jitter * 0.6;
      float d = length(p - centre);
      float bright = pow(Hash(cell + 9.1), 6.0) * 5.0 + 0.4;
      float twinkle = 0.8 + 0.2 * sin(u_camera_pos.w * (2.0 + 3.0 * pick) + pick * 50.0);
      float fade = smoothstep(0.38, 0.0, d) * smoothstep(0.0, 0.25, h);
      color += vec3(0.9, 0.93, 1.0) * bright * twinkle * fade;
    }
    // A faint band of the galaxy across the sky.
    float band = exp(-pow(dot(dir, normalize(vec3(0.3, 0.55, 0.78))) * 4.0, 2.0));
    float dust = 0.4 + 0.6 * Fbm(dir.xz * 9.0 + dir.y * 4.0);
    color += vec3(0.05, 0.055, 0.07) * band * density * dust * smoothstep(0.0, 0.3, h);
    if (u_sun_color.a > 0.0) {
      color += Moon(dir, l, u_sun_color.a, u_sky_params.w) * u_sun_color.rgb * 3.0;
      color += u_sun_color.rgb * pow(max(c, 0.0), 200.0) * u_sky_params.x * 0.6;
    }
  } else {
    if (u_sun_color.a > 0.0) {
      float disc = smoothstep(cos(u_sun_color.a), cos(u_sun_color.a * 0.8), c);
      color += u_sun_color.rgb * disc * 30.0;
    }
    float glow = pow(max(c, 0.0), 6.0) * 0.25 + pow(max(c, 0.0), 60.0) * 0.8;
    color += u_sun_color.rgb * glow * u_sky_params.x;
  }
  if (u_cloud_color.a > 0.5 && h > 0.0) {
    // Clouds on a flat layer overhead, thinning out towards the horizon.
    vec2 uv = dir.xz / (h + 0.12) * 1.6 + vec2(u_camera_pos.w * 0.004, u_camera_pos.w * 0.001);
    float n = Fbm(uv);
    float cover = u_sky_params.y;
    float lower = mix(0.72, 0.28, cover);
    float cloud = smoothstep(lower, lower + 0.22, n) * smoothstep(0.0, 0.18, h);
    float lit = 0.75 + 0.35 * pow(max(c, 0.0), 4.0);
    vec3 cc = u_cloud_color.rgb * lit * mix(1.0, 0.7, smoothstep(0.6, 1.0, n));
    color = mix(color, cc, cloud * 0.92);
  }
  // Haze: the sky near the horizon takes the fog's colour, so far terrain melts into it.
  float haze = u_sky_flags.y * (1.0 - smoothstep(0.0, 0.22, abs(h)));
  color = mix(color, u_fog.rgb, haze);
  if (u_output.x > 0.5) color = ToneMap(color);
  o_color = vec4(color, 1.0);
}
)";

// Places a quad corner in the plane of the camera's right and up axes, after turning it by the
// angle in i_rot.x. Corners are at 0.5 from the centre, so a size of 2 reaches 1 m to each side.
// The texture coordinates come from the unturned corner, which makes the picture rotate with the
// quad. Locations 4 to 6 must match the three pointers that DrawParticleBatch sets. The instance
// colour is converted to linear here, while its alpha is passed on as it is.
const char* kParticleVertex = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 4) in vec4 i_pos_size;
layout(location = 5) in vec4 i_color;
layout(location = 6) in vec4 i_rot;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_world;
void main() {
  float c = cos(i_rot.x);
  float s = sin(i_rot.x);
  vec2 r = vec2(c * a_corner.x - s * a_corner.y, s * a_corner.x + c * a_corner.y);
  vec3 world = i_pos_size.xyz + (u_cam_right.xyz * r.x + u_cam_up.xyz * r.y) * i_pos_size.w;
  v_uv = a_corner + 0.5;
  v_color = vec4(ToLinear(i_color.rgb), i_color.a);
  v_world = world;
  gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

// Particles take no light or shadow, just texture, colours and fog. With a fog density of 0.01 per
// m, a sprite 100 m away has d = 1 and keeps about 37 percent of its colour. For additive sprites
// the remainder must go to black: mixing in the fog colour would add it to the picture once per
// sprite. Black also stays black through ToneMap, so the rule holds when tone mapping happens
// here. The colour is not multiplied by alpha, because the blend function does that.
const char* kParticleFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec3 v_world;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_main_tex;
uniform vec4 u_color;
uniform vec4 u_flags;  // x: 1 additive
void main() {
  vec4 c = texture(u_main_tex, v_uv) * v_color * u_color;
  float d = u_fog.a * length(v_world - u_camera_pos.xyz);
  float keep = exp(-d * d);
  vec3 rgb = c.rgb;
  if (u_flags.x > 0.5) {
    rgb *= keep;  // added light fades out in fog rather than turning fog-coloured
  } else {
    rgb = mix(u_fog.rgb, rgb, keep);
  }
  if (u_output.x > 0.5) rgb = ToneMap(rgb);
  o_color = vec4(rgb, c.a);
}
)";

// Ambient occlusion from the depth buffer alone, at half resolution.
const char* kSsaoFragment = R"(
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_depth;
uniform vec4 u_proj;    // x: near; y: far; z: tan(fov/2) * aspect; w: tan(fov/2)
uniform vec4 u_ao;      // x: radius, m; y: intensity; zw: one texel of the depth, uv

vec3 ViewPos(vec2 uv) {
  float ndc = texture(u_depth, uv).r * 2.0 - 1.0;
  float n = u_proj.x;
  float f = u_proj.y;
  float z = 2.0 * f * n / ((f + n) - ndc * (f - n));
  return vec3((uv * 2.0 - 1.0) * u_proj.zw * z, z);
}

// Hemisphere samples round +z (the surface normal), more of them close in.
const vec3 kKernel[12] = vec3[12](
  vec3(0.12, 0.05, 0.10), vec3(-0.18, 0.10, 0.16), vec3(0.05, -0.22, 0.20),
  vec3(0.30, 0.18, 0.12), vec3(-0.25, -0.30, 0.28), vec3(0.40, -0.10, 0.35),
  vec3(-0.10, 0.45, 0.30), vec3(0.52, 0.30, 0.42), vec3(-0.55, 0.20, 0.40),
  vec3(0.15, -0.65, 0.45), vec3(-0.40, -0.55, 0.60), vec3(0.65, 0.45, 0.55));

void main() {
  vec3 p = ViewPos(v_uv);
  if (p.z > u_proj.y * 0.99) { o_color = vec4(1.0); return; }
  vec3 px = ViewPos(v_uv + vec2(u_ao.z, 0.0)) - p;
  vec3 py = ViewPos(v_uv + vec2(0.0, u_ao.w)) - p;
  vec3 nx = ViewPos(v_uv - vec2(u_ao.z, 0.0)) - p;
  vec3 ny = ViewPos(v_uv - vec2(0.0, u_ao.w)) - p;
  // The shorter step on each axis avoids normals bent across silhouettes.
  vec3 dx = abs(px.z) < abs(nx.z) ? px : -nx;
  vec3 dy = abs(py.z) < abs(ny.z) ? py : -ny;
  vec3 n = normalize(cross(dx, dy));
  if (dot(n, p) > 0.0) n = -n;
  // A rotation per pixel from a 4x4 pattern that the blur pass averages away.
  vec2 cell = mod(gl_FragCoord.xy, 4.0);
  float a = (cell.x * 4.0 + cell.y) * 0.3927;
  vec3 t = normalize(vec3(cos(a), sin(a), 0.0) - n * dot(vec3(cos(a), sin(a), 0.0), n));
  vec3 b = cross(n, t);
  float occlusion = 0.0;
  for (int i = 0; i < 12; ++i) {
    vec3 s = p + (t * kKernel[i].x + b * kKernel[i].y + n * kKernel[i].z) * u_ao.x;
    vec2 suv = (s.xy / (s.z * u_proj.zw)) * 0.5 + 0.5;
    float scene = ViewPos(suv).z;
    float range = smoothstep(0.0, 1.0, u_ao.x / max(abs(p.z - scene), 1e-3));
    occlusion += (scene < s.z - 0.03 ? 1.0 : 0.0) * range;
  }
  float ao = 1.0 - occlusion / 12.0 * u_ao.y;
  o_color = vec4(clamp(ao, 0.0, 1.0), 0.0, 0.0, 1.0);
}
)";

// A plain average over 4 by 4 samples at offsets of -1.5, -0.5, 0.5 and 1.5 texels, so the window
// is centred on the pixel. Its size is tied to the occlusion pass, whose sample rotation repeats
// every 4 pixels both ways: the window takes in one full repeat, and the pattern cancels out.
// Changing one size without the other would leave a visible grid.
const char* kSsaoBlurFragment = R"(
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_source;
uniform vec4 u_texel;  // xy: one texel, uv
void main() {
  float sum = 0.0;
  for (int y = -2; y < 2; ++y)
    for (int x = -2; x < 2; ++x)
      sum += texture(u_source, v_uv + (vec2(float(x), float(y)) + 0.5) * u_texel.xy).r;
  o_color = vec4(sum / 16.0, 0.0, 0.0, 1.0);
}
)";

const char* kBloomPrefilterFragment = R"(
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_source;
uniform vec4 u_texel;   // xy: one source texel; z: threshold; w: knee
void main() {
  vec3 c = vec3(0.0);
  c += texture(u_source, v_uv + vec2(-0.5, -0.5) * u_texel.xy).rgb;
  c += texture(u_source, v_uv + vec2(0.5, -0.5) * u_texel.xy).rgb;
  c += texture(u_source, v_uv + vec2(-0.5, 0.5) * u_texel.xy).rgb;
  c += texture(u_source, v_uv + vec2(0.5, 0.5) * u_texel.xy).rgb;
  c *= 0.25;
  float bright = max(c.r, max(c.g, c.b));
  // A soft knee, so surfaces just above the threshold glow a little, not all at once.
  float soft = clamp(bright - u_texel.z + u_texel.w, 0.0, 2.0 * u_texel.w);
  soft = soft * soft / (4.0 * u_texel.w + 1e-4);
  float contribution = max(soft, bright - u_texel.z) / max(bright, 1e-4);
  o_color = vec4(min(c * contribution, vec3(60.0)), 1.0);
}
)";

// The centre counts four times and each diagonal neighbour once, and the sum of 8 is divided out.
// Total brightness is therefore kept from level to level, while the corner samples widen the glow.
const char* kBloomDownFragment = R"(
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_source;
uniform vec4 u_texel;
void main() {
  vec3 c = texture(u_source, v_uv).rgb * 4.0;
  c += texture(u_source, v_uv + vec2(-1.0, -1.0) * u_texel.xy).rgb;
  c += texture(u_source, v_uv + vec2(1.0, -1.0) * u_texel.xy).rgb;
  c += texture(u_source, v_uv + vec2(-1.0, 1.0) * u_texel.xy).rgb;
  c += texture(u_source, v_uv + vec2(1.0, 1.0) * u_texel.xy).rgb;
  o_color = vec4(c / 8.0, 1.0);
}
)";

// The weights are 4 for the centre, 2 for each side and 1 for each corner, 16 together, so an even
// area keeps its value. The result is meant to be added to what the target already holds, so the
// blend state is part of how this shader works.
const char* kBloomUpFragment = R"(
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_source;
uniform vec4 u_texel;
void main() {
  // A tent filter over the coarser level; blending adds it onto the finer one.
  vec3 c = texture(u_source, v_uv).rgb * 4.0;
  c += (texture(u_source, v_uv + vec2(-1.0, 0.0) * u_texel.xy).rgb +
        texture(u_source, v_uv + vec2(1.0, 0.0) * u_texel.xy).rgb +
        texture(u_source, v_uv + vec2(0.0, -1.0) * u_texel.xy).rgb +
        texture(u_source, v_uv + vec2(0.0, 1.0) * u_texel.xy).rgb) * 2.0;
  c += texture(u_source, v_uv + vec2(-1.0, -1.0) * u_texel.xy).rgb +
       texture(u_source, v_uv + vec2(1.0, -1.0) * u_texel.xy).rgb +
       texture(u_source, v_uv + vec2(-1.0, 1.0) * u_texel.xy).rgb +
       texture(u_source, v_uv + vec2(1.0, 1.0) * u_texel.xy).rgb;
  o_color = vec4(c / 16.0, 1.0);
}
)";

// The order of the steps counts. Occlusion darkens the scene before bloom is added, so the glow
// itself is not darkened. Exposure applies with or without the film curve; without it, bright
// values simply clip at 1. The vignette works on display colours: with a strength of 0.4 the
// corners lose 40 percent, the middle of an edge on either axis 20 percent, and the centre
// nothing. Luma is computed last so that it matches the final colour. Occlusion and bloom are
// sampled only when switched on.
const char* kCompositeFragment = R"(
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_scene;
uniform sampler2D u_ao_tex;
uniform sampler2D u_bloom;
uniform vec4 u_post;    // x: tone map; y: ao on; z: bloom intensity; w: vignette
void main() {
  vec3 c = texture(u_scene, v_uv).rgb;
  if (u_post.y > 0.5) c *= texture(u_ao_tex, v_uv).r;
  if (u_post.z > 0.0) c += texture(u_bloom, v_uv).rgb * u_post.z;
  if (u_post.x > 0.5) {
    c = ToneMap(c);
  } else {
    c = pow(clamp(c * u_output.y, 0.0, 1.0), vec3(1.0 / 2.2));
  }
  if (u_post.w > 0.0) {
    vec2 d = v_uv - 0.5;
    c *= 1.0 - u_post.w * smoothstep(0.25, 0.85, dot(d, d) * 2.2);
  }
  // Luma in alpha for the anti-aliasing pass that may follow.
  o_color = vec4(c, dot(c, vec3(0.299, 0.587, 0.114)));
}
)";

// FXAA after Timothy Lottes' algorithm, the compact form: find the edge
// direction from the corners' luma and blend along it.
const char* kFxaaFragment = R"(
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_source;
uniform vec4 u_texel;  // xy: one source texel
void main() {
  vec2 px = u_texel.xy;
  float nw = texture(u_source, v_uv + vec2(-1.0, -1.0) * px).a;
  float ne = texture(u_source, v_uv + vec2(1.0, -1.0) * px).a;
  float sw = texture(u_source, v_uv + vec2(-1.0, 1.0) * px).a;
  float se = texture(u_source, v_uv + vec2(1.0, 1.0) * px).a;
  vec4 m = texture(u_source, v_uv);
  float lo = min(m.a, min(min(nw, ne), min(sw, se)));
  float hi = max(m.a, max(max(nw, ne), max(sw, se)));
  vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
  float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
  float rcp_min = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * rcp_min, vec2(-8.0), vec2(8.0)) * px;
  vec3 a = 0.5 * (texture(u_source, v_uv + dir * (1.0 / 3.0 - 0.5)).rgb +
                  texture(u_source, v_uv + dir * (2.0 / 3.0 - 0.5)).rgb);
  vec3 b = a * 0.5 + 0.25 * (texture(u_source, v_uv + dir * -0.5).rgb +
                             texture(u_source, v_uv + dir * 0.5).rgb);
  float lb = dot(b, vec3(0.299, 0.587, 0.114));
  o_color = vec4((lb < lo || lb > hi) ? a : b, 1.0);
}
)";

// The order is fixed by GLSL: the version line has to come before any other code, and the defines
// before the text whose #ifdef lines test them. The common part precedes the body because it sets
// the ES precisions and declares the frame block and functions that bodies use.
std::string Assemble(const std::string& version, const char* defines, const char* body) {
  return version + "\n" + defines + kCommon + body;
}

}  // namespace

// Returns the program's name with its two complete sources, built anew on each call. The version
// string is the whole first line, so the same text serves desktop GL and GLES; the ES-only parts
// are chosen by GL_ES inside it.
ShaderPair ShaderSources(Program program, const std::string& version) {
  // Gives the defines to both stages, although only the fragment body tests them now, so the
  // vertex shader could branch on the same names.
  const auto surface = [&](const char* name, const char* defines) {
    return ShaderPair{name, Assemble(version, defines, kMeshVertex),
                      Assemble(version, defines, kSurfaceFragment)};
  };
  // For passes without vertex data: the draw needs just three vertices and an empty vertex array.
  const auto screen = [&](const char* name, const char* fragment) {
    return ShaderPair{name, Assemble(version, "", kFullscreenVertex),
                      Assemble(version, "", fragment)};
  };
  switch (program) {
    case Program::lit:
      return surface("lit", "");
    // Here the vertex colour's alpha is the weight between the main texture at 0 and the splat
    // texture at 1.
    case Program::terrain:
      return surface("terrain", "#define TERRAIN 1\n");
    // The ribs follow the position within the mesh, with the angle measured round its x axis. They
    // therefore turn with the wheel, and a tyre mesh has to be modelled with its axle along x.
    case Program::tyre:
      return surface("tyre", "#define TYRE 1\n");
    // Skips lights, shadows and reflections but keeps texture, vertex colour, emission, fog and
    // tone mapping.
    case Program::unlit:
      return surface("unlit", "#define UNLIT 1\n");
    case Program::shadow_depth:
      return {"shadow_depth", Assemble(version, "", kShadowVertex),
              Assemble(version, "", kShadowFragment)};
    // The shared triangle lies at depth 1, so the sky passes a less-or-equal test only where no
    // mesh was drawn.
    case Program::sky:
      return screen("sky", kSkyFragment);
    case Program::particles:
      return {"particles", Assemble(version, "", kParticleVertex),
              Assemble(version, "", kParticleFragment)};
    // Works back from stored depth to view positions using the near and far distances. Pixels
    // beyond 99 percent of the far distance return 1 at once, so the sky is never darkened.
    case Program::ssao:
      return screen("ssao", kSsaoFragment);
    case Program::ssao_blur:
      return screen("ssao_blur", kSsaoBlurFragment);
    case Program::bloom_prefilter:
      return screen("bloom_prefilter", kBloomPrefilterFragment);
    case Program::bloom_down:
      return screen("bloom_down", kBloomDownFragment);
    case Program::bloom_up:
      return screen("bloom_up", kBloomUpFragment);
    case Program::composite:
      return screen("composite", kCompositeFragment);
    // Finds edges from the alpha channel, so its source must be the output of the composite pass,
    // which stores luma there.
    case Program::fxaa:
      return screen("fxaa", kFxaaFragment);
    // Marks the number of programs and has no source. Listing it instead of a default lets
    // compilers that check enum switches point out a new program without a case.
    case Program::count:
      break;
  }
  // Reached only for a value that names no program; both stages are empty. The loops over programs
  // stop before `count` and do not get here.
  return {"none", "", ""};
}

}  // namespace fp::gl
