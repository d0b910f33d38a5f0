/*
 * Turns integer coordinates or a running state into repeatable numbers by integer mixing. Lattice
 * values from the hash are blended into smooth noise, and layers of that noise are summed into
 * fractal noise. Those functions and the dither threshold keep no state, while the scattering
 * generator advances its own with each draw, so its results depend on call order.
 */
#include "Noise.h"

#include <array>
#include <cmath>

namespace assets {

double hash01(int x, int y, uint32_t seed) {
    uint32_t h = seed * 374761393u + uint32_t(x) * 668265263u + uint32_t(y) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / double(0x1000000);
}

double valueNoise(double x, double y, int period, uint32_t seed) {
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    // The second modulo handles negative cells: with period 4, -1 becomes 3. The period must be
    // positive.
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    auto corner = [&](int dx, int dy) { return hash01(wrap(x0 + dx), wrap(y0 + dy), seed); };
    // Smoothstep between the four corners.
    const double sx = fx * fx * (3 - 2 * fx);
    const double sy = fy * fy * (3 - 2 * fy);
    const double top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
    const double bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

double fractalNoise(double x, double y, int period, int octaves, uint32_t seed) {
    double sum = 0, amplitude = 0.5, total = 0;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += valueNoise(x, y, period, seed + uint32_t(octave) * 101u) * amplitude;
        total += amplitude;
        x *= 2;
        y *= 2;
        // Doubling the period along with the coordinates keeps each layer repeating over the base
        // tile.
        period *= 2;
        amplitude /= 2;
    }
    // Dividing by the summed weights, 0.875 for three octaves, restores the range; `octaves` must
    // be at least 1.
    return sum / total;
}

double Random::next() {
    // xorshift64*
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return ((state_ * 2685821657736338717ull) >> 11) / double(1ull << 53);
}

double bayer(int x, int y) {
    static constexpr std::array<int, 16> matrix{0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    return (matrix[size_t((y & 3) * 4 + (x & 3))] + 0.5) / 16.0;
}

} // namespace assets
