// OpenGL 3.3 core backend.
#include "platform/render/GlRenderBackend.hpp"

#include "platform/render/LeakCheck.hpp"
#include "platform/render/PngFile.hpp"
#include "platform/render/Window.hpp"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace sc {

namespace {

const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aWorld0;
layout(location = 3) in vec4 aWorld1;
layout(location = 4) in vec4 aWorld2;
layout(location = 5) in vec4 aWorld3;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec4 vColor;
void main() {
    mat4 world = mat4(aWorld0, aWorld1, aWorld2, aWorld3);
    gl_Position = uViewProjection * (world * vec4(aPosition, 1.0));
    // Inverse transpose keeps normals perpendicular under non-uniform scale (flat ground pieces).
    vNormal = transpose(inverse(mat3(world))) * aNormal;
    vColor = aColor;
}
)";

const char* kMeshFragment = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    fragColor = vec4(vColor.rgb * (uAmbient + uLightColor * diffuse), vColor.a);
}
)";

const char* kBlendVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

const char* kBlendFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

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

GLuint Link(const char* vertex, const char* fragment) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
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

struct GpuMesh {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
    std::uint32_t revision = 0;
    bool doubleSided = false;
    bool uploaded = false;
};

// Uploads `bytes` into `buffer`, growing its storage only when needed; orphaning the old
// storage lets the driver keep drawing the previous frame while this one is written.
void Stream(GLenum target, GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

} // namespace

struct GlRenderBackend::Impl {
    Window& window;
    const MeshLibrary& meshes;
    DrawListBuilder builder;
    int width = 1, height = 1;
    bool hasFrame = false;

    GLuint meshProgram = 0, blendProgram = 0;
    GLint meshViewProj = -1, meshLightDir = -1, meshLightColor = -1, meshAmbient = -1;
    GLint blendViewProj = -1, blendTexture = -1;

    std::vector<GpuMesh> gpuMeshes;
    GLuint instanceBuffer = 0;
    std::size_t instanceCapacity = 0;
    GLuint blendVao = 0, blendBuffer = 0;
    std::size_t blendCapacity = 0;
    std::vector<GLuint> textures;

    GLuint framebuffer = 0, colorBuffer = 0, depthBuffer = 0;

    Impl(Window& w, const MeshLibrary& m) : window(w), meshes(m) {}

    void CreateTargets() {
        if (!framebuffer) {
            glGenFramebuffers(1, &framebuffer);
            glGenRenderbuffers(1, &colorBuffer);
            glGenRenderbuffers(1, &depthBuffer);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("the render framebuffer is incomplete");
        hasFrame = false;
    }

    GLuint MakeTexture(int w, int h, GLenum format, const std::uint8_t* data, bool mipmaps) {
        GLuint t;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        GLenum internal = format == GL_RED ? GL_R8 : GL_RGBA8;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, GL_UNSIGNED_BYTE, data);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        if (format == GL_RED) {
            // Coverage atlas read as white with coverage in alpha, so text shares the sprite shader.
            GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        }
        if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        return t;
    }

    void CreateBuiltInTextures() {
        const std::uint8_t white[4] = {255, 255, 255, 255};
        textures.push_back(MakeTexture(1, 1, GL_RGBA, white, false));
        constexpr int kSize = 64;
        std::vector<std::uint8_t> disc(kSize * kSize * 4);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1;
                float dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
                float r = std::sqrt(dx * dx + dy * dy);
                float a = std::clamp((1.0f - r) / 0.15f, 0.0f, 1.0f); // soft rim
                std::uint8_t* p = &disc[static_cast<std::size_t>((y * kSize + x) * 4)];
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
            }
        }
        textures.push_back(MakeTexture(kSize, kSize, GL_RGBA, disc.data(), true));
        const FontAtlas& font = FontAtlas::Default();
        textures.push_back(MakeTexture(font.Width(), font.Height(), GL_RED, font.Pixels().data(), true));
    }

    GpuMesh* Upload(MeshId id) {
        const MeshData* data = meshes.Get(id);
        if (!data) return nullptr;
        if (gpuMeshes.size() <= id) gpuMeshes.resize(id + 1);
        GpuMesh& g = gpuMeshes[id];
        if (g.uploaded && g.revision == data->revision) return &g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vertices);
            glGenBuffers(1, &g.indices);
        }
        std::vector<float> interleaved;
        interleaved.reserve(data->positions.size() * 6);
        for (std::size_t i = 0; i < data->positions.size(); ++i) {
            Vec3 p = data->positions[i], n = data->normals[i];
            interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                     interleaved.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data->indices.size() * sizeof(std::uint32_t)),
                     data->indices.data(), GL_STATIC_DRAW);
        for (GLuint a = 2; a <= 6; ++a) {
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

    void DrawMeshBatches(const std::vector<MeshBatch>& batches, bool blended, std::uint32_t& drawCalls) {
        for (const MeshBatch& b : batches) {
            if (b.blended != blended) continue;
            GpuMesh* g = Upload(b.mesh);
            if (!g || g->indexCount == 0) continue;
            glBindVertexArray(g->vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            // GL 3.3 has no base-instance draw: point the instance attributes at the batch.
            std::size_t base = static_cast<std::size_t>(b.firstInstance) * sizeof(InstanceData);
            for (GLuint a = 0; a < 4; ++a)
                glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                      reinterpret_cast<const void*>(base + a * 4 * sizeof(float)));
            glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<const void*>(base + offsetof(InstanceData, color)));
            if (g->doubleSided)
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE);
            glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.instanceCount));
            ++drawCalls;
        }
        glBindVertexArray(0);
    }

    void DrawVertices(const std::vector<BlendVertex>& vertices, const std::vector<VertexBatch>& batches,
                      GLenum mode, const Mat4& viewProjection, std::uint32_t& drawCalls) {
        if (vertices.empty()) return;
        glUseProgram(blendProgram);
        glUniformMatrix4fv(blendViewProj, 1, GL_FALSE, viewProjection.m);
        glUniform1i(blendTexture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(blendVao);
        Stream(GL_ARRAY_BUFFER, blendBuffer, blendCapacity, vertices.data(),
               vertices.size() * sizeof(BlendVertex));
        if (batches.empty()) {
            glBindTexture(GL_TEXTURE_2D, textures[textures::kWhite]);
            glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
            ++drawCalls;
        }
        for (const VertexBatch& b : batches) {
            GLuint t = b.texture < textures.size() ? textures[b.texture] : textures[textures::kWhite];
            glBindTexture(GL_TEXTURE_2D, t);
            glDrawArrays(mode, static_cast<GLint>(b.firstVertex), static_cast<GLsizei>(b.vertexCount));
            ++drawCalls;
        }
        glBindVertexArray(0);
    }
};

GlRenderBackend::GlRenderBackend(Window& window, const MeshLibrary& meshes)
    : impl_(std::make_unique<Impl>(window, meshes)) {
    Impl& s = *impl_;
    s.width = std::max(1, window.Width());
    s.height = std::max(1, window.Height());
    LeakCheckPause pause; // the driver's shader compiler keeps its caches until exit
    s.meshProgram = Link(kMeshVertex, kMeshFragment);
    s.meshViewProj = glGetUniformLocation(s.meshProgram, "uViewProjection");
    s.meshLightDir = glGetUniformLocation(s.meshProgram, "uLightDirection");
    s.meshLightColor = glGetUniformLocation(s.meshProgram, "uLightColor");
    s.meshAmbient = glGetUniformLocation(s.meshProgram, "uAmbient");
    s.blendProgram = Link(kBlendVertex, kBlendFragment);
    s.blendViewProj = glGetUniformLocation(s.blendProgram, "uViewProjection");
    s.blendTexture = glGetUniformLocation(s.blendProgram, "uTexture");

    glGenBuffers(1, &s.instanceBuffer);
    glGenVertexArrays(1, &s.blendVao);
    glGenBuffers(1, &s.blendBuffer);
    glBindVertexArray(s.blendVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.blendBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BlendVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BlendVertex),
                          reinterpret_cast<const void*>(offsetof(BlendVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BlendVertex),
                          reinterpret_cast<const void*>(offsetof(BlendVertex, rgba)));
    glBindVertexArray(0);

    s.CreateBuiltInTextures();
    s.CreateTargets();
    for (MeshId id = 0; id < meshes.Count(); ++id)
        s.Upload(id);
}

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
    glDeleteProgram(s.meshProgram);
    glDeleteProgram(s.blendProgram);
    glDeleteFramebuffers(1, &s.framebuffer);
    glDeleteRenderbuffers(1, &s.colorBuffer);
    glDeleteRenderbuffers(1, &s.depthBuffer);
}

void GlRenderBackend::Render(const RenderFrame& frame) {
    Impl& s = *impl_;
    LeakCheckPause pause; // shader variants the driver compiles on first use live until exit
    Vec2 size{static_cast<float>(s.width), static_cast<float>(s.height)};
    s.builder.Build(frame, s.meshes, FontAtlas::Default(), size);
    const DrawListBuilder& d = s.builder;
    std::uint32_t drawCalls = 0;

    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    glViewport(0, 0, s.width, s.height);
    glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Triangles are wound (b - a) x (c - a) = outward normal in a left-handed world; seen
    // from outside they run clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // Colour blends over; alpha accumulates coverage, so the target stays opaque over an
    // opaque clear and screenshots carry no holes.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    Stream(GL_ARRAY_BUFFER, s.instanceBuffer, s.instanceCapacity, d.instances.data(),
           d.instances.size() * sizeof(InstanceData));

    Vec3 light = frame.light.direction.Normalized();
    if (light == Vec3{}) light = Vec3::Down();
    float li = frame.light.intensity;
    auto useMeshProgram = [&] {
        glUseProgram(s.meshProgram);
        glUniformMatrix4fv(s.meshViewProj, 1, GL_FALSE, d.viewProjection.m);
        glUniform3f(s.meshLightDir, light.x, light.y, light.z);
        glUniform3f(s.meshLightColor, frame.light.color.r * li, frame.light.color.g * li,
                    frame.light.color.b * li);
        glUniform3f(s.meshAmbient, frame.light.ambient.r, frame.light.ambient.g, frame.light.ambient.b);
    };

    useMeshProgram();
    glDisable(GL_BLEND);
    s.DrawMeshBatches(d.meshBatches, false, drawCalls);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    s.DrawMeshBatches(d.meshBatches, true, drawCalls);

    glDisable(GL_CULL_FACE);
    s.DrawVertices(d.worldVertices, d.worldBatches, GL_TRIANGLES, d.viewProjection, drawCalls);

    if (frame.debugOverlay) {
        if (!d.debugMeshBatches.empty()) {
            useMeshProgram();
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            s.DrawMeshBatches(d.debugMeshBatches, false, drawCalls);
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            s.DrawMeshBatches(d.debugMeshBatches, true, drawCalls);
            glDisable(GL_CULL_FACE);
        }
        static const std::vector<VertexBatch> kNoBatches;
        s.DrawVertices(d.debugVertices, kNoBatches, GL_LINES, d.viewProjection, drawCalls);
    }

    glDisable(GL_DEPTH_TEST);
    s.DrawVertices(d.uiVertices, d.uiBatches, GL_TRIANGLES, d.screenProjection, drawCalls);
    glDepthMask(GL_TRUE);

    if (!s.window.Offscreen()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, s.width, s.height, 0, 0, s.window.Width(), s.window.Height(),
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    s.builder.stats.drawCalls = drawCalls;
    s.hasFrame = true;
}

Vec2 GlRenderBackend::TargetSize() const {
    return {static_cast<float>(impl_->width), static_cast<float>(impl_->height)};
}

void GlRenderBackend::Resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == impl_->width && height == impl_->height) return;
    impl_->width = width;
    impl_->height = height;
    impl_->CreateTargets();
}

bool GlRenderBackend::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    Impl& s = *impl_;
    if (!s.hasFrame) return false;
    width = s.width;
    height = s.height;
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

bool GlRenderBackend::Screenshot(const std::string& path) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) return false;
    std::string why;
    return WritePngFile(path, rgba.data(), w, h, why);
}

void GlRenderBackend::Finish() {
    glFinish();
}

const RenderStats& GlRenderBackend::Stats() const {
    return impl_->builder.stats;
}

TextureId GlRenderBackend::AddTexture(int width, int height, const std::uint8_t* rgba) {
    impl_->textures.push_back(impl_->MakeTexture(width, height, GL_RGBA, rgba, true));
    return static_cast<TextureId>(impl_->textures.size() - 1);
}

} // namespace sc
