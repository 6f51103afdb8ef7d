// Matrices (row-major 4×4, column vectors), quaternions and the transforms of nodes.
#include "kits/m3g/m3g_engine.h"

#include <cmath>

void m3g_matIdentity(float* m) {
    for (int i = 0; i < 16; i++)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void m3g_matMul(float* out, const float* a, const float* b) {
    float r[16];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            float s = 0;
            for (int k = 0; k < 4; k++)
                s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    for (int i = 0; i < 16; i++)
        out[i] = r[i];
}

bool m3g_matInvert(float* out, const float* m) {
    // Gauss-Jordan with partial pivoting.
    double a[4][8];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 8; j++)
            a[i][j] = j < 4 ? m[i * 4 + j] : (j - 4 == i ? 1.0 : 0.0);
    for (int c = 0; c < 4; c++) {
        int p = c;
        for (int r = c + 1; r < 4; r++)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        if (std::fabs(a[p][c]) < 1e-30) return false;
        for (int j = 0; j < 8; j++) {
            double t = a[c][j];
            a[c][j] = a[p][j];
            a[p][j] = t;
        }
        double d = a[c][c];
        for (int j = 0; j < 8; j++)
            a[c][j] /= d;
        for (int r = 0; r < 4; r++) {
            if (r == c) continue;
            double f = a[r][c];
            for (int j = 0; j < 8; j++)
                a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            out[i * 4 + j] = float(a[i][j + 4]);
    return true;
}

void m3g_matTranspose(float* out, const float* m) {
    float r[16];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            r[j * 4 + i] = m[i * 4 + j];
    for (int i = 0; i < 16; i++)
        out[i] = r[i];
}

void m3g_matApply(const float* m, const float* v, float* out) {
    float r[4];
    for (int i = 0; i < 4; i++)
        r[i] = m[i * 4] * v[0] + m[i * 4 + 1] * v[1] + m[i * 4 + 2] * v[2] + m[i * 4 + 3] * v[3];
    for (int i = 0; i < 4; i++)
        out[i] = r[i];
}

void m3g_quatFromAxisAngle(float* q, float degrees, float ax, float ay, float az) {
    float len = std::sqrt(ax * ax + ay * ay + az * az);
    if (degrees == 0 || len == 0) {
        q[0] = q[1] = q[2] = 0;
        q[3] = 1;
        return;
    }
    float half = degrees * 3.14159265358979f / 360.0f;
    float s = std::sin(half) / len;
    q[0] = ax * s;
    q[1] = ay * s;
    q[2] = az * s;
    q[3] = std::cos(half);
}

void m3g_quatToAxisAngle(const float* q, float* out4) {
    float w = q[3] > 1 ? 1 : (q[3] < -1 ? -1 : q[3]);
    float s = std::sqrt(1 - w * w);
    out4[0] = 2 * std::acos(w) * 180.0f / 3.14159265358979f;
    if (s < 1e-6f) {
        out4[1] = out4[2] = out4[3] = 0;
        out4[0] = 0;
        return;
    }
    for (int i = 0; i < 3; i++)
        out4[i + 1] = q[i] / s;
}

void m3g_quatNormalize(float* q) {
    float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (n == 0) {
        q[0] = q[1] = q[2] = 0;
        q[3] = 1;
        return;
    }
    for (int i = 0; i < 4; i++)
        q[i] /= n;
}

void m3g_quatSlerp(float* out, const float* a, const float* b, float t) {
    float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float sign = d < 0 ? -1.0f : 1.0f;
    d *= sign;
    float wa, wb;
    if (d > 0.9995f) {
        wa = 1 - t;
        wb = t;
    } else {
        float th = std::acos(d);
        wa = std::sin((1 - t) * th) / std::sin(th);
        wb = std::sin(t * th) / std::sin(th);
    }
    for (int i = 0; i < 4; i++)
        out[i] = wa * a[i] + wb * sign * b[i];
    m3g_quatNormalize(out);
}

void m3g_quatToMatrix(const float* q, float* m) {
    float x = q[0], y = q[1], z = q[2], w = q[3];
    m3g_matIdentity(m);
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y - z * w);
    m[2] = 2 * (x * z + y * w);
    m[4] = 2 * (x * y + z * w);
    m[5] = 1 - 2 * (x * x + z * z);
    m[6] = 2 * (y * z - x * w);
    m[8] = 2 * (x * z - y * w);
    m[9] = 2 * (y * z + x * w);
    m[10] = 1 - 2 * (x * x + y * y);
}

void m3g_transformableInit(M3gTransformable* t) {
    t->scale[0] = t->scale[1] = t->scale[2] = 1;
    t->orientation[3] = 1;
    m3g_matIdentity(t->matrix);
}

// T R S M of the transformable.
void m3g_composite(const M3gTransformable* t, float* out) {
    float r[16], s[16];
    m3g_quatToMatrix(t->orientation, r);
    m3g_matIdentity(s);
    s[0] = t->scale[0];
    s[5] = t->scale[1];
    s[10] = t->scale[2];
    m3g_matMul(out, r, s);
    out[3] += t->translation[0];
    out[7] += t->translation[1];
    out[11] += t->translation[2];
    // The rotation and scale leave the last row alone, so the translation simply adds.
    if (t->has_matrix) m3g_matMul(out, out, t->matrix);
}

void m3g_nodeToWorld(const M3gNode* n, float* out) {
    m3g_matIdentity(out);
    for (; n; n = n->parent) {
        float c[16];
        m3g_composite(n, c);
        m3g_matMul(out, c, out);
    }
}

bool m3g_nodeTransformTo(const M3gNode* from, const M3gNode* to, float* out) {
    if (!from || !to) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    const M3gNode* a = from;
    while (a->parent)
        a = a->parent;
    const M3gNode* b = to;
    while (b->parent)
        b = b->parent;
    if (a != b) {
        m3g_setError(M3G_E_ARGUMENT);
        return false;
    }
    float fw[16], tw[16], ti[16];
    m3g_nodeToWorld(from, fw);
    m3g_nodeToWorld(to, tw);
    if (!m3g_matInvert(ti, tw)) {
        m3g_setError(M3G_E_ARITHMETIC);
        return false;
    }
    m3g_matMul(out, ti, fw);
    return true;
}
