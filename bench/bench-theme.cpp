// bench-theme: paints each theme's panel background with its ambient overlay for 300 frames
// offscreen, as an open panel redraws it, and prints the time per frame (p50, p99) per theme. The
// last line compares the worst theme's p99 with a budget of 4 ms, a quarter of a 60 Hz frame, so the
// overlay leaves most of each frame to the rows drawn over it.
//
// A busy machine preempts a frame now and then for a whole scheduler tick, which lands in the p99
// of one run; each theme is therefore timed in several rounds (three by default) and the median
// round's figures are printed.
//
//   bench-theme [--frames N] [--rounds R] [--width W] [--height H] [--ratio R]

#include "ui/theme/MotionSettings.h"
#include "ui/theme/PanelOverlays.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedPanelBackground.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return values[index];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    int frames = 300, rounds = 3, width = 760, height = 520;
    double ratio = 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--frames"))
            frames = std::max(2, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--width"))
            width = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--height"))
            height = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--ratio"))
            ratio = std::atof(argv[i + 1]);
    }
    tavrine::MotionSettings::setReduceMotion(false);
    constexpr double budgetMs = 4.0;
    std::printf("bench-theme: %d frames of a %dx%d panel at device pixel ratio %.1f, median of %d rounds\n",
                frames, width, height, ratio, rounds);
    double worst = 0;
    for (tavrine::AppThemePreset preset : tavrine::allAppThemePresets) {
        tavrine::ThemeContext theme;
        theme.tokens = tavrine::AppThemeResolver::tokens(preset);
        std::vector<double> p50s, p99s, firsts;
        for (int round = 0; round < rounds; ++round) {
            // The backing store a panel paints into, and a painter that starts with no picture kept.
            QImage target(QSize(width, height) * ratio, QImage::Format_ARGB32_Premultiplied);
            target.setDevicePixelRatio(ratio);
            tavrine::PanelBackgroundPainter background;
            std::vector<double> times;
            times.reserve(size_t(frames));
            const double start = tavrine::ambientClockSeconds();
            for (int frame = 0; frame < frames; ++frame) {
                // Frames 1/30 second apart, as the fastest ambient overlay asks for.
                const double t = start + frame / 30.0;
                QElapsedTimer timer;
                timer.start();
                QPainter painter(&target);
                background.paint(painter, QRectF(0, 0, width, height), theme, t, true);
                painter.end();
                const double ms = timer.nsecsElapsed() / 1e6;
                if (frame == 0)
                    firsts.push_back(ms); // draws the still layers once
                else
                    times.push_back(ms);
            }
            p50s.push_back(percentile(times, 0.5));
            p99s.push_back(percentile(times, 0.99));
        }
        const double p50 = percentile(p50s, 0.5);
        const double p99 = percentile(p99s, 0.5);
        worst = std::max(worst, p99);
        std::printf("theme-frame %-15s p50 %6.3f ms  p99 %6.3f ms  first %7.2f ms\n",
                    qPrintable(tavrine::rawValue(preset)), p50, p99, percentile(firsts, 0.5));
    }
    std::printf("theme-frame-vs-budget: %.3f\n", worst / budgetMs);
    return 0;
}
