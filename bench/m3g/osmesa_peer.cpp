// bench_m3g's scene drawn by Mesa's software renderer (OSMesa) with OpenGL's fixed pipeline:
// the mesh of 20 strips of 100 triangles at 176x208 (its grid, heights, normals and texture
// coordinates made as bench_m3g.py makes them), a perspective camera of 60 degrees, the mesh
// moved 3 back and turned 20 degrees about x, a directional light turned -30 degrees about
// (1, 1, 0) and an ambient light of 0x303030, the material's diffuse 0xE0C0A0 and ambient
// 0x404040, the 8x8 texture (given in hex, RGB) modulating the lit colour with nearest
// sampling, depth test, no culling. Draws FRAMES frames, each cleared to 0x204060 and finished;
// prints "SECONDS S" of a frame after the first and writes the last frame as a PPM.
//
// usage: m3g_osmesa_peer FRAMES TEXTURE_HEX OUT.ppm
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kW = 176, kH = 208, kRows = 20, kCols = 50;

double now_s() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The rotation by deg degrees about the unit vector (x, y, z) applied to v.
void rotate(double deg, double x, double y, double z, const double v[3], double out[3]) {
    double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    double m[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                      {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                      {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    for (int i = 0; i < 3; i++)
        out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

} // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    long frames = argc == 4 ? strtol(argv[1], &end, 10) : 0;
    if (argc != 4 || *end || frames < 2 || strlen(argv[2]) != 8 * 8 * 3 * 2) {
        fputs("usage: m3g_osmesa_peer FRAMES TEXTURE_HEX OUT.ppm\n"
              "bench_m3g's scene drawn FRAMES (2 or more) times by OSMesa; TEXTURE_HEX is the\n"
              "8x8 RGB texture (384 hex digits).\n",
              stderr);
        return 2;
    }
    unsigned char texture[8 * 8 * 3];
    for (int i = 0; i < 8 * 8 * 3; i++) {
        char byte[3] = {argv[2][2 * i], argv[2][2 * i + 1], 0};
        texture[i] = static_cast<unsigned char>(strtoul(byte, nullptr, 16));
    }
    std::vector<float> pos, nrm, tex;
    for (int r = 0; r <= kRows; r++)
        for (int c = 0; c <= kCols; c++) {
            double z = std::trunc(6 * std::sin(c / 5.0) * std::cos(r / 4.0));
            pos.insert(pos.end(), {float((c * 2 - kCols) * 0.05), float((r * 2 - kRows) * 0.05),
                                   float(z * 0.05)});
            nrm.insert(nrm.end(), {0.f, float(std::trunc(-40 * std::sin(r / 4.0))), 120.f});
            tex.insert(tex.end(), {float(c % 2), float(r % 2)});
        }
    std::vector<GLushort> indices;
    for (int r = 0; r < kRows; r++)
        for (int c = 0; c <= kCols; c++) {
            indices.push_back(GLushort(r * (kCols + 1) + c));
            indices.push_back(GLushort((r + 1) * (kCols + 1) + c));
        }

    OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    std::vector<unsigned char> pixels(size_t(kW) * kH * 4);
    if (!ctx || !OSMesaMakeCurrent(ctx, pixels.data(), GL_UNSIGNED_BYTE, kW, kH)) {
        fputs("m3g_osmesa_peer: no OSMesa context\n", stderr);
        return 1;
    }
    glViewport(0, 0, kW, kH);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glShadeModel(GL_SMOOTH);
    glClearColor(0x20 / 255.f, 0x40 / 255.f, 0x60 / 255.f, 1);
    const GLfloat ambient_light[] = {0x30 / 255.f, 0x30 / 255.f, 0x30 / 255.f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient_light);
    const GLfloat none[] = {0, 0, 0, 1}, white[] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    const GLfloat diffuse[] = {0xE0 / 255.f, 0xC0 / 255.f, 0xA0 / 255.f, 1},
                  ambient[] = {0x40 / 255.f, 0x40 / 255.f, 0x40 / 255.f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    GLuint name;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, pos.data());
    glNormalPointer(GL_FLOAT, 0, nrm.data());
    glTexCoordPointer(2, GL_FLOAT, 0, tex.data());

    // The light shines along its node's -z: its position is the way back to it, at infinity.
    double back[3] = {0, 0, 1}, to_light[3];
    double k = 1 / std::sqrt(2.0);
    rotate(-30, k, k, 0, back, to_light);
    const GLfloat light_at[] = {GLfloat(to_light[0]), GLfloat(to_light[1]), GLfloat(to_light[2]), 0};
    double top = std::tan(30 * M_PI / 180), aspect = double(kW) / kH;

    double first_done = 0;
    for (long f = 0; f < frames; f++) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-top * aspect, top * aspect, -top, top, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glLightfv(GL_LIGHT0, GL_POSITION, light_at);
        glTranslatef(0, 0, -3);
        glRotatef(20, 1, 0, 0);
        for (int r = 0; r < kRows; r++)
            glDrawElements(GL_TRIANGLE_STRIP, 2 * (kCols + 1), GL_UNSIGNED_SHORT,
                           indices.data() + size_t(r) * 2 * (kCols + 1));
        glFinish();
        if (f == 0) first_done = now_s();
    }
    double seconds = (now_s() - first_done) / double(frames - 1);

    FILE* out = fopen(argv[3], "wb");
    if (!out) {
        fprintf(stderr, "m3g_osmesa_peer: cannot write %s\n", argv[3]);
        return 1;
    }
    fprintf(out, "P6\n%d %d\n255\n", kW, kH);
    for (int y = kH - 1; y >= 0; y--) // OSMesa's first row is the bottom one
        for (int x = 0; x < kW; x++)
            fwrite(&pixels[(size_t(y) * kW + x) * 4], 1, 3, out);
    if (fclose(out) != 0) return 1;
    OSMesaDestroyContext(ctx);
    printf("SECONDS %.9f\n", seconds);
    return 0;
}
