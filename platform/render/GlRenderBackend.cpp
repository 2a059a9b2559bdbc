// OpenGL 3.3 core backend, and WebGL 2 (OpenGL ES 3.0) in the browser build: the calls are
// the part the two share, and each shader is one source that both compile, behind the
// version line of its build.
#include "platform/render/GlRenderBackend.hpp"

#include "platform/render/LeakCheck.hpp"
#include "platform/render/PngFile.hpp"
#include "platform/render/Window.hpp"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace sc {

namespace {

// GLSL ES wants the precision of floats and shadow samplers said; desktop GLSL takes the
// same words and ignores them.
#ifdef __EMSCRIPTEN__
#define SC_GLSL_VERSION "#version 300 es\n"
#else
#define SC_GLSL_VERSION "#version 330 core\n"
#endif
// The compiler joins the adjacent string literals, so the version line comes out ahead of the
// precision lines and the shader body. GLSL accepts #version only before any other statement.
#define SC_GLSL SC_GLSL_VERSION "precision highp float;\nprecision highp sampler2DShadow;\n"

// Locations 0, 1 and 8 are read per vertex from the mesh's own buffer, 2 to 7 per instance from
// the instance buffer. The numbers are repeated in Upload and DrawMeshBatches and have to change
// together with them. The world matrix takes four locations because an attribute holds at most
// four floats, one column each.
const char* kMeshVertex = SC_GLSL R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aWorld0;
layout(location = 3) in vec4 aWorld1;
layout(location = 4) in vec4 aWorld2;
layout(location = 5) in vec4 aWorld3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aParams;
layout(location = 8) in vec4 aVertexColor;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uNormalOffset;
out vec3 vNormal;
out vec4 vColor;
out vec4 vParams;
out vec3 vWorld;
out vec3 vShadow;
void main() {
    mat4 world = mat4(aWorld0, aWorld1, aWorld2, aWorld3);
    vec4 wp = world * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * wp;
    // Inverse transpose keeps normals perpendicular under non-uniform scale (flat ground pieces).
    vNormal = transpose(inverse(mat3(world))) * aNormal;
    vColor = aColor * aVertexColor;
    vParams = aParams;
    vWorld = wp.xyz;
    // Looked up a little off the surface, so that a face does not shadow itself.
    vec3 lp = (uLightViewProjection * vec4(wp.xyz + normalize(vNormal) * uNormalOffset, 1.0)).xyz;
    vShadow = lp * 0.5 + 0.5;
}
)";

// Built in variants (SHADOWS, PATTERN, TAPS defined ahead of it): a software rasterizer
// runs every instruction for every pixel, taken branch or not, so what a mesh does not
// need is left out of its program.
const char* kMeshFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in vec4 vParams;
in vec3 vWorld;
in vec3 vShadow;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowSpread;
out vec4 fragColor;

#if SHADOWS
// Taps on a rotated square; each is itself a filtered 2 x 2 comparison, so the edge fades
// over the square's width. Outside the map the border compares as lit.
float Lit() {
#if TAPS == 1
    return texture(uShadowMap, vShadow);
#else
    vec2 a = vec2(0.35, 0.94) * uShadowSpread, b = vec2(0.94, -0.35) * uShadowSpread;
    return 0.25 * (texture(uShadowMap, vec3(vShadow.xy + a, vShadow.z)) +
                   texture(uShadowMap, vec3(vShadow.xy - a, vShadow.z)) +
                   texture(uShadowMap, vec3(vShadow.xy + b, vShadow.z)) +
                   texture(uShadowMap, vec3(vShadow.xy - b, vShadow.z)));
#endif
}
#endif

// 0 or 1 in a checkerboard of unit squares, averaged over the pixel's footprint so that
// it fades to grey in the distance instead of shimmering.
float Checker(vec2 p) {
    vec2 w = fwidth(p) + 1e-4;
    vec2 i = 2.0 * (abs(fract((p - 0.5 * w) * 0.5) - 0.5) - abs(fract((p + 0.5 * w) * 0.5) - 0.5)) / w;
    return 0.5 - 0.5 * i.x * i.y;
}

void main() {
    if (vParams.y > 0.5) { // silhouette
        fragColor = vColor;
        return;
    }
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
#if SHADOWS
    diffuse *= Lit();
#endif
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 base = vColor.rgb;
#if PATTERN
    if (vParams.x > 0.0) base *= 1.0 - vParams.x * Checker(vWorld.xz * 0.5) * smoothstep(0.5, 0.9, n.y);
#endif
    fragColor = vec4(base * (ambient + uLightColor * diffuse), vColor.a);
}
)";

// Uses the same locations as the mesh shader for position and world matrix, so the vertex arrays
// made by Upload serve the shadow pass unchanged. The attributes it does not declare are simply
// not read.
const char* kDepthVertex = SC_GLSL R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aWorld0;
layout(location = 3) in vec4 aWorld1;
layout(location = 4) in vec4 aWorld2;
layout(location = 5) in vec4 aWorld3;
uniform mat4 uLightViewProjection;
void main() {
    gl_Position = uLightViewProjection * (mat4(aWorld0, aWorld1, aWorld2, aWorld3) * vec4(aPosition, 1.0));
}
)";

// Empty on purpose: the depth value is written without the shader's help, and the shadow
// framebuffer has no colour attachment.
const char* kDepthFragment = SC_GLSL R"(
void main() {}
)";

// One triangle over the whole viewport, at the far plane.
const char* kSkyVertex = SC_GLSL R"(
out float vHeight;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vHeight = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The gradient follows the height within the viewport, not the view direction: vHeight is 0 at the
// bottom edge and 1 at the top. The part of the triangle that reaches 2 is clipped away.
const char* kSkyFragment = SC_GLSL R"(
in float vHeight;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 fragColor;
void main() { fragColor = vec4(mix(uBottom, uTop, smoothstep(0.0, 1.0, vHeight)), 1.0); }
)";

// Shared by the plain and the text program, which is why it passes the outline on even though the
// plain fragment shader ignores it. Its locations match the attribute setup of blendVao in the
// constructor.
const char* kBlendVertex = SC_GLSL R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in float aOutlineWidth;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
out float vOutlineWidth;
void main() {
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
    vUv = aUv;
    vColor = aColor;
    vOutline = aOutline;
    vOutlineWidth = aOutlineWidth;
}
)";

// Colour is not multiplied by alpha here, since the blend function set in Render does that. With
// the 1 x 1 white texture the result is the vertex colour itself.
const char* kBlendFragment = SC_GLSL R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

// Distance-field text: the edge at 0.5, smoothed over about one pixel whatever the scale;
// the outline is a second edge further out.
const char* kTextFragment = SC_GLSL R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
in float vOutlineWidth;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    float d = texture(uTexture, vUv).r; // the font atlas has one channel
    float w = max(fwidth(d) * 0.7, 1e-3);
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    float outer = smoothstep(0.5 - vOutlineWidth - w, 0.5 - vOutlineWidth + w, d);
    fragColor = vec4(mix(vOutline.rgb, vColor.rgb, fill), mix(vOutline.a * outer, vColor.a, fill));
}
)";

// Returns a shader the caller must delete. On failure the shader is deleted and the driver's log,
// cut to the buffer's 1024 bytes, goes into the exception.
GLuint Compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

// Builds a program from two complete sources, each starting with its version line. The caller owns
// the returned program; failure to compile or link throws.
GLuint Link(const char* vertex, const char* fragment) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // A shader attached to a program is only marked for deletion here, and goes when the program
    // is deleted. This way nobody has to keep the two names.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string("shader program does not link: ") + log);
    }
    return p;
}

// GL names and state of one mesh. The vertex array and both buffers are created together, so a
// zero vao means none of them exists yet.
struct GpuMesh {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
    // Revision of the mesh data at the last upload; it means something only while `uploaded` is
    // true.
    std::uint32_t revision = 0;
    bool doubleSided = false;
    // Clearing this forces the data to be sent again while the GL names stay in use.
    bool uploaded = false;
};

// Uploads `bytes` into `buffer`, growing its storage only when needed; orphaning the old
// storage lets the driver keep drawing the previous frame while this one is written.
void Stream(GLenum target, GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
    // The buffer keeps its name when its storage is replaced, so vertex arrays that point at it
    // stay valid.
    glBindBuffer(target, buffer);
    // Growth at least doubles, to make reallocation rare: with 1000 bytes of capacity, 1200 bytes
    // give 2000, while 5000 bytes give exactly 5000.
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    // Runs on every call, even when nothing grew, because passing null is what detaches the old
    // storage. The bytes beyond those written next are undefined and must not be drawn.
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// A framebuffer with a colour renderbuffer and, for drawing, a depth one.
struct Target {
    // Zero means not created, which Destroy relies on.
    GLuint fbo = 0, color = 0, depth = 0;
    // Size in texels of the storage itself, so for a supersampled target it is the enlarged size.
    int width = 0, height = 0;

    // False when the driver refuses the combination (some offer fewer samples than they say).
    bool Create(int w, int h, int samples, bool withDepth) {
        // Releasing first lets the same target be created again, after a resize or when a first
        // choice of samples was refused.
        Destroy();
        width = w;
        height = h;
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        if (samples > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        // The target that is only blitted to and read back needs no depth, and skips this.
        if (withDepth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            if (samples > 1)
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
            else
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
        // Both checks are needed: storage refused for its sample count or for lack of memory shows
        // up as a GL error, an unusable combination of attachments as an incomplete status.
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                  glGetError() == GL_NO_ERROR;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ok;
    }
    // Zeroing the names makes a second call harmless, and so makes Create usable on a fresh
    // target. Width and height keep their last values.
    void Destroy() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteRenderbuffers(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        fbo = color = depth = 0;
    }
};

// Used for the blended programs, which differ in their fragment shader but share the vertex shader
// and its matrix.
struct Program {
    GLuint id = 0;
    GLint viewProj = -1;
};

// One variant of the lit mesh shader and its uniforms.
struct MeshProgram {
    // Uniforms that a variant does not use have no location and stay at -1; GL ignores a value set
    // at -1, so the code that sets uniforms need not know the variant.
    GLuint id = 0;
    GLint viewProj = -1, lightViewProj = -1, normalOffset = -1, lightDir = -1, lightColor = -1,
          ambientSky = -1, ambientGround = -1, shadowMap = -1, shadowSpread = -1;

    void Build(bool shadows, bool pattern, int taps) {
        // The defines have to sit between the version line and the body, which is why
        // kMeshFragment does not carry SC_GLSL itself. With shadows, no pattern and 4 taps the
        // text in between reads SHADOWS 1, PATTERN 0, TAPS 4.
        const std::string fragment = std::string(SC_GLSL "#define SHADOWS ") + (shadows ? "1" : "0") +
                                     "\n#define PATTERN " + (pattern ? "1" : "0") + "\n#define TAPS " +
                                     std::to_string(taps) + "\n" + kMeshFragment;
        id = Link(kMeshVertex, fragment.c_str());
        auto at = [&](const char* name) { return glGetUniformLocation(id, name); };
        viewProj = at("uViewProjection");
        lightViewProj = at("uLightViewProjection");
        normalOffset = at("uNormalOffset");
        lightDir = at("uLightDirection");
        lightColor = at("uLightColor");
        ambientSky = at("uAmbientSky");
        ambientGround = at("uAmbientGround");
        shadowMap = at("uShadowMap");
        shadowSpread = at("uShadowSpread");
        glUseProgram(id);
        // The shadow map lives on texture unit 1, leaving unit 0 to sprites and text. A sampler's
        // unit is kept by the program, so setting it once is enough, but the program must be in
        // use at that moment.
        glUniform1i(shadowMap, 1);
        glUseProgram(0);
    }
};

} // namespace

struct GlRenderBackend::Impl {
    Window& window;
    // Handed to `assets` with every frame, which returns the library to draw from; may be null.
    const MeshLibrary* given;            // the library the backend was made with, if any
    const MeshLibrary* meshes = nullptr; // the library of the frame being drawn
    // The library whose meshes fill gpuMeshes. It is compared by address and not read through, as
    // is uploadedFont.
    const MeshLibrary* uploadedFrom = nullptr;
    const FontAtlas* uploadedFont = nullptr;
    FrameAssets assets;
    GlRenderOptions options;
    DrawListBuilder builder;
    // Size of the finished picture, before any supersampling factor. Kept at 1 or more, since
    // framebuffer storage of size zero cannot be complete.
    int width = 1, height = 1;
    // True while `resolve` holds a rendered picture; new targets have undefined contents and clear
    // it.
    bool hasFrame = false;

    AntiAliasing mode = AntiAliasing::Off;
    // Stays 1 in every mode but multisampling, just as `scale` stays 1 in every mode but
    // supersampling. The two are not combined, which the blit in Render depends on.
    int samples = 1;
    int scale = 1; // supersampling factor per axis
    // The frame is drawn into `draw`, then blitted to `resolve`, which has one sample per pixel
    // and the output size. Reading back and showing in the window both start from `resolve`.
    Target draw, resolve;

    // Both values of each index are built up front, because shadows can come and go from frame to
    // frame and the pattern from batch to batch.
    MeshProgram meshPrograms[2][2]; // [shadows][pattern]
    GLuint depthProgram = 0;
    GLint depthLightViewProj = -1;
    GLuint skyProgram = 0;
    GLint skyTop = -1, skyBottom = -1;
    Program blend, text;
    GLint blendTexture = -1, textTexture = -1;

    // Both are zero when shadows are turned off or the driver refused the map; Render tests
    // shadowFbo to know.
    GLuint shadowFbo = 0, shadowMap = 0;

    // Indexed by mesh id. Entries of ids not drawn yet have zero names.
    std::vector<GpuMesh> gpuMeshes;
    GLuint instanceBuffer = 0;
    std::size_t instanceCapacity = 0;
    // emptyVao has no attributes: the sky triangle is made from gl_VertexID alone, but a core
    // profile still demands a bound vertex array for any draw.
    GLuint blendVao = 0, blendBuffer = 0, emptyVao = 0;
    std::size_t blendCapacity = 0;
    // Indexed by texture id. Entries are appended and not removed, so an id once handed out keeps
    // its meaning.
    std::vector<GLuint> textures;

    // Only stores its arguments. The GL objects are made later by the backend's constructor.
    Impl(Window& w, const MeshLibrary* m, const GlRenderOptions& o)
        : window(w), given(m), meshes(m), options(o) {}

    // Picks the smoothing once: multisampling where the driver has it, else supersampling
    // (a target twice the size each way, filtered down when resolved), else none.
    void ChooseAntiAliasing() {
        GLint maxSamples = 0, maxSize = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
        // A negative limit means none. A limit of 0 or 1 makes multisampling unavailable and so
        // leads to the fallback below.
        if (options.sampleLimit >= 0) maxSamples = std::min(maxSamples, options.sampleLimit);
        mode = options.antiAliasing;
        samples = 1;
        scale = 1;
        if (mode == AntiAliasing::Multisample) {
            // A request below 2 counts as 2, then the driver's maximum applies: 8 wanted and 4
            // offered gives 4, while 8 wanted and 1 offered gives 1 and moves on to supersampling.
            samples = std::min(std::max(options.samples, 2), static_cast<int>(maxSamples));
            if (samples < 2) mode = AntiAliasing::Supersample;
        }
        if (mode == AntiAliasing::Supersample) {
            samples = 1;
            scale = 2;
            // The doubled target must fit the largest renderbuffer. With a limit of 4096, a side
            // of 2048 still passes, while 3000 would need 6000 and turns smoothing off.
            if (2 * std::max(width, height) > maxSize) {
                mode = AntiAliasing::Off;
                scale = 1;
            }
        }
    }

    // Uses the current width and height, so both must be set first. Tries up to three ways to
    // smooth, each cheaper in what it asks of the driver, and throws if even the plain target is
    // refused.
    void CreateTargets() {
        ChooseAntiAliasing();
        bool ok = draw.Create(width * scale, height * scale, samples, true);
        if (!ok && mode == AntiAliasing::Multisample) {
            // Advertised but refused: the next best.
            mode = AntiAliasing::Supersample;
            // The three values change together: mode, samples and scale must describe the target
            // that is really in use, because Render and Describe read them.
            samples = 1;
            scale = 2;
            ok = draw.Create(width * scale, height * scale, samples, true);
        }
        if (!ok && mode != AntiAliasing::Off) {
            mode = AntiAliasing::Off;
            samples = 1;
            scale = 1;
            ok = draw.Create(width, height, 1, true);
        }
        // `resolve` is created only once `draw` succeeded. It gets one sample and no
        // supersampling, so it can be read back and stretched to the window.
        if (!ok || !resolve.Create(width, height, 1, false))
            throw std::runtime_error("the render framebuffer is incomplete");
        hasFrame = false;
    }

    void CreateShadowMap() {
        if (!options.shadows) return;
        // The same lower bound is applied in DrawShadowMap, Render and Describe. If one of them
        // differed, the viewport or the texel size would no longer match the texture.
        const int n = std::max(options.shadowMapSize, 16);
        glGenTextures(1, &shadowMap);
        glBindTexture(GL_TEXTURE_2D, shadowMap);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, n, n, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        // The map has a single level, so the filter must not ask for mipmaps, or the texture would
        // count as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Outside the map is lit: lookups there take the edge texels, which the casters never
        // cover (DrawShadowMap keeps a one-texel frame clear). WebGL 2 has no border colour.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Makes a lookup return the result of a comparison instead of a depth, as sampler2DShadow
        // requires. A reference depth less than or equal to the stored one gives 1, lit; linear
        // filtering can then blend neighbouring results.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
        const GLenum none = GL_NONE;
        // With no colour attachment, drawing and reading of colour must be switched off, or
        // desktop GL can report the framebuffer as incomplete.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) { // no shadows rather than no picture
            glDeleteFramebuffers(1, &shadowFbo);
            glDeleteTextures(1, &shadowMap);
            // With the names back at zero, Render picks the mesh programs without shadows and the
            // destructor has nothing to delete.
            shadowFbo = shadowMap = 0;
        }
    }

    // Creates a texture owned by the caller and leaves it bound. GL_RED is stored as one byte per
    // texel; any other format is stored as RGBA.
    GLuint MakeTexture(int w, int h, GLenum format, const std::uint8_t* data, bool mipmaps) {
        GLuint t;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        // GL assumes by default that rows start at multiples of four bytes. One-channel rows are
        // packed tightly, so a width such as 5 would otherwise be read askew.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        GLenum internal = format == GL_RED ? GL_R8 : GL_RGBA8;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, GL_UNSIGNED_BYTE, data);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // A mipmap filter on a texture without further levels would make it incomplete, so the
        // filter follows `mipmaps`.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        return t;
    }

    // The order of the three additions decides their ids and must agree with the constants in the
    // textures namespace.
    void CreateBuiltInTextures() {
        const std::uint8_t white[4] = {255, 255, 255, 255};
        textures.push_back(MakeTexture(1, 1, GL_RGBA, white, false));
        constexpr int kSize = 64;
        std::vector<std::uint8_t> disc(kSize * kSize * 4);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Maps texel centres to -1..1: column 0 gives about -0.984 and column 63 about
                // 0.984, so the disc is symmetric about the middle of the texture.
                float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1;
                float dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
                float r = std::sqrt(dx * dx + dy * dy);
                // Opaque up to a radius of 0.85 and transparent from 1 outwards; at 0.925 alpha is
                // one half. The clamp takes care of the corners, where the radius exceeds 1.
                float a = std::clamp((1.0f - r) / 0.15f, 0.0f, 1.0f); // soft rim
                std::uint8_t* p = &disc[static_cast<std::size_t>((y * kSize + x) * 4)];
                // Colour stays white even where alpha is 0, so that filtering and mipmaps do not
                // mix a dark fringe into the rim.
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
            }
        }
        textures.push_back(MakeTexture(kSize, kSize, GL_RGBA, disc.data(), true));
        // The font's bitmap comes with the first frame that has text (UseFont).
        const std::uint8_t none = 0;
        // One empty texel holds the font's place in the list, so its id exists before any atlas
        // does.
        textures.push_back(MakeTexture(1, 1, GL_RED, &none, false));
    }

    // The atlas of the frame being drawn into the font texture, when it is not there already
    // (the first frame with text, or a frame of another runner).
    void UseFont(const FontAtlas* font) {
        // A null font leaves the texture as it is, so a frame without text costs no new upload
        // when the same atlas returns.
        if (!font || font == uploadedFont) return;
        uploadedFont = font;
        // The qualified name refers to the namespace: before a double colon the lookup skips the
        // member vector of the same name.
        glBindTexture(GL_TEXTURE_2D, textures[textures::kFont]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Gives the existing texture new storage of the atlas's size. The GL name does not change,
        // so the font's id keeps working.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->Width(), font->Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     font->Pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        // A few levels suffice for small labels; deeper ones would blend neighbouring glyphs.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 2);
        // Has to follow the level limit, which also bounds what is generated: an atlas 1024 texels
        // wide gets levels of 512 and 256.
        glGenerateMipmap(GL_TEXTURE_2D);
    }

    // The meshes a frame's ids name come from its library: one other than the last frame's
    // (another runner's) has every mesh uploaded again as it is drawn.
    void UseLibrary(const MeshLibrary& library) {
        meshes = &library;
        if (&library == uploadedFrom) return;
        uploadedFrom = &library;
        // Only the flag is cleared. The GL objects are filled again by Upload, and meshes that are
        // not drawn cost nothing.
        for (GpuMesh& g : gpuMeshes)
            g.uploaded = false;
    }

    // Brings one mesh up to date on the GPU and returns it, or null when there is no library or it
    // lacks the id. The pointer goes into gpuMeshes, so it must not be kept across another Upload,
    // which may grow the vector.
    GpuMesh* Upload(MeshId id) {
        const MeshData* data = meshes ? meshes->Get(id) : nullptr;
        if (!data) return nullptr;
        // Ids may arrive in any order: id 5 on a vector of 3 makes it 6 long, and entries 3 and 4
        // stay empty until drawn.
        if (gpuMeshes.size() <= id) gpuMeshes.resize(id + 1);
        GpuMesh& g = gpuMeshes[id];
        // The usual way out once a mesh is on the GPU. A changed revision falls through and
        // refills the same buffers.
        if (g.uploaded && g.revision == data->revision) return &g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vertices);
            glGenBuffers(1, &g.indices);
        }
        // Position, normal and colour (white for meshes without colours of their own).
        constexpr std::size_t kFloats = 10;
        // Colours count only when there is exactly one per position; otherwise the whole mesh is
        // white and shows the instance colour unchanged. Normals are read without such a check and
        // must be as many as the positions.
        const bool colored = data->colors.size() == data->positions.size();
        std::vector<float> interleaved;
        interleaved.reserve(data->positions.size() * kFloats);
        for (std::size_t i = 0; i < data->positions.size(); ++i) {
            Vec3 p = data->positions[i], n = data->normals[i];
            Rgba c = colored ? data->colors[i] : Rgba::White();
            interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a});
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                     interleaved.data(), GL_STATIC_DRAW);
        // 40 bytes per vertex: position at byte 0, normal at 12, colour at 24.
        constexpr GLsizei kStride = kFloats * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<const void*>(6 * sizeof(float)));
        // The vertex array remembers the index buffer bound while it is active, so this must come
        // after binding g.vao and before unbinding it. Draws then need no index binding of their
        // own.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data->indices.size() * sizeof(std::uint32_t)),
                     data->indices.data(), GL_STATIC_DRAW);
        // These attributes advance once per instance instead of once per vertex. Their pointers
        // are left open here because they depend on the batch, and DrawMeshBatches sets them.
        for (GLuint a = 2; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
        g.indexCount = static_cast<GLsizei>(data->indices.size());
        g.revision = data->revision;
        g.doubleSided = data->doubleSided;
        g.uploaded = true;
        return &g;
    }

    enum class Cull { Back, Front, None };

    // Draws the batches whose blended flag is `blended` and that `prepare` takes (it binds
    // the program the batch needs and returns false to skip it); `cull` Back honours each
    // mesh's double-sidedness, Front draws the insides (silhouettes), None draws both sides.
    template <class Prepare>
    void DrawMeshBatches(const std::vector<MeshBatch>& batches, bool blended, Cull cull,
                         std::uint32_t& drawCalls, Prepare&& prepare) {
        for (const MeshBatch& b : batches) {
            if (b.blended != blended) continue;
            GpuMesh* g = Upload(b.mesh);
            // `prepare` comes last because it may bind a program, which would be wasted on a mesh
            // that is unknown or has no indices.
            if (!g || g->indexCount == 0 || !prepare(b)) continue;
            glBindVertexArray(g->vao);
            // Each attribute pointer captures the array buffer bound at that moment, and Upload
            // may just have bound another one.
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            // GL 3.3 has no base-instance draw: point the instance attributes at the batch.
            std::size_t base = static_cast<std::size_t>(b.firstInstance) * sizeof(InstanceData);
            // One instance is 24 floats, or 96 bytes. For a batch starting at instance 10 the base
            // is 960, the matrix columns sit at 960, 976, 992 and 1008, the colour at 1024 and the
            // parameters at 1040.
            for (GLuint a = 0; a < 4; ++a)
                glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                      reinterpret_cast<const void*>(base + a * 4 * sizeof(float)));
            glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<const void*>(base + offsetof(InstanceData, color)));
            glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<const void*>(base + offsetof(InstanceData, params)));
            // With culling off, the lit shader turns the normal of back faces round, so both sides
            // of a double-sided mesh are lit properly.
            if (cull == Cull::None || (cull == Cull::Back && g->doubleSided)) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(cull == Cull::Front ? GL_FRONT : GL_BACK);
            }
            glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.instanceCount));
            ++drawCalls;
        }
        // The culled face is put back, but whether culling is enabled stays as the last batch left
        // it. Callers that need it off must say so.
        glCullFace(GL_BACK);
        glBindVertexArray(0);
    }

    // Blended vertex lists; batches of the font texture are drawn as distance-field text.
    void DrawVertices(const std::vector<BlendVertex>& vertices, const std::vector<VertexBatch>& batches,
                      const Mat4& viewProjection, std::uint32_t& drawCalls) {
        if (vertices.empty()) return;
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(blendVao);
        // World geometry, debug lines and the UI go through this one buffer in turn within a
        // frame. Replacing the storage each time keeps the earlier draws, perhaps still pending,
        // from seeing the new vertices.
        Stream(GL_ARRAY_BUFFER, blendBuffer, blendCapacity, vertices.data(),
               vertices.size() * sizeof(BlendVertex));
        // Starts at null in every call, since other passes bind their own programs in between and
        // the matrix differs from call to call.
        const Program* current = nullptr;
        auto use = [&](const Program& p) {
            if (current == &p) return;
            glUseProgram(p.id);
            glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProjection.m);
            current = &p;
        };
        // Vertices without batches are drawn as a single untextured list; the debug lines use
        // this.
        if (batches.empty()) {
            use(blend);
            glBindTexture(GL_TEXTURE_2D, textures[textures::kWhite]);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
            ++drawCalls;
        }
        for (const VertexBatch& b : batches) {
            use(b.texture == textures::kFont ? text : blend);
            // An id beyond the list falls back to white, so the geometry still shows, in its
            // vertex colour.
            GLuint t = b.texture < textures.size() ? textures[b.texture] : textures[textures::kWhite];
            glBindTexture(GL_TEXTURE_2D, t);
            // Batches are drawn strictly in list order, because blending depends on it. Programs
            // and textures therefore switch as the list demands.
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.firstVertex),
                         static_cast<GLsizei>(b.vertexCount));
            ++drawCalls;
        }
        glBindVertexArray(0);
    }

    void DrawShadowMap(std::uint32_t& drawCalls) {
        const int n = std::max(options.shadowMapSize, 16);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, n, n);
        // A clear obeys the depth mask, so with the mask off the old shadow map would stay.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Enabled after the clear, because scissoring limits clears too. With a map of 16 texels,
        // drawing reaches texels 1 to 14, and rows and columns 0 and 15 keep the cleared depth.
        glEnable(GL_SCISSOR_TEST);
        glScissor(1, 1, n - 2, n - 2); // the clear frame that stands for "outside: lit"
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        // Pushed back by their slope, so that lit faces pass their own depth test.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(depthProgram);
        glUniformMatrix4fv(depthLightViewProj, 1, GL_FALSE, builder.lightViewProjection.m);
        // Both sides cast, so an open or single-sided mesh throws a shadow whichever way it faces
        // the light. Blended meshes cast none.
        DrawMeshBatches(builder.meshBatches, false, Cull::None, drawCalls,
                        [](const MeshBatch& b) { return b.castShadows; });
        // Left on, the offset would shift the depth of the scene passes that follow, and the
        // scissor would cut their clear.
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_SCISSOR_TEST);
    }
};

// Needs the window's GL context to be current. The window is kept by reference and must outlive
// the backend. Throws when a shader is rejected or no framebuffer can be made.
GlRenderBackend::GlRenderBackend(Window& window, const MeshLibrary* meshes, const GlRenderOptions& options)
    : impl_(std::make_unique<Impl>(window, meshes, options)) {
    Impl& s = *impl_;
    s.width = std::max(1, window.Width());
    s.height = std::max(1, window.Height());
    LeakCheckPause pause; // the driver's shader compiler keeps its caches until exit
    // The tap count is fixed for the backend's lifetime: a setting of 1 or less gives one lookup,
    // anything higher gives four.
    for (int shadows = 0; shadows < 2; ++shadows)
        for (int pattern = 0; pattern < 2; ++pattern)
            s.meshPrograms[shadows][pattern].Build(shadows != 0, pattern != 0,
                                                   s.options.shadowTaps <= 1 ? 1 : 4);
    s.depthProgram = Link(kDepthVertex, kDepthFragment);
    s.depthLightViewProj = glGetUniformLocation(s.depthProgram, "uLightViewProjection");
    s.skyProgram = Link(kSkyVertex, kSkyFragment);
    s.skyTop = glGetUniformLocation(s.skyProgram, "uTop");
    s.skyBottom = glGetUniformLocation(s.skyProgram, "uBottom");
    s.blend.id = Link(kBlendVertex, kBlendFragment);
    s.blend.viewProj = glGetUniformLocation(s.blend.id, "uViewProjection");
    s.blendTexture = glGetUniformLocation(s.blend.id, "uTexture");
    s.text.id = Link(kBlendVertex, kTextFragment);
    s.text.viewProj = glGetUniformLocation(s.text.id, "uViewProjection");
    s.textTexture = glGetUniformLocation(s.text.id, "uTexture");
    // Both blended programs read unit 0, the unit that DrawVertices activates. The values stay
    // with the programs, so this is not repeated per frame.
    glUseProgram(s.blend.id);
    glUniform1i(s.blendTexture, 0);
    glUseProgram(s.text.id);
    glUniform1i(s.textTexture, 0);
    glUseProgram(0);

    glGenBuffers(1, &s.instanceBuffer);
    glGenVertexArrays(1, &s.emptyVao);
    glGenVertexArrays(1, &s.blendVao);
    glGenBuffers(1, &s.blendBuffer);
    // The layout is recorded once in blendVao. Later calls of Stream replace only the storage
    // behind blendBuffer.
    glBindVertexArray(s.blendVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.blendBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BlendVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BlendVertex),
                          reinterpret_cast<const void*>(offsetof(BlendVertex, u)));
    glEnableVertexAttribArray(2);
    // Normalised, so a byte of 255 arrives in the shader as 1.0; the outline colour below is
    // passed the same way.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BlendVertex),
                          reinterpret_cast<const void*>(offsetof(BlendVertex, rgba)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BlendVertex),
                          reinterpret_cast<const void*>(offsetof(BlendVertex, outline)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, sizeof(BlendVertex),
                          reinterpret_cast<const void*>(offsetof(BlendVertex, outlineWidth)));
    glBindVertexArray(0);

    s.CreateBuiltInTextures();
    s.CreateShadowMap();
    s.CreateTargets();
    // A library given now is uploaded now; a frame's is as its meshes are drawn.
    if (meshes) {
        // Must come before the uploads: it selects the library that Upload reads from.
        s.UseLibrary(*meshes);
        for (MeshId id = 0; id < meshes->Count(); ++id)
            s.Upload(id);
    }
}

// Needs the context to be current still. Zero names, as in entries never drawn, are ignored by the
// delete calls.
GlRenderBackend::~GlRenderBackend() {
    Impl& s = *impl_;
    for (GpuMesh& g : s.gpuMeshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vertices);
        glDeleteBuffers(1, &g.indices);
    }
    glDeleteTextures(static_cast<GLsizei>(s.textures.size()), s.textures.data());
    glDeleteBuffers(1, &s.instanceBuffer);
    glDeleteBuffers(1, &s.blendBuffer);
    glDeleteVertexArrays(1, &s.blendVao);
    glDeleteVertexArrays(1, &s.emptyVao);
    for (auto& row : s.meshPrograms)
        for (MeshProgram& p : row)
            glDeleteProgram(p.id);
    for (GLuint p : {s.depthProgram, s.skyProgram, s.blend.id, s.text.id})
        glDeleteProgram(p);
    if (s.shadowFbo) glDeleteFramebuffers(1, &s.shadowFbo);
    if (s.shadowMap) glDeleteTextures(1, &s.shadowMap);
    s.draw.Destroy();
    s.resolve.Destroy();
}

// Builds the draw lists, then draws in a fixed order: shadow map, opaque meshes, silhouettes, sky,
// blended meshes, blended vertices, debug overlay, UI. The result is resolved, and copied to the
// window if there is one to show. Each pass sets the depth, blend and cull state it needs, so
// moving a pass means checking those lines.
void GlRenderBackend::Render(const RenderFrame& frame) {
    Impl& s = *impl_;
    LeakCheckPause pause; // shader variants the driver compiles on first use live until exit
    Vec2 size{static_cast<float>(s.width), static_cast<float>(s.height)};
    const FontAtlas* font = s.assets.Font(frame);
    // Comes before Build, which must use the same library as the later uploads, because the
    // batches name meshes by id.
    s.UseLibrary(s.assets.Library(frame, s.given));
    s.UseFont(font);
    s.builder.Build(frame, *s.meshes, font, size);
    const DrawListBuilder& d = s.builder;
    std::uint32_t drawCalls = 0;

    // All mesh passes of the frame, shadows included, share this one upload; batches pick their
    // part by firstInstance.
    Stream(GL_ARRAY_BUFFER, s.instanceBuffer, s.instanceCapacity, d.instances.data(),
           d.instances.size() * sizeof(InstanceData));

    // Triangles are wound (b - a) x (c - a) = outward normal in a left-handed world; seen
    // from outside they run clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // The builder must have fitted a shadow box and the map must exist; without either, the
    // variants without shadows are used.
    const bool shadows = d.shadows && s.shadowFbo;
    if (shadows) s.DrawShadowMap(drawCalls);

    glBindFramebuffer(GL_FRAMEBUFFER, s.draw.fbo);
    glViewport(0, 0, s.draw.width, s.draw.height);
    glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1.0f);
    // Needed for the depth half of the clear. The clear itself ignores the viewport and covers the
    // whole target.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The scene goes into the camera's viewport, the screen UI over the whole target.
    const float k = static_cast<float>(s.scale);
    // The viewport is given in output pixels and scaled to the drawn target: with a factor of 2, a
    // left edge at 100.5 becomes 201.
    const auto vx = static_cast<GLint>(std::lround(d.viewport.min.x * k));
    const auto vy = static_cast<GLint>(std::lround(d.viewport.min.y * k));
    // At least one pixel each way, even when the camera's rectangle is empty or rounds to nothing.
    const auto vw = std::max<GLsizei>(1, static_cast<GLsizei>(std::lround(d.viewport.size.x * k)));
    const auto vh = std::max<GLsizei>(1, static_cast<GLsizei>(std::lround(d.viewport.size.y * k)));
    glViewport(vx, vy, vw, vh);
    // Colour blends over; alpha accumulates coverage, so the target stays opaque over an
    // opaque clear and screenshots carry no holes.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);

    glEnable(GL_DEPTH_TEST);
    // The sky lies exactly at the depth the clear leaves, so a strict "less" would reject it
    // everywhere.
    glDepthFunc(GL_LEQUAL);

    Vec3 light = frame.light.direction.Normalized();
    // A zero vector has no direction to light from, so it is replaced by light from straight
    // above.
    if (light == Vec3{}) light = Vec3::Down();
    const float li = frame.light.intensity;
    const int mapSize = std::max(s.options.shadowMapSize, 16);
    // The soft edge in map units; never under a texel, which would show the map's steps.
    const float texel = d.ShadowTexelWorld(mapSize);
    // With texels of 0.05 units, a map of 2048 and a softness of 0.2, the spread is 0.2 / 102.4,
    // about 0.00195, which is 4 texels. A softness of 0 gives 1 / 2048, one texel.
    const float spread = std::max(frame.light.shadowSoftness, texel) / (texel * static_cast<float>(mapSize));
    // The mesh program known to be bound. Any code that binds another program must set this back
    // to null before the next mesh pass, or the lambda would skip the bind.
    const MeshProgram* current = nullptr;
    // Binds the variant a batch needs, setting its uniforms the first time in the frame.
    bool uniformsSet[2][2] = {};
    auto useMeshProgram = [&](const MeshBatch& b) {
        const int si = shadows ? 1 : 0, pi = b.pattern ? 1 : 0;
        const MeshProgram& p = s.meshPrograms[si][pi];
        if (current == &p) return true;
        current = &p;
        glUseProgram(p.id);
        // Uniform values stay in a program while others are bound, so coming back to a variant
        // takes only the bind.
        if (uniformsSet[si][pi]) return true;
        uniformsSet[si][pi] = true;
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, d.viewProjection.m);
        glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, d.lightViewProjection.m);
        // One and a half texels along the normal, so the offset grows as the map gets coarser.
        glUniform1f(p.normalOffset, shadows ? 1.5f * d.ShadowTexelWorld(mapSize) : 0.0f);
        glUniform3f(p.lightDir, light.x, light.y, light.z);
        glUniform3f(p.lightColor, frame.light.color.r * li, frame.light.color.g * li,
                    frame.light.color.b * li);
        glUniform3f(p.ambientSky, frame.light.ambient.r, frame.light.ambient.g, frame.light.ambient.b);
        glUniform3f(p.ambientGround, frame.light.groundAmbient.r, frame.light.groundAmbient.g,
                    frame.light.groundAmbient.b);
        glUniform2f(p.shadowSpread, spread, spread);
        return true;
    };
    // The map is bound after its pass is done, when it is no longer being drawn to. Unit 0 is made
    // active again because later code binds its textures there.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? s.shadowMap : 0);
    glActiveTexture(GL_TEXTURE0);

    s.DrawMeshBatches(d.meshBatches, false, Impl::Cull::Back, drawCalls, useMeshProgram);
    // With the front faces culled, only the far inside of each enlarged mesh is drawn. The mesh
    // itself hides the middle of it by depth, which leaves a rim.
    s.DrawMeshBatches(d.outlineBatches, false, Impl::Cull::Front, drawCalls, useMeshProgram);
    if (frame.sky.enabled) {
        // Behind everything, drawn last among the opaque: the depth test spares the pixels
        // the scene already covers from the sky's shading.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(s.skyProgram);
        // The sky's program is now bound, so the next mesh batch has to bind its own again.
        current = nullptr;
        glUniform3f(s.skyTop, frame.sky.top.r, frame.sky.top.g, frame.sky.top.b);
        glUniform3f(s.skyBottom, frame.sky.bottom.r, frame.sky.bottom.g, frame.sky.bottom.b);
        glBindVertexArray(s.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        ++drawCalls;
    }
    glEnable(GL_BLEND);
    // Blended surfaces are tested against the opaque depth but write none, so they do not cut
    // holes in one another. Their order in the lists does the rest.
    glDepthMask(GL_FALSE);
    s.DrawMeshBatches(d.meshBatches, true, Impl::Cull::Back, drawCalls, useMeshProgram);

    // Ribbons and sprites have no outside, and the mesh pass before may have left culling on.
    glDisable(GL_CULL_FACE);
    s.DrawVertices(d.worldVertices, d.worldBatches, d.viewProjection, drawCalls);

    if (frame.debugOverlay) {
        if (!d.debugMeshBatches.empty()) {
            // DrawVertices has bound its own programs since the last mesh pass.
            current = nullptr;
            // Solid debug shapes are drawn like opaque meshes, writing depth, before the
            // see-through ones blend over them.
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            s.DrawMeshBatches(d.debugMeshBatches, false, Impl::Cull::Back, drawCalls, useMeshProgram);
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            s.DrawMeshBatches(d.debugMeshBatches, true, Impl::Cull::Back, drawCalls, useMeshProgram);
            glDisable(GL_CULL_FACE);
        }
        // Lines show through what stands in front of them: the overlay is for looking inside.
        glDisable(GL_DEPTH_TEST);
        // An empty batch list makes DrawVertices draw all the lines in one call.
        static const std::vector<VertexBatch> kNoBatches;
        s.DrawVertices(d.debugVertices, kNoBatches, d.viewProjection, drawCalls);
    }

    // The UI ignores scene depth and is laid out over the whole target, so the camera's viewport
    // is undone here.
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, s.draw.width, s.draw.height);
    s.DrawVertices(d.uiVertices, d.uiBatches, d.screenProjection, drawCalls);
    // Restores writing of depth, which was turned off for the blended passes, so the state does
    // not leak out of the frame.
    glDepthMask(GL_TRUE);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.draw.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolve.fbo);
    // A multisampled source may only be blitted to a rectangle of equal size, which holds because
    // its scale is 1. A supersampled source has one sample and twice the size, so linear filtering
    // averages each 2 x 2 block.
    glBlitFramebuffer(0, 0, s.draw.width, s.draw.height, 0, 0, s.width, s.height, GL_COLOR_BUFFER_BIT,
                      s.scale > 1 ? GL_LINEAR : GL_NEAREST);
    // Runs on the resolved picture at output size, so what it draws appears in the window and in
    // ReadPixels alike. Its own draws are not counted in the statistics.
    if (drawOver) {
        glBindFramebuffer(GL_FRAMEBUFFER, s.resolve.fbo);
        glViewport(0, 0, s.width, s.height);
        drawOver();
    }
    if (!s.window.Offscreen()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.resolve.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The window's size may differ from the target's, in which case the picture is stretched.
        glBlitFramebuffer(0, 0, s.width, s.height, 0, 0, s.window.Width(), s.window.Height(),
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    s.builder.stats.drawCalls = drawCalls;
    // The builder counts casters without knowing whether a shadow map exists, so the count is
    // corrected here.
    if (!shadows) s.builder.stats.shadowCasters = 0;
    s.hasFrame = true;
}

Vec2 GlRenderBackend::TargetSize() const {
    return {static_cast<float>(impl_->width), static_cast<float>(impl_->height)};
}

// Sizes below 1 become 1, and an unchanged size keeps the targets and the last picture. Otherwise
// the smoothing is chosen afresh, since supersampling depends on the size, and ReadPixels fails
// until the next Render.
void GlRenderBackend::Resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == impl_->width && height == impl_->height) return;
    impl_->width = width;
    impl_->height = height;
    impl_->CreateTargets();
}

// Returns false, leaving the arguments untouched, when nothing has been rendered since the targets
// were made. Otherwise `rgba` is resized to four bytes per pixel, without padding.
bool GlRenderBackend::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    Impl& s = *impl_;
    if (!s.hasFrame) return false;
    width = s.width;
    height = s.height;
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.resolve.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL delivers the bottom row first.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

// Returns false both when there is no picture and when WritePngFile reports failure; its reason is
// not passed on.
bool GlRenderBackend::Screenshot(const std::string& path) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) return false;
    std::string why;
    return WritePngFile(path, rgba.data(), w, h, why);
}

// Blocks until the GPU has completed all work issued so far.
void GlRenderBackend::Finish() {
    glFinish();
}

// Refers to the builder's own counters, which change with the next Render; copy them to compare
// frames.
const RenderStats& GlRenderBackend::Stats() const {
    return impl_->builder.stats;
}

// Expects width x height x 4 bytes without row padding. The id is the index in the texture list,
// so the first texture added after the three built-in ones gets 3. The backend deletes it at the
// end.
TextureId GlRenderBackend::AddTexture(int width, int height, const std::uint8_t* rgba) {
    impl_->textures.push_back(impl_->MakeTexture(width, height, GL_RGBA, rgba, true));
    return static_cast<TextureId>(impl_->textures.size() - 1);
}

// The mode in use, which may be a fallback from the one asked for and may change in Resize.
AntiAliasing GlRenderBackend::antiAliasing() const {
    return impl_->mode;
}

int GlRenderBackend::samples() const {
    return impl_->samples;
}

// Tells what is in effect rather than what was requested, for example "4x multisampling, soft
// shadows 2048". Shadows are named when the map exists, whether or not the last frame used it.
std::string GlRenderBackend::Describe() const {
    const Impl& s = *impl_;
    std::string aa = s.mode == AntiAliasing::Multisample   ? std::to_string(s.samples) + "x multisampling"
                     : s.mode == AntiAliasing::Supersample ? "2x2 supersampling"
                                                           : "no anti-aliasing";
    std::string shadows = s.shadowFbo
                              ? ", soft shadows " + std::to_string(std::max(s.options.shadowMapSize, 16))
                              : ", no shadows";
    return aa + shadows;
}

} // namespace sc
