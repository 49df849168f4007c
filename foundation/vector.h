// The geometric value types: Vector (a 3-D point or direction), Point (a 2-D image position)
// and FVector (the single-precision vector of older scene data). The scene store keeps each of
// them as a datum of its own, so their layouts are fixed: plain doubles (floats) in x, y, z
// order with nothing else.
#pragma once

#include <cmath>

namespace molt {

class Matrix;

struct FVector {
  float x = 0, y = 0, z = 0;
};

struct Vector {
  double x = 0, y = 0, z = 0;

  static Vector FromFVector(const FVector& f) {
    return {static_cast<double>(f.x), static_cast<double>(f.y), static_cast<double>(f.z)};
  }
  // A 3x1 column; any other shape is a consistency failure, after which the first three
  // elements are read all the same (a matrix with fewer gives zeros).
  static Vector FromMatrix(const Matrix& mat);

  Vector& operator+=(const Vector& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  Vector& operator-=(const Vector& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  Vector& operator*=(double s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
};

inline Vector operator+(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector operator-(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector operator-(const Vector& a) { return {-a.x, -a.y, -a.z}; }
inline Vector operator*(const Vector& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector operator*(double s, const Vector& a) { return {s * a.x, s * a.y, s * a.z}; }
inline bool operator==(const Vector& a, const Vector& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline double Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector Cross(const Vector& u, const Vector& v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
inline double Length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// v / |v| through the reciprocal length; a zero vector stays zero instead of becoming NaN, so
// degenerate geometry never faults.
inline Vector NormalizeVector(const Vector& v) {
  double len = Length(v);
  double inv = len != 0 ? 1.0 / len : 0.0;
  return v * inv;
}

struct Point {
  double x = 0, y = 0;
};

inline Point operator+(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(const Point& a, double s) { return {a.x * s, a.y * s}; }
inline bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

static_assert(sizeof(Vector) == 24 && sizeof(Point) == 16 && sizeof(FVector) == 12);

}  // namespace molt
