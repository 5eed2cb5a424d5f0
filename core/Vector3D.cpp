#include "core/Vector3D.h"

#include <cmath>

long double Dot(const Vector3D& a, const Vector3D& b) {
    return static_cast<long double>(a.x) * b.x + static_cast<long double>(a.y) * b.y +
           static_cast<long double>(a.z) * b.z;
}

Vector3D Cross(const Vector3D& a, const Vector3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const Vector3D& v) {
    const long double sum = Dot(v, v);
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}
