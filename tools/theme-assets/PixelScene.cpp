// The pixel-art rail: a small landscape drawn pixel by pixel, then doubled with nearest-neighbour
// scaling. It is drawn filled and top-aligned with interpolation off; at the usual panel widths the
// doubled pixels land on whole screen pixels.

#include "Generators.h"
#include "Noise.h"

#include <QColor>
#include <QHash>

#include <array>
#include <cmath>

namespace assets {
namespace {

constexpr int sceneWidth = 480;
// Doubling makes the finished rail 960 by 72. With the ground line at row 28, the grass takes rows
// 28 and 29 and the earth rows 30 to 35.
constexpr int sceneHeight = 36;

struct Canvas {
    QImage image{sceneWidth, sceneHeight, QImage::Format_ARGB32};

    // Drops pixels outside the scene, so shapes may hang over an edge without their callers
    // checking. Colours replace what was there; nothing is blended.
    void set(int x, int y, QColor color) {
        if (x >= 0 && y >= 0 && x < sceneWidth && y < sceneHeight)
            image.setPixelColor(x, y, color);
    }
    void rect(int x, int y, int w, int h, QColor color) {
        for (int dy = 0; dy < h; ++dy)
            for (int dx = 0; dx < w; ++dx)
                set(x + dx, y + dy, color);
    }
    // Draws rows of a character map; '.' is transparent, other characters index `colors`.
    void sprite(int x, int y, std::initializer_list<const char*> rows, const QHash<char, QColor>& colors) {
        int dy = 0;
        for (const char* row : rows) {
            for (int dx = 0; row[dx]; ++dx) {
                // Transparency is simply a failed lookup: '.' is in none of the colour maps, and
                // any other character missing from the map is skipped as well. Rows may differ in
                // length, since each one ends at its own terminator.
                const auto found = colors.constFind(row[dx]);
                if (found != colors.constEnd())
                    set(x + dx, y + dy, *found);
            }
            ++dy;
        }
    }
};

const QColor outline(40, 26, 24);

// `x` is the trunk's right-hand column: the sprite is 12 wide, starts at x - 6 and has its trunk
// in columns 5 and 6.
void drawTree(Canvas& canvas, int x, int ground) {
    const QHash<char, QColor> colors{{'o', outline},
                                     {'d', QColor(44, 110, 62)},
                                     {'g', QColor(68, 150, 70)},
                                     {'l', QColor(120, 196, 92)},
                                     {'t', QColor(112, 70, 40)},
                                     {'T', QColor(80, 48, 30)}};
    canvas.sprite(x - 6, ground - 17,
                  {"...oooooo...", "..ogglllgo..", ".ogglllgggo.", "ogglllggggdo", "oggllgggddgo",
                   "ogggggggddgo", "odggggdgdddo", ".odgdddddddo", "..oddddddo..", "...ooTtoo...",
                   ".....Tt.....", ".....Tt.....", ".....Tt.....", "....TTtt....", "...oTTtto..."},
                  colors);
}

// `x` is the left wall and `ground` the first row below the tower, so the walls fill rows ground -
// 24 to ground - 1. The stone goes down first and the details overwrite it.
void drawTower(Canvas& canvas, int x, int ground) {
    const QColor stone(152, 146, 150), stoneDark(112, 104, 112), stoneLight(190, 186, 188);
    const int width = 16, height = 24, top = ground - height;
    canvas.rect(x, top, width, height, stone);
    // Rows are counted from the top of the wall. Row 4 is in course 1, so its joints start at 5
    // and fall on columns 5 and 11; course 0 has them on 2 and 8.
    for (int y = top; y < ground; ++y) {
        canvas.set(x, y, outline);
        canvas.set(x + width - 1, y, outline);
        canvas.set(x + width - 2, y, stoneDark);
        // Brick courses every three rows, joints offset on alternate courses.
        if ((y - top) % 3 == 0)
            for (int dx = 1; dx < width - 2; ++dx)
                canvas.set(x + dx, y, stoneDark);
        else
            for (int dx = ((y - top) / 3 % 2) * 3 + 2; dx < width - 2; dx += 6)
                canvas.set(x + dx, y, stoneDark);
        // Set after the courses, which also paint this column, so the light edge runs unbroken
        // down the wall.
        canvas.set(x + 1, y, stoneLight);
    }
    // Battlements.
    for (int dx = 0; dx < width; dx += 4) {
        // Blocks three columns wide at a step of four leave one-column gaps between them.
        canvas.rect(x + dx, top - 3, 3, 3, stone);
        canvas.set(x + dx, top - 3, outline);
        canvas.set(x + dx + 2, top - 3, outline);
        canvas.rect(x + dx, top - 4, 3, 1, outline);
    }
    canvas.rect(x, top, width, 1, outline);
    // Window and door.
    canvas.rect(x + 6, top + 5, 3, 4, QColor(40, 30, 50));
    // One bright pixel over the dark window makes it look lit, so it has to follow the window's
    // rectangle.
    canvas.set(x + 7, top + 5, QColor(250, 210, 90));
    canvas.rect(x + 5, ground - 7, 5, 7, QColor(92, 58, 34));
    canvas.rect(x + 5, ground - 8, 5, 1, outline);
    // Flag.
    canvas.rect(x + 7, top - 13, 1, 10, outline);
    const QHash<char, QColor> flag{
        {'r', QColor(222, 62, 54)}, {'R', QColor(168, 36, 40)}, {'y', QColor(250, 210, 90)}};
    canvas.sprite(x + 8, top - 13, {"rrrrr", "rryrrR", "rrrrR", "RRR"}, flag);
}

// Here `x` is the left edge, unlike drawTree. The eight rows end at ground - 1, so the chest
// stands directly on the grass.
void drawChest(Canvas& canvas, int x, int ground) {
    const QHash<char, QColor> colors{{'o', outline},
                                     {'b', QColor(150, 88, 40)},
                                     {'B', QColor(112, 62, 30)},
                                     {'y', QColor(250, 204, 72)},
                                     {'Y', QColor(196, 140, 36)}};
    canvas.sprite(x, ground - 8,
                  {".oooooooo.", "obbbbbbbbo", "obbbbbbbbo", "oyyyyYyyyo", "oBBByyBBBo", "oBBBYYBBBo",
                   "oBBBBBBBBo", "oooooooooo"},
                  colors);
}

void drawCloud(Canvas& canvas, int x, int y) {
    const QHash<char, QColor> colors{{'w', QColor(255, 255, 255)}, {'s', QColor(214, 232, 248)}};
    canvas.sprite(x, y, {"...www.....", ".wwwwwww...", "wwwwwwwwww.", "sswwwwwwwws", ".ssssssss.."}, colors);
}

// Two numbers are drawn per flower, one for the shift and one for the petal colour. As the
// generator is shared between rows, changing the number of flowers or draws here also changes the
// rows planted later.
void drawFlowerRow(Canvas& canvas, int x, int ground, Random& random) {
    const std::array<QColor, 3> petals{QColor(250, 120, 150), QColor(255, 230, 110), QColor(160, 140, 250)};
    for (int i = 0; i < 5; ++i) {
        // A step of 3 with a shift of 0 or 1 keeps neighbours two to four columns apart, so no two
        // flowers in a row share a column.
        const int fx = x + i * 3 + random.below(2);
        canvas.set(fx, ground - 1, QColor(60, 140, 60));
        canvas.set(fx, ground - 2, petals[size_t(random.below(3))]);
    }
}

} // namespace

// Paints from back to front, with later layers overwriting earlier ones: sky, clouds, hills,
// ground, then the objects standing on it. Sky and ground together cover the whole canvas, so the
// result has no transparent pixels.
QImage pixelRail() {
    Canvas canvas;
    canvas.image.fill(Qt::transparent);
    const int ground = 28;
    // Sky, dithered between four bands, paler toward the horizon.
    const std::array<QColor, 4> sky{QColor(124, 194, 250), QColor(150, 210, 252), QColor(178, 224, 252),
                                    QColor(206, 238, 252)};
    for (int y = 0; y < ground; ++y) {
        const double level = double(y) / ground * (sky.size() - 1);
        for (int x = 0; x < sceneWidth; ++x) {
            // The fraction of the level decides how many pixels take the next band. At row 14 the
            // level is 1.5, and the thresholds in that row make the columns alternate between
            // bands 2 and 1.
            const int index = int(level) + (level - int(level) > bayer(x, y) ? 1 : 0);
            // The level peaks at about 2.89 on row 27, so the index reaches at most 3; the clamp
            // guards the array if the bands or the formula change.
            canvas.set(x, y, sky[size_t(std::min<int>(index, int(sky.size()) - 1))]);
        }
    }
    for (const auto& [x, y] :
         std::initializer_list<std::pair<int, int>>{{20, 5}, {150, 3}, {300, 6}, {420, 4}})
        drawCloud(canvas, x, y);
    // Far hills: a sum of slow waves, in a blue-green that fades into the sky.
    for (int x = 0; x < sceneWidth; ++x) {
        // The waves add up to between -1 and 17. Hills therefore start no higher than row 11, just
        // below the lowest cloud, and a height that truncates to zero or less draws nothing in
        // that column.
        const double h =
            8 + 4 * std::sin(x / 23.0) + 3 * std::sin(x / 9.0 + 1.3) + 2 * std::sin(x / 41.0 + 0.4);
        for (int y = ground - int(h); y < ground; ++y)
            canvas.set(x, y, y == ground - int(h) ? QColor(122, 188, 150) : QColor(96, 166, 134));
    }
    // Ground: a grass edge over dithered earth with stones.
    for (int x = 0; x < sceneWidth; ++x) {
        canvas.set(x, ground, QColor(136, 214, 84));
        canvas.set(x, ground + 1, (x % 3 == 0) ? QColor(88, 170, 64) : QColor(112, 196, 72));
        for (int y = ground + 2; y < sceneHeight; ++y) {
            // Halving x gives pairs of neighbouring columns the same value, so the specks are at
            // least two scene pixels wide. About 30% of the pairs are dark earth, 60% lighter
            // earth and 10% stone.
            const double t = hash01(x / 2, y, 5);
            canvas.set(x, y,
                       t < 0.3   ? QColor(122, 78, 42)
                       : t < 0.9 ? QColor(150, 98, 52)
                                 : QColor(172, 160, 150));
        }
    }
    // A fixed seed keeps the picture reproducible. Only the flower rows draw from it, so moving
    // trees, tower or chest leaves the flowers unchanged.
    Random random(11);
    for (int x : {40, 74, 210, 246, 262, 398, 452})
        drawTree(canvas, x, ground);
    drawTower(canvas, 320, ground);
    drawChest(canvas, 124, ground);
    for (int x : {90, 180, 286, 360, 430})
        drawFlowerRow(canvas, x, ground, random);
    // Twice the size, nearest neighbour: every scene pixel a crisp 2 by 2 block.
    return canvas.image.scaled(sceneWidth * 2, sceneHeight * 2, Qt::IgnoreAspectRatio,
                               Qt::FastTransformation);
}

} // namespace assets
