#pragma once

// Deterministic noise for the asset generator: the same seed draws the same pixels on every
// machine (no standard-library distributions, whose results differ between implementations).

#include <cstdint>

namespace assets {

// A hash of integer coordinates and a seed, as a number in [0, 1).
double hash01(int x, int y, uint32_t seed);

// Smooth value noise in [0, 1) at (x, y), repeating every `period` cells in both directions.
double valueNoise(double x, double y, int period, uint32_t seed);

// Fractal sum of `octaves` value-noise layers, each twice the frequency and half the amplitude of the
// one before, tileable with the base period; in [0, 1).
double fractalNoise(double x, double y, int period, int octaves, uint32_t seed);

// The 4x4 Bayer matrix at (x, y), as a threshold in (0, 1), for ordered dithering.
double bayer(int x, int y);

// A small generator for scattering things: next() in [0, 1).
class Random {
public:
    explicit Random(uint32_t seed)
        : state_(seed * 2654435761u + 1) {}
    double next();
    double range(double low, double high) { return low + (high - low) * next(); }
    int below(int count) { return int(next() * count); }

private:
    uint64_t state_;
};

} // namespace assets
