// Engine 2 leaves the uniform plateau between the boundary and the layer at the
// base out of the solve (two windows). The results must be those of the solve
// over every row: the same species with the windows switched off is the
// reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lamm_fixture.h"

namespace {

// The c(s) experiment at 50000 rpm: scans every 150 s from 300 s, 501 radii
// from 6.02 to 7.18 cm in a 6.0-7.2 cm cell, fit limits at the data edges, the
// Lamm settings' defaults (points per sigma as given); nScans scans (the run
// ends after the last one, so its grid holds the profile at that scan's time).
// With a ramp the rotor accelerates from rest at accelRate for 250 s.
struct PlateauRun {
    LammExperiment e;
    CLammIdeal L;
    int result = -1;
    PlateauRun(int scans, double s, bool windows, float pointsPerSigma, bool ramp, bool truncate = true)
        : e(scans, 300, 300 + 150.0 * (scans - 1), 50000, 6.02, 7.18, 501)
    {
        for (int k = 1; k <= scans; k++) {
            e.headers[k].accelRate = ramp ? 200 : 0;
            e.headers[k].accelTime = ramp ? 250 : 0;
        }
        L.SetNonReactingModel();
        L.SetSedimentationParams(s, 1.34e-6 / std::sqrt(s), 6.0, 7.2, 1.0, 6.02f, 7.18f);
        L.SetScanData(nullptr, nullptr, e.headers.data(), e.out, e.radii, e.nPoints, nullptr, nullptr, false, nullptr,
                      scans, 1, true, true, false, 2.43f, false, 0.008f, false);
        L.SetSolverOptions(75, 2000, pointsPerSigma, 0, 1e-4, 1, 1, 1, 1.0f, 1, 0, 0, 1e-6, 0.0, 1, 0, 1, 1.0, 0.1,
                           0.5, 1.0, 1000, 1000, 1, 0, 1e-4f, 1e-6, truncate ? 1 : 0, 1.0, 2.0, 5.0, 60.0);
        L.SetSolventAndParticle(20.0, 0.73, 0.99823, 1.0);
        L.bPlateauWindows = windows ? 1 : 0;
        result = L.Solve();
    }
};

struct PlateauCase {
    double s;
    float pointsPerSigma;
    bool ramp;
};

class LammPlateauWindows : public ::testing::TestWithParam<PlateauCase> {};

}  // namespace

// Every scan value and, at three scan times, every grid node agree with the
// solve over every row to 1e-9 of the loading (the scans are floats: their
// rounding on top; in the layer at the base, hundreds of times the loading,
// 1e-9 of the node's value: the solve over every row itself moves by 2e-12 of
// it there when the loading changes by one rounding unit); the windows were
// open for part of the run, and the steps are the same.
TEST_P(LammPlateauWindows, AgreeWithTheSolveOverEveryRow)
{
    const PlateauCase c = GetParam();
    for (const int scans : {8, 20, 40}) {
        const PlateauRun full(scans, c.s, false, c.pointsPerSigma, c.ramp), split(scans, c.s, true, c.pointsPerSigma, c.ramp);
        ASSERT_EQ(full.result, 0);
        ASSERT_EQ(split.result, 0);
        EXPECT_EQ(full.L.nPlateauRowSteps, 0);
        EXPECT_GT(split.L.nPlateauRowSteps, 0);
        EXPECT_EQ(split.L.nStepCount, full.L.nStepCount);
        ASSERT_EQ(split.L.nGridPoints, full.L.nGridPoints);
        double node = 0, scan = 0;
        for (int i = 1; i <= full.L.nGridPoints; i++)
            node = std::max(node, std::fabs(split.L.pConc[i] - full.L.pConc[i]) / std::max(1.0, std::fabs(full.L.pConc[i])));
        for (int k = 1; k <= scans; k++)
            for (int i = 1; i <= full.e.nPoints; i++) {
                const double a = full.e.out[k][i], b = split.e.out[k][i];
                scan = std::max(scan, std::fabs(a - b) - 6e-8 * std::fabs(a));
            }
        EXPECT_LT(node, 1e-9) << c.s << " S, " << scans << " scans";
        EXPECT_LT(scan, 1e-9) << c.s << " S, " << scans << " scans";
        if (std::getenv("MORVEX_PLATEAU_REPORT"))
            std::printf("%5.1f S pps %4.1f ramp %d scans %2d: N %d steps %d, rows left out %lld of %lld, node %.2e scan %.2e\n",
                        c.s, c.pointsPerSigma, c.ramp, scans, full.L.nGridPoints, full.L.nStepCount,
                        split.L.nPlateauRowSteps, (long long)full.L.nGridPoints * full.L.nStepCount, node, scan);
    }
}

// Where the plateau windows are not safe, every row is solved: a steep species
// (the back-diffusion shut-off carries its own plateau), no truncation.
TEST(LammPlateauWindowsLeftOut, SteepSpeciesAndUntruncatedRunsSolveEveryRow)
{
    const PlateauRun steep(8, 20, true, 5.0f, false);
    ASSERT_EQ(steep.result, 0);
    EXPECT_TRUE(steep.L.bShutOffActive);
    EXPECT_EQ(steep.L.nPlateauRowSteps, 0);
    const PlateauRun untruncated(8, 8, true, 5.0f, false, false);
    ASSERT_EQ(untruncated.result, 0);
    EXPECT_EQ(untruncated.L.nPlateauRowSteps, 0);
}

INSTANTIATE_TEST_SUITE_P(Species, LammPlateauWindows,
                         ::testing::Values(PlateauCase{2, 5.0f, false}, PlateauCase{5, 5.0f, false}, PlateauCase{8, 5.0f, false},
                                           PlateauCase{11, 5.0f, false}, PlateauCase{14, 5.0f, false}, PlateauCase{5, 10.0f, false},
                                           PlateauCase{11, 10.0f, false}, PlateauCase{8, 5.0f, true}));
