/*
 * Checks the triangles of glowRingMesh and the pixel row of glowRingProfile against distances
 * worked out here. Each mesh case goes through two passes: first the corners are compared with
 * roundBox and the angle about the centre, then a grid of points is counted against the triangles
 * with contains, which rests on cross. Both tests use one scale, where a signed distance d from
 * the panel's outline, negative inside, maps to 0.5 + d / (2 * reach). The profile test reads its
 * texels back through that scale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ui/effects/glow_ring.h"

namespace quillarene {
namespace {

// Signed distance from a rounded panel of `panel` size centred at the origin.
double roundBox(double x, double y, QSizeF panel, double r) {
    // With an 80 by 40 panel and r 20, the point (40, 0) gives qx 20 and qy 0, so 20 + 0 - 20 = 0,
    // on the outline; the centre gives -20.
    const double qx = std::abs(x) - panel.width() / 2 + r;
    const double qy = std::abs(y) - panel.height() / 2 + r;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

// Twice the signed area of a, b and the point; the sign tells the side of the edge.
double cross(const GlowRingVertex& a, const GlowRingVertex& b, double x, double y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Either winding is accepted. A point exactly on an edge is in no triangle, so neighbours never
// both count it.
bool contains(const GlowRingVertex* t, double x, double y) {
    const double c0 = cross(t[0], t[1], x, y), c1 = cross(t[1], t[2], x, y),
                 c2 = cross(t[2], t[0], x, y);
    return (c0 > 0 && c1 > 0 && c2 > 0) || (c0 < 0 && c1 < 0 && c2 < 0);
}

// The size includes a margin of reach on each side of the panel; inner and outer are signed
// distances from its outline.
struct MeshCase {
    const char* name;
    QSizeF size;
    double radius, reach, inner, outer;
};

const MeshCase kMeshes[] = {
    {"lock card", {536, 644}, 30, 48, -40, 40},
    {"round corners deeper than the band", {400, 300}, 60, 48, -30, 44},
    {"square corners", {300, 200}, 0, 48, -40, 40},
    {"panel thinner than the band", {176, 136}, 30, 48, -48, 48},
};

// Points well inside the band are covered exactly once, points off it not at all, and every
// corner carries its own distance and sweep.
TEST(GlowRingMesh, CoversTheBandOnceAndNothingElse) {
    for (const MeshCase& c : kMeshes) {
        SCOPED_TRACE(c.name);
        const std::vector<GlowRingVertex> mesh =
            glowRingMesh(c.size, c.radius, c.reach, c.inner, c.outer);
        ASSERT_FALSE(mesh.empty());
        // The loops below read whole triples, so a remainder would take them past the end.
        ASSERT_EQ(mesh.size() % 3, 0u);
        const QSizeF panel(c.size.width() - 2 * c.reach, c.size.height() - 2 * c.reach);
        // The radius cannot exceed half the shorter side: the thin case has an 80 by 40 panel, so
        // its 30 becomes 20.
        const double r = std::min(c.radius, std::min(panel.width(), panel.height()) / 2);
        // No point lies deeper than half the shorter side, so the thin case's band ends at 20, not
        // 48, and leaves no hole.
        const double deepest = std::min(-c.inner, std::min(panel.width(), panel.height()) / 2);
        const double cx = c.size.width() / 2, cy = c.size.height() / 2;
        auto distance = [&](double x, double y) { return roundBox(x - cx, y - cy, panel, r); };

        for (size_t i = 0; i < mesh.size(); ++i) {
            const GlowRingVertex& v = mesh[i];
            const double d = distance(v.x, v.y);
            EXPECT_NEAR((v.across - 0.5) * 2 * c.reach, d, 0.02) << i;
            EXPECT_GE(d, -deepest - 0.02) << i;
            EXPECT_LE(d, c.outer + 0.02) << i;
            const double seen = std::atan2(v.y - cy, v.x - cx) / (2 * M_PI);
            // Whole turns drop out, so a sweep of 1.01 matches a seen angle of 0.01.
            const double apart = std::remainder(v.sweep - seen, 1.0);
            EXPECT_NEAR(apart, 0.0, 1e-5) << i;
            // Seen from right by the centre a triangle spans a wide turn whatever its size.
            auto far = [&](const GlowRingVertex& w) { return std::hypot(w.x - cx, w.y - cy) > 24; };
            if (i % 3 == 0 && far(mesh[i]) && far(mesh[i + 1]) && far(mesh[i + 2])) {
                const float lo = std::min({mesh[i].sweep, mesh[i + 1].sweep, mesh[i + 2].sweep});
                const float hi = std::max({mesh[i].sweep, mesh[i + 1].sweep, mesh[i + 2].sweep});
                // Corners at 0.99 and 0.01 would interpolate backwards through nearly the whole
                // turn; 0.99 and 1.01 stay close.
                EXPECT_LT(hi - lo, 0.25) << "the sweep jumps inside triangle " << i / 3;
            }
        }

        int wrong = 0, checked = 0;
        for (double y = 0.37; y < c.size.height(); y += 1.71) {
            for (double x = 0.53; x < c.size.width(); x += 1.71) {
                const double d = distance(x, y);
                int covered = 0;
                size_t hit = 0;
                for (size_t t = 0; t < mesh.size(); t += 3)
                    if (contains(&mesh[t], x, y)) {
                        ++covered;
                        hit = t;
                    }
                // Along the sharp line the distance as interpolated is the true one.
                if (covered == 1 && std::abs(d) < 2) {
                    const GlowRingVertex* t = &mesh[hit];
                    const double area = cross(t[0], t[1], t[2].x, t[2].y);
                    // Weights of the first two corners; dividing by the signed area cancels the
                    // winding, and the third weight is the rest up to 1.
                    const double w0 = cross(t[1], t[2], x, y) / area;
                    const double w1 = cross(t[2], t[0], x, y) / area;
                    const double across =
                        w0 * t[0].across + w1 * t[1].across + (1 - w0 - w1) * t[2].across;
                    const double off = std::abs((across - 0.5) * 2 * c.reach - d);
                    // Failures past the fourth are still counted but no longer printed.
                    if (off > 0.025 && ++wrong < 5)
                        ADD_FAILURE() << "(" << x << ", " << y << ") d " << d << " drawn at "
                                      << (across - 0.5) * 2 * c.reach;
                }
                // Points within 0.25 of either band edge are not judged.
                const bool inBand = d > -deepest + 0.25 && d < c.outer - 0.25;
                const bool offBand = d < -deepest - 0.25 || d > c.outer + 0.25;
                if ((inBand && covered != 1) || (offBand && covered != 0)) {
                    if (++wrong < 5)
                        ADD_FAILURE()
                            << "(" << x << ", " << y << ") d " << d << " covered " << covered;
                }
                ++checked;
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << checked;
    }
}

TEST(GlowRingMesh, NothingToDrawWithoutAPanel) {
    EXPECT_TRUE(glowRingMesh({90, 300}, 30, 48, -40, 40).empty());
    EXPECT_TRUE(glowRingMesh({300, 300}, 30, 48, 0, 0).empty());
}

// The profile holds the line over the band as written; past its trimmed ends nothing is lit.
TEST(GlowRingProfile, IsZeroPastItsEndsAndPeaksOnTheOutline) {
    const GlowRingLook look;
    const int width = 512;
    const GlowRingProfile p = glowRingProfile(look, width);
    ASSERT_EQ(p.row.width(), width);
    const uchar* texel = p.row.constScanLine(0);
    // Distance at the centre of texel i, hence the half.
    auto dAt = [&](int i) { return ((i + 0.5) / width * 2 - 1) * look.reach; };
    EXPECT_LT(p.inner, -look.bandSigma * 2);
    EXPECT_GT(p.outer, look.bandSigma * 2);
    int lit = 0, peak = 0;
    for (int i = 0; i < width; ++i) {
        const double d = dAt(i);
        // Four bytes a texel: the sharp line in the first, the blurred band in the second.
        const int line = texel[4 * i], band = texel[4 * i + 1];
        if (d <= p.inner + 1e-9 || d >= p.outer - 1e-9) {
            EXPECT_EQ(line + band, 0) << "d " << d;
        } else {
            lit += line + band > 0;
        }
        if (std::abs(d) > 1.5) EXPECT_EQ(line, 0) << "d " << d;
        peak = std::max(peak, line);
        // The band of a 7 px stroke blurred by sigma 14, at 0.55.
        const double k = 0.70710678 / look.bandSigma;
        const double want = 0.5 * (std::erf((d + 3.5) * k) - std::erf((d - 3.5) * k)) * 0.55;
        // This also runs past the ends, so the trim may cut only where the band is under 1.6
        // levels. At d 0 the band is about 27.7.
        EXPECT_NEAR(band, want * 255, 1.6) << "d " << d;
    }
    EXPECT_EQ(peak, int(std::lround(0.95 * 255)));
    EXPECT_GT(lit, width / 2);
    // Just inside each end the band still shows.
    const int first = int(std::floor((p.inner / look.reach + 1) / 2 * width - 0.5)) + 1;
    // The inverse of dAt, rounded and then moved one texel inwards.
    const int last = int(std::lround((p.outer / look.reach + 1) / 2 * width - 0.5)) - 1;
    EXPECT_GT(texel[4 * first + 1], 0);
    EXPECT_GT(texel[4 * last + 1], 0);
}

}  // namespace
}  // namespace quillarene
