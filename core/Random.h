#pragma once

#include <cstdint>

#include "core/Vector3D.h"

// The program's own generator: a linear congruential sequence of period 65536
// that starts at state 65535 and is never reseeded, so starting the program
// again repeats the same sequence of runs. Only the worker thread draws; the
// user interface reads or sets the state between runs.

inline constexpr int32_t kRandomStartState = 65535;

// The next number of the sequence, a multiple of 1/65536 in [0, 1).
double Uniform();
// Exponentially distributed with mean 1/rate, bounded by ln(1000)/rate.
double Exponential(float rate);
// Approximately normal from n uniform draws (every caller passes n = 10).
float Normal(float mean, float sigma, int n);
// Three independent Normal(0, sigma.i, 10) draws, made in the order z, y, x.
Vector3D NoiseVector(const Vector3D& sigma);

int32_t GetRandomState();
void SetRandomState(int32_t state);
