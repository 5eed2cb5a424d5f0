#pragma once

// The precision rules of the model's arithmetic (docs/numerics.md): model
// quantities are floats, constants are doubles, and a result computed with
// a double constant is rounded to float once, when it is stored.

// A value the scenario gives per second, as the model keeps it: per
// millisecond. The double 0.001, not 0.001f: 700 becomes 0.699999988f, not
// 0.700000048f.
inline float PerMillisecond(float perSecond) { return static_cast<float>(perSecond * 0.001); }
