// The global-grid propagators against each other, against the solver object's
// static-grid engine and against the physics of the sector-shaped cell: the
// plateau's radial dilution, the amount in the cell, the approach to
// sedimentation equilibrium; and the equilibrium exponential itself.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/app_globals.h"
#include "distributions/conti_globals.h"
#include "distributions/lamm_solution_store.h"
#include "fegrid/global_grid.h"
#include "fegrid/grid_run_fixture.h"
#include "fegrid/propagators.h"
#include "fegrid/radial_profile_filters.h"
#include "lamm/lamm_fixture.h"
#include "lamm/lamm_globals.h"
#include "models/model_globals.h"
#include "platform/headless.h"
#include "platform/win.h"
#include "plot/key_polling.h"
#include "scandata/scan_data.h"
#include "time_limit.h"
#include "tools/fluorescence/fluorescence_options.h"

using namespace gridtest;

namespace {

// Runs one species from a loading of 1 and returns the models in time order.
Profiles run(bool bHat, int N, double s = 4, double D = 6e-7)
{
    layOutGrid(N, bHat);
    prepareRun(s, D, 1.0);
    propagate();
    EXPECT_EQ(bSimulationError, 0);
    EXPECT_EQ(bDiscretizationError, 0);
    return models();
}

// The point of the scan radii nearest r.
}  // namespace

// The Claverie propagator and the solver object's static-grid engine solve the
// same discrete equations: on the same equidistant grid with the same fixed
// step (no window, no outflow at the bottom) they agree to rounding (the
// solver object keeps its radii in single precision).
TEST(GridPropagation, ClaverieMatchesTheSolverObjectsStaticGrid)
{
    Experiment e;
    installExperiment(e);
    bFixedTimestep = 1;
    dMaxDcOverC = 5.0;
    const Profiles c = run(false, 1000);

    LammExperiment x(e.nScans, e.tFirst, e.tLast, e.rpm, e.meniscus, e.bottom, e.nPoints);
    auto L = makeSolver(x, 4, 6e-7, e.meniscus, e.bottom, 1.0, float(e.fitLeft), float(e.fitRight));
    L->bRampRotorSpeed = 0;
    L->bTruncateGrid = 0;
    L->bShutOffBackDiffusion = 0;
    L->bFixedTimestep = 1;
    L->dMaxDcOverC = 5.0;
    runOnGrid(*L, 1000);
    ASSERT_EQ(L->nStepCount, nTimeStepCount);

    Profiles o(nScans + 1);
    for (int p = 1; p <= nScans; p++) o[p].assign(x.out[p], x.out[p] + e.nPoints + 1);
    EXPECT_LT(maxDifferenceInFit(c, o), 1e-6);
    // the steep pile-up at the bottom to single precision of its values
    for (int p = 1; p <= nScans; p++)
        for (int j = 1; j <= e.nPoints; j++) ASSERT_NEAR(c[p][j], o[p][j], 3e-6 * (1 + std::fabs(o[p][j]))) << p << " " << j;
}

// Both algorithms converge to the same boundaries; the plateau dilutes as
// exp(-2 s omega^2 t); the static grid keeps the amount in the cell exactly,
// the moving grid to a departure that shrinks with the grid.
TEST(GridPropagation, MovingHatAndClaverieAgreeWithEachOtherAndThePhysics)
{
    Experiment e;
    installExperiment(e);
    const double k = omega2(e.rpm) * 4e-13;

    layOutGrid(4000, false);
    prepareRun(4, 6e-7, 1.0);
    const double before = totalAmountInCell();
    EXPECT_NEAR(before / (1.2 * 0.03490658503988659 * (double(fBottom) * fBottom - double(fMeniscus) * fMeniscus) / 2), 1,
                1e-12);
    propagate();
    EXPECT_NEAR(totalAmountInCell() / before - 1, 0, 1e-9);
    Profiles c(nScans + 1);
    for (int p = 1; p <= nScans; p++) c[p].assign(ppFit[pScanTimeOrder[p]], ppFit[pScanTimeOrder[p]] + e.nPoints + 1);

    const Profiles h = run(true, 4000);
    EXPECT_LT(maxDifferenceInFit(c, h), 1e-3);
    for (int p = 1; p <= nScans; p++) {
        const double plateau = std::exp(-2 * k * pScanHeaders[pScanTimeOrder[p]].time);
        for (double r : {6.9, 7.0}) {
            EXPECT_NEAR(c[p][pointAt(r, e)], plateau, 1e-4) << "Claverie, scan " << p;
            EXPECT_NEAR(h[p][pointAt(r, e)], plateau, 1e-4) << "moving hat, scan " << p;
        }
    }

    // The amount on the moving grid: the regrids keep it, the steps of the two
    // end elements (whose mass rows are averaged over a step) lose a little,
    // about as 1/N^2.
    const double amount0 = before;
    double departure[3];
    int q = 0;
    for (int N : {1000, 2000, 4000}) {
        run(true, N);
        departure[q++] = std::fabs(totalAmountMovingHat() / amount0 - 1);
    }
    EXPECT_LT(departure[0], 1e-4);
    EXPECT_LT(departure[2], 1e-5);
    EXPECT_GT(departure[0] / departure[1], 3.0);
    EXPECT_GT(departure[1] / departure[2], 3.0);
}

// A long run at low speed reaches sedimentation equilibrium: the buoyant
// molar mass s R T / D = 2437.4 g/mol at 15000 rpm and 20 degrees Celsius.
TEST(GridPropagation, LongRunsReachTheEquilibriumExponential)
{
    Experiment e;
    e.nScans = 5;
    e.tFirst = 2e5;
    e.tLast = 3e5;
    e.rpm = 15000;
    e.meniscus = 6.9;
    e.bottom = 7.2;
    e.fitLeft = 6.91;
    e.fitRight = 7.19;
    e.nPoints = 300;
    installExperiment(e);
    fRT = float(8.31451e7 * 293.15);
    const double Mb = 1e-13 * 8.31451e7 * 293.15 / 1e-6;
    EXPECT_NEAR(Mb, 2437.4, 0.05);
    nSimSpeciesIndex = 1;
    equilibriumExponentialPerScan(Mb, 1.0);
    EXPECT_NEAR(modelAt(1, 1), 0.76166, 5e-6);
    EXPECT_NEAR(modelAt(1, e.nPoints), 1.28352, 5e-6);
    Profiles eq(nScans + 1);
    for (int p = 1; p <= nScans; p++) eq[p].assign(ppFit[pScanTimeOrder[p]], ppFit[pScanTimeOrder[p]] + e.nPoints + 1);
    for (bool bHat : {false, true}) {
        const Profiles c = run(bHat, 1000, 1.0, 1e-6);
        for (int p = 1; p <= nScans; p++)
            for (int j = 1; j <= e.nPoints; j++) ASSERT_NEAR(c[p][j], eq[p][j], 1e-3) << bHat << " " << p << " " << j;
    }
}

// The exponential: flat without buoyancy, its mean over r^2 is the loading,
// finite where the plain form overflows, and species add up; each grid point
// of a continuous distribution gets its exponential in its row of the store.
TEST(EquilibriumExponential, NormalisedFiniteAndAdditive)
{
    Experiment e;
    e.nScans = 3;
    e.rpm = 20000;
    e.bottom = 7.0;
    e.nPoints = 2049;  // radii exact in single precision
    installExperiment(e);
    const double m = fMeniscus, b = fBottom;
    const double sigma = omega2(e.rpm) / (293.15 * 1.662902e8);
    nSimSpeciesIndex = 1;

    auto meanOverR2 = [&](int p) {
        // Simpson's rule in r for int c r dr
        const int n = e.nPoints;
        double s = 0, hr = (b - m) / (n - 1);
        for (int j = 1; j <= n; j++) {
            const double w = (j == 1 || j == n) ? 1 : (j % 2 == 0 ? 4 : 2);
            s += w * modelAt(p, j) * ppRadius[1][j];
        }
        return s * hr / 3 * 2 / (b * b - m * m);
    };
    auto clear = [&] {
        for (int k = 1; k <= nScans; k++)
            for (int j = 1; j <= pScanPoints[k]; j++) ppFit[k][j] = 0;
    };

    equilibriumExponentialPerScan(0.0, 0.7);
    for (int j = 1; j <= e.nPoints; j++) ASSERT_EQ(modelAt(2, j), 0.7f);
    clear();
    for (double Mb : {30000.0, -20000.0, 1e-3}) {
        clear();
        equilibriumExponentialPerScan(Mb, 0.7);
        EXPECT_NEAR(meanOverR2(1), 0.7, 0.7e-6) << Mb;
        EXPECT_EQ(modelAt(1, 1) < modelAt(1, e.nPoints), Mb > 0);
    }
    // Mb sigma (b^2 - m^2) = 500: everything at the bottom, nothing infinite
    clear();
    equilibriumExponentialPerScan(500 / (sigma * (b * b - m * m)), 1.0);
    for (int j = 1; j <= e.nPoints; j++) ASSERT_TRUE(std::isfinite(modelAt(3, j))) << j;
    EXPECT_GT(modelAt(3, e.nPoints), 100.0f);
    EXPECT_EQ(modelAt(3, 1), 0.0f);
    // the radial magnification of the detection: 1 + (f - 1)(r - m)
    clear();
    equilibriumExponentialPerScan(0.0, 0.7);
    const float flat = modelAt(1, 1500);
    clear();
    bFloRadialMagnification = 1;
    fFloRadialMagFactor = 1.5f;
    equilibriumExponentialPerScan(0.0, 0.7);
    EXPECT_NEAR(modelAt(1, 1500), flat * (1 + 0.5 * (ppRadius[1][1500] - m)), 1e-6);
    bFloRadialMagnification = 0;
    // two species in the scans' own arrays add up
    clear();
    equilibriumExponentialPerScan(5000, 0.4);
    const float one = modelAt(2, 700);
    equilibriumExponentialPerScan(15000, 0.6);
    clear();
    equilibriumExponentialPerScan(15000, 0.6);
    const float two = modelAt(2, 700);
    equilibriumExponentialPerScan(5000, 0.4);
    EXPECT_NEAR(modelAt(2, 700), one + two, 1e-6);
    // the continuous distributions: each grid point's exponential goes into
    // its own row of the Lamm-solution store, the first as the others
    bModelContinuous = 1;
    bUseScanRadii = 1;
    ASSERT_TRUE(allocLammSolutionStore(2, nScans, e.nPoints));
    for (int g : {1, 2}) {
        nLammSolutionSet = g;
        equilibriumExponentialPerScan(10000.0 * g, 1.0);
    }
    for (int g : {1, 2})
        for (int k = 1; k <= nScans; k++) {
            const float* row = pLammSolutions[g][k];
            double sum = 0, hr = (b - m) / (e.nPoints - 1);
            for (int j = 1; j <= e.nPoints; j++)
                sum += (j == 1 || j == e.nPoints ? 1 : (j % 2 == 0 ? 4 : 2)) * row[j] * ppRadius[1][j];
            EXPECT_NEAR(sum * hr / 3 * 2 / (b * b - m * m), 1.0, 1e-6) << g << " " << k;
            // the gradient of the buoyant mass: c(b) / c(m) = exp(Mb sigma (b^2 - m^2))
            EXPECT_NEAR(std::log(row[e.nPoints] / row[1]), 10000.0 * g * sigma * (b * b - m * m), 1e-5) << g << " " << k;
        }
    freeLammSolutionStore(2);
    nLammSolutionSet = 0;
    bUseScanRadii = 0;
    bModelContinuous = 0;
}

// The closed-form boundary: half the diluted plateau at the second-moment
// radius m exp(s omega^2 t); erfcc is the single-precision erfc.
TEST(RadialProfileHelpers, ApproximateBoundaryAndErfc)
{
    fMeniscus = 6.0f;
    fBottom = 7.2f;
    const double k = omega2(50000) * 4e-13, t = 3000;
    float r[2] = {0, float(6.0 * std::exp(k * t))}, out[2] = {0, 0};
    approximateBoundaryProfile(1.0f, t, r, out, 1, float(k), 6e-7f, 6.0f);
    EXPECT_NEAR(out[1], 0.5 * std::exp(-2 * k * t), 1e-6);
    for (double x = -10; x <= 10; x += 0.01) {
        ASSERT_NEAR(erfcc(float(x)), std::erfc(x), 5e-7) << x;
        if (std::fabs(x) <= 3) {
            ASSERT_NEAR(erfcc(float(x)) / std::erfc(x), 1, 2e-6) << x;
        }
    }
}

// The filters: a window without points gives 0, a flat profile stays flat, the
// cone's shadow halves the signal at the bottom, and the Gaussian smoothing
// does not depend on whether the data stop at the cell's ends or go beyond.
TEST(RadialProfileHelpers, Filters)
{
    fMeniscus = 6.0f;
    fBottom = 7.2f;
    const int n = 121;
    std::vector<float> r(n + 1), y(n + 1);
    for (int i = 1; i <= n; i++) {
        r[i] = 6.0f + 0.01f * (i - 1);
        y[i] = 0.5f;
    }
    convolveAbsorbanceResolution(n, 0.05f, r.data(), y.data());
    for (int i = 1; i <= n; i++) ASSERT_NEAR(y[i], 0.5f, 1e-6);
    convolveAbsorbanceResolution(n, 0.0f, r.data(), y.data());
    for (int i = 1; i <= n; i++) ASSERT_EQ(y[i], 0.0f);

    fFloConvolution = 0.02f;
    fConvolutionDistFactor = 2.0f;
    for (int i = 1; i <= n; i++) y[i] = 2.0f;
    gaussianRadialSmoothing(n, r.data(), y.data());
    EXPECT_NEAR(y[60], 2.0f, 1e-6);
    // beyond the ends the radii add weight only
    EXPECT_LT(y[1], 1.9f);
    EXPECT_GT(y[1], 1.0f);

    fFloExcitationCone = 0.05f;
    for (int i = 1; i <= n; i++) y[i] = 1.0f;
    bottomOpticalCutoff(n, r.data(), y.data());
    EXPECT_NEAR(y[n], 0.5f, 1e-6);    // at the bottom: half the cone's disc
    EXPECT_EQ(y[n - 10], 1.0f);       // farther than the cone
    EXPECT_LT(y[n - 2], 1.0f);

    // The cell [m, b] is closed at both ends: with the meniscus and the bottom
    // on radii and radii beyond both, a flat profile smooths into a mirrored one
    // (radii, width and reach in powers of two, exact in float).
    const int n2 = 81;
    std::vector<float> r2(n2 + 1), y2(n2 + 1, 2.0f);
    for (int i = 1; i <= n2; i++) r2[i] = 6.0f + (i - 1) / 64.0f;
    fMeniscus = r2[11];
    fBottom = r2[n2 - 10];
    fFloConvolution = 1 / 32.0f;
    fConvolutionDistFactor = 2.25f;
    gaussianRadialSmoothing(n2, r2.data(), y2.data());
    for (int i = 1; i <= n2; i++) ASSERT_NEAR(y2[i], y2[n2 + 1 - i], 1e-6) << i;
    // Past the data's ends the radii go on at the data's own spacing, so the
    // cell's 61 radii alone smooth as they do with the ten radii beyond each
    // end given: the same weights, radius by radius.
    const int n3 = n2 - 20;
    std::vector<float> r3(n3 + 1), y3(n3 + 1, 2.0f);
    for (int i = 1; i <= n3; i++) r3[i] = r2[i + 10];
    gaussianRadialSmoothing(n3, r3.data(), y3.data());
    for (int i = 1; i <= n3; i++) ASSERT_NEAR(y3[i], y2[i + 10], 1e-6) << i;
}

// The active window of the Claverie propagator (the cleared meniscus region
// skipped; with the outflow at the bottom, the plateau beyond a moving last
// row set in closed form) does not change the boundaries it solves.
TEST(GridPropagation, ActiveWindowAgreesWithTheWholeGrid)
{
    Experiment e;
    installExperiment(e);
    for (double s : {4.0, 12.0}) {
        bTruncateGrid = 0;
        bBackDiffusionShutOffActive = 0;
        const Profiles full = run(false, 1000, s, 3e-7);
        bTruncateGrid = 1;
        bBackDiffusionShutOffActive = s > 10 ? 1 : 0;
        const Profiles cut = run(false, 1000, s, 3e-7);
        EXPECT_GT(nFirstActiveIndex, 50) << s;  // the cleared region was left out
        double mx = 0;
        for (int p = 1; p <= nScans; p++)
            for (int j = 1; j <= pointAt(7.1, e); j++) {
                // the outflow changes the cell where the boundary meets the bottom
                if (s > 10 && pScanHeaders[pScanTimeOrder[p]].time > 3000) continue;
                mx = std::max(mx, std::fabs(double(full[p][j]) - cut[p][j]));
            }
        // to the accuracy of the step control, whose steps differ between the two
        EXPECT_LT(mx, 1e-3) << s;
        // a species whose s and D ask for the whole grid (the flag of the
        // dynamic grid size) runs on it with truncation on: the same steps
        // and models as the untruncated run, to the bit
        bBackDiffusionShutOffActive = 0;
        bFullGridActive = 1;
        const Profiles whole = run(false, 1000, s, 3e-7);
        bFullGridActive = 0;
        for (int p = 1; p <= nScans; p++)
            for (int j = 1; j <= e.nPoints; j++) ASSERT_EQ(whole[p][j], full[p][j]) << s << " " << p << " " << j;
    }

    // With fixed steps longer than a sharp boundary can take (100 S, D 1e-7,
    // 1 s on 2000 points at 50000 rpm: the boundary moves three elements a
    // step) the edge of the cleared region oscillates. The oscillation is
    // smoothed with its sum kept, and the amount in the cell stays but for
    // what the window loses at its edge (1e-3 here).
    e.nScans = 10;
    e.tFirst = 20;
    e.tLast = 200;
    installExperiment(e);
    bTruncateGrid = 1;
    bBackDiffusionShutOffActive = 0;
    bFixedTimestep = 1;
    dMaxDcOverC = 1.0;
    layOutGrid(2000, false);
    prepareRun(100, 1e-7, 1.0);
    const double before = totalAmountInCell();
    propagate();
    EXPECT_EQ(bSimulationError, 0);
    EXPECT_EQ(bDiscretizationError, 0);
    EXPECT_GT(nFirstActiveIndex, 100);
    EXPECT_NEAR(totalAmountInCell() / before - 1, 0, 2e-3);
}

// The edge of the cleared region, rows k-1..k+3 of the window's first row k,
// is smoothed when its first two points lie on either side of the mean a of
// the five (docs/fegrid.md): into a/27 x (5, 10, 20, 40, 60), which keeps
// their sum; a monotone edge is left alone. Two steps of 1e-9 s from a profile
// whose window starts there after the first step (the loading 1 at the
// meniscus, -0.5 on the two rows after it, 0 up to the edge and for seven rows
// after it, then 1): the oscillating edge (2.5, -1, 1, 3, 4.5) x 1.1e-6 comes
// out in the ramp's proportions, the monotone edge (0.5, 1, 1.5, 2, 2.5) x 8e-7
// as it went in to a tenth (the step at the window's edge moves it by 8 % of
// its first row).
TEST(GridPropagation, TheClearedEdgeSmoothsAnOscillationIntoARamp)
{
    Experiment e;
    e.nScans = 2;
    e.tFirst = 1e-9;
    e.tLast = 2e-9;
    installExperiment(e);
    bTruncateGrid = 1;
    bBackDiffusionShutOffActive = 0;
    bFixedTimestep = 1;
    dMaxDcOverC = 1e-9;
    const int k = 400;
    struct Edge {
        double o[5], u;
        bool oscillates;
    };
    for (const Edge& edge : {Edge{{2.5, -1, 1, 3, 4.5}, 1.1e-6, true}, Edge{{0.5, 1, 1.5, 2, 2.5}, 8e-7, false}}) {
        SCOPED_TRACE(edge.oscillates ? "oscillating" : "monotone");
        layOutGrid(2000, false);
        prepareRun(100, 1e-7, 1.0);
        double* c = pGridConc;
        for (int i = 2; i <= nGridPointsAllocated; i++) c[i] = i <= 3 ? -0.5 : (i < k + 11 ? 0.0 : 1.0);
        for (int q = 0; q < 5; q++) c[k - 1 + q] = edge.o[q] * edge.u;
        propagate();
        ASSERT_EQ(bSimulationError, 0);
        ASSERT_EQ(bDiscretizationError, 0);
        ASSERT_EQ(nFirstActiveIndex, k);
        const double ramp[5] = {5, 10, 20, 40, 60};
        for (int q = 0; q < 5; q++) {
            if (edge.oscillates)
                EXPECT_NEAR(c[k - 1 + q] / c[k - 1], ramp[q] / ramp[0], 1e-9) << "row k" << q - 1;
            else
                EXPECT_NEAR(c[k - 1 + q], edge.o[q] * edge.u, 0.1 * edge.o[q] * edge.u) << "row k" << q - 1;
        }
        EXPECT_GT(c[k - 1], 0.0);
    }
}

// Beyond the last row of the window the plateau is set in closed form: at
// every scan it is the radial dilution c0 exp(-2 s omega^2 t) of the loading
// c0, to single precision (a window that has not yet reached the bottom:
// 12 S, the first 1000 s; a loading other than 1, so that the loading is
// seen to scale the plateau). With the rotor ramp switched on the plateau is
// carried from step to step and must come to the same, at full speed from
// the start as through a linear acceleration to the speed in 200 s, where
// omega^2 t lacks two thirds of the ramp (omega^2 over the ramp integrates to
// a third of the full speed's; the steps of 1 s take the mean of omega^2 at
// their ends, 6e-8 of the plateau off that integral here).
TEST(GridPropagation, ThePlateauBeyondTheWindowIsTheDilutedLoadingItself)
{
    Experiment e;
    e.nScans = 5;
    e.tFirst = 200;
    e.tLast = 1000;
    const double c0 = 2.5, k = omega2(e.rpm) * 12e-13;
    struct Rotor {
        bool bRamp;
        double tA;  // the end of the acceleration (s)
    };
    for (const Rotor rotor : {Rotor{false, 0.0}, Rotor{true, 0.0}, Rotor{true, 200.0}}) {
        installExperiment(e);
        bTruncateGrid = 1;
        bBackDiffusionShutOffActive = 1;
        layOutGrid(1000, false);
        prepareRun(12, 3e-7, c0);
        bRampRotorSpeed = rotor.bRamp ? 1 : 0;
        if (rotor.tA > 0) {
            bRotorAccelerating = 1;
            dAccelerationTime = rotor.tA;
            dAngularAcceleration = e.rpm / rotor.tA;
            dMaxAccelTimeStep = 1;
        }
        propagate();
        bRampRotorSpeed = 0;
        const std::string what = std::string(rotor.bRamp ? "ramp" : "no ramp") + ", acceleration to " +
                                 std::to_string(static_cast<int>(rotor.tA)) + " s";
        ASSERT_EQ(bSimulationError, 0) << what;
        ASSERT_EQ(bDiscretizationError, 0) << what;
        ASSERT_FALSE(bRotorAccelerating) << what;
        const Profiles c = models();
        ASSERT_LT(nLastActiveIndex, 500) << what;
        const double rLast = pGridRadius[nLastActiveIndex];
        int nChecked = 0;
        for (int p = 1; p <= nScans; p++) {
            const double t = pScanHeaders[pScanTimeOrder[p]].time;
            const double plateau = c0 * std::exp(-2 * k * (t - 2 * rotor.tA / 3));
            for (int j = 1; j <= e.nPoints; j++) {
                if (ppRadius[1][j] <= rLast + 0.003) continue;  // next to the window: interpolated with its last row
                ASSERT_NEAR(c[p][j], plateau, 1e-6 * plateau) << what << ", scan " << p << ", r = " << ppRadius[1][j];
                ++nChecked;
            }
        }
        EXPECT_GT(nChecked, 1000) << what;
    }

    // The window grows by its extension, a tenth of the grid, when among its
    // last tenth of rows (from row 3 on) the mean of three neighbours has
    // fallen below the plateau by more than the cleared threshold, 1e-6 of the
    // loading: it starts at row 100 of 1000, and two steps of 1e-9 s (which
    // move nothing by 1e-9 of the plateau) show where it ends. A dent of 1e-5
    // in one row lowers the three means over it by 3.3e-6: seen from row 100
    // when it lies at row 97 or 98 (one growth to 200, whose last tenth,
    // 101..200, is plateau), at row 99 also from row 101 (a second growth to
    // 300); a dent of 2e-6 (means 6.7e-7 low) is no depletion; a dent beyond
    // the window is never looked at, the plateau put over it.
    e.nScans = 2;
    e.tFirst = 1e-9;
    e.tLast = 2e-9;
    installExperiment(e);
    bFixedTimestep = 1;
    dMaxDcOverC = 1e-9;
    struct Dent {
        int row;
        double depth;
        int last;  // the window's last row after the run
    };
    for (const Dent d : {Dent{97, 1e-5, 200}, Dent{98, 1e-5, 200}, Dent{99, 1e-5, 300}, Dent{98, 2e-6, 100},
                         Dent{150, 1e-5, 100}}) {
        SCOPED_TRACE("dent of " + std::to_string(d.depth) + " at row " + std::to_string(d.row));
        bTruncateGrid = 1;
        bBackDiffusionShutOffActive = 1;
        layOutGrid(1000, false);
        prepareRun(12, 3e-7, c0);
        pGridConc[d.row] = c0 * (1 - d.depth);
        propagate();
        ASSERT_EQ(bSimulationError, 0);
        ASSERT_EQ(bDiscretizationError, 0);
        EXPECT_EQ(nTimeStepCount, 2);
        EXPECT_EQ(nLastActiveIndex, d.last);
        if (d.row > d.last) {
            EXPECT_NEAR(pGridConc[d.row], c0, 1e-9 * c0);
        }
    }
}

// Where nothing changes the step grows tenfold per step up to the largest
// step (1000 s without sedimentation): 1, 1, 10, 100, then 1000 s steps, the
// last cut to the scan. A species that sediments slowly against its
// diffusion has 0.5 rpm^2 D / s beyond 1000 s (0.1 S, D 6e-7 at 50000 rpm:
// 7500 s), and its largest step is 1000 s as well.
TEST(GridPropagation, StepGrowthUpToTheLargestStep)
{
    Experiment e;
    e.nScans = 1;
    e.tFirst = e.tLast = 10000;
    installExperiment(e);
    layOutGrid(300, false);
    prepareRun(0, 6e-7, 1.0);
    propagate();
    EXPECT_EQ(dMaxTimeStep, 1000.0);
    EXPECT_EQ(nTimeStepCount, 14);
    EXPECT_EQ(dSimTime, 10000.0);
    EXPECT_FLOAT_EQ(modelAt(1, 250), 1.0f);

    ASSERT_GT(0.5 * e.rpm * e.rpm * 6e-7 / 0.1, 1000.0);
    layOutGrid(300, false);
    prepareRun(0.1, 6e-7, 1.0);
    propagate();
    EXPECT_EQ(bSimulationError + bDiscretizationError, 0);
    EXPECT_EQ(dMaxTimeStep, 1000.0);
    EXPECT_EQ(dSimTime, 10000.0);
}

// Runs of the Claverie propagator that cannot go on end, by themselves or by
// a key: a sharp boundary whose early negative values force a cut or two in
// every step (each accepted step cleared the per-step count, and the run
// crawled on at 1e-14 s for ever), a key between scans, an s or D that is
// not a number.
TEST(GridPropagation, ClaverieRunsThatCannotGoOnEnd)
{
    // D 2e-9 as the last retry of the model evaluation runs it (no
    // truncation, the meniscus repaired), D 2e-8 as its first attempt
    for (double D : {2e-9, 2e-8}) {
        Experiment e;
        e.rpm = 60000;
        installExperiment(e);
        bTruncateGrid = D > 1e-8 ? 1 : 0;
        bApplyMeniscusCorrection = D > 1e-8 ? 0 : 1;
        bShutOffBackDiffusion = bBackDiffusionShutOffActive = 1;
        layOutGrid(1000, false);
        prepareRun(4.3, D, 1.0);
        const bool bEnded = endsWithin(30.0, [] { propagate(); }, [] { bSimulationRunning = 0; });
        EXPECT_TRUE(bEnded) << "D " << D << ": still at t = " << dSimTime << " s after 30 s";
        EXPECT_EQ(bDiscretizationError, 1) << "D " << D;
        EXPECT_EQ(nSimScanIndex, 1) << "D " << D;
    }
    bBackDiffusionShutOffActive = bShutOffBackDiffusion = bTruncateGrid = bApplyMeniscusCorrection = 0;

    // a key before the first scan: fixed steps of 1 s towards a scan at 100 s
    Experiment e;
    installExperiment(e);
    layOutGrid(300, false);
    bFixedTimestep = 1;
    prepareRun(4.3, 6e-7, 1.0);
    {
        win::headless::Script script;
        script.pressKey(win::VK_ESCAPE);
        propagate();
    }
    EXPECT_EQ(bInterruptComputation, 1);
    EXPECT_LT(dSimTime, 100.0);
    EXPECT_EQ(nSimScanIndex, 1);
    EXPECT_EQ(modelAt(1, 250), 0.0f);
    bFixedTimestep = 0;
    bInterruptComputation = 0;

    // s or D not a number: the discretization error, not a model of NaN
    for (int k = 0; k < 2; k++) {
        prepareRun(k == 0 ? std::nan("") : 4.3, k == 1 ? std::nan("") : 6e-7, 1.0);
        propagate();
        EXPECT_EQ(bDiscretizationError, 1) << (k == 0 ? "s" : "D");
        EXPECT_FALSE(std::isnan(modelAt(1, 250))) << (k == 0 ? "s" : "D");
    }
}

// The meniscus repair of the model evaluation's last retry: a Claverie step
// that leaves the meniscus value between -1e-6 of the loading (the threshold
// of a cleared point) and 0 mirrors it to its positive value and takes twice
// that amount from the neighbour, so the amount in the cell stays. A
// concentration is never below 0: at 60000 rpm a 4.3 S species of D 1e-7
// cm^2/s on 300 points leaves the meniscus a little negative after it has
// cleared (14 of 50 scans show such a value without the repair), and none
// with it, while the amount keeps to rounding.
TEST(GridPropagation, TheMeniscusRepairMirrorsASmallNegativeValue)
{
    Experiment e;
    e.rpm = 60000;
    installExperiment(e);
    for (int repair : {0, 1}) {
        bApplyMeniscusCorrection = static_cast<unsigned char>(repair);
        layOutGrid(300, false);
        prepareRun(4.3, 1e-7, 1.0);
        const double amount = totalAmountInCell();
        propagate();
        ASSERT_EQ(bSimulationError + bDiscretizationError, 0) << repair;
        int nSlightlyNegative = 0;
        for (int p = 1; p <= nScans; p++)
            if (modelAt(p, 1) < 0 && modelAt(p, 1) > -1e-6f) nSlightlyNegative++;
        if (repair)
            EXPECT_EQ(nSlightlyNegative, 0);
        else
            EXPECT_GT(nSlightlyNegative, 5);
        EXPECT_NEAR(totalAmountInCell() / amount - 1, 0, 1e-12) << repair;
    }
    bApplyMeniscusCorrection = 0;
}

// The moving hat steps a tenth of its natural step, the time in which a node
// moves one grid ratio, ln(b/m) / ((N - 1) omega^2 s_grid), when the s grid is
// below 1 S and max dc/c 1 or more (at 0.5 S on 200 points the natural step is
// some 670 s, and whole natural steps would pass a scan in one).
TEST(GridPropagation, TheMovingHatStepsASlowGridInTenthsOfItsNaturalStep)
{
    Experiment e;
    e.nScans = 2;
    e.tFirst = 1000;
    e.tLast = 2000;
    installExperiment(e);
    const int N = 200;
    const double s = 0.5, T = std::log(e.bottom / e.meniscus) / ((N - 1) * omega2(e.rpm) * s * 1e-13);
    for (double fMax : {1.0, 2.0}) {
        dMaxDcOverC = fMax;
        bAutoSGrid = 1;
        layOutGrid(N, true);
        prepareRun(s, 6e-6, 1.0);
        propagate();
        EXPECT_EQ(bDiscretizationError, 0);
        EXPECT_NEAR(dNaturalStep / T, 1, 1e-5) << fMax;
        EXPECT_NEAR(dMovingHatFixedStep / T, 0.1, 1e-5) << fMax;
        EXPECT_FALSE(bGridSynchronousSteps) << fMax;
        EXPECT_NEAR(dSimTime, e.tLast, 1e-9) << fMax;
        EXPECT_GE(nTimeStepCount, int(e.tLast / (0.1 * T))) << fMax;
    }
}

// With an s grid of 0 (the automatic s grid off) the moving hat does not move
// and solves on the radii the loading was laid out on: the logarithmic layout
// with half an interval at the meniscus, r_2 = m (b/m)^(0.5/(N-1)), r_i =
// q r_(i-1). A layout of its own would shift every loaded value by a node.
TEST(GridPropagation, AMovingHatThatDoesNotMoveKeepsTheRadiiOfItsLoading)
{
    Experiment e;
    e.nScans = 1;
    e.tFirst = e.tLast = 2;
    installExperiment(e);
    const int N = 200;
    bAutoSGrid = 0;
    dSGrid = 0;
    layOutGrid(N, true);
    prepareRun(4, 6e-7, 1.0);
    const std::vector<double> loaded(pGridRadius + 1, pGridRadius + N + 1);
    const double m = fMeniscus, b = fBottom, q = std::pow(b / m, 1.0 / (N - 1));
    ASSERT_NEAR(loaded[1], m * std::pow(b / m, 0.5 / (N - 1)), 1e-12);
    propagate();
    EXPECT_EQ(bDiscretizationError, 0);
    EXPECT_NEAR(dSimTime, 2.0, 1e-9);
    EXPECT_EQ(pGridRadius[1], m);
    EXPECT_EQ(pGridRadius[N], b);
    for (int i = 2; i < N; i++) ASSERT_NEAR(pGridRadius[i], loaded[i - 1], 1e-12) << i;
    for (int i = 3; i < N; i++) ASSERT_NEAR(pGridRadius[i] / pGridRadius[i - 1], q, 1e-12) << i;
}

// A loading that dips below -0.001 at the meniscus (an experimental initial
// profile, noise about a zero baseline) on whole natural steps: the step is
// halved to 0.1 s and the deficit goes to the meniscus's neighbour. For a
// species that neither sediments nor diffuses (s 0, the s grid 4 S) that
// touches only the few nodes next to the meniscus, which the moving frame
// stirs within the run's 10 s (no regrid yet): from node 20 on the cell,
// the bottom's nodes with it, keeps its loading.
TEST(GridPropagation, TheMovingHatHandsANegativeMeniscusValueToItsNeighbour)
{
    Experiment e;
    e.nScans = 1;
    e.tFirst = e.tLast = 10;
    installExperiment(e);
    const int N = 200;
    dMaxDcOverC = 1;
    bAutoSGrid = 0;
    dSGrid = 4;
    layOutGrid(N, true);
    prepareRun(0, 0, 1.0);
    pGridConc[1] = -0.01;
    propagate();
    EXPECT_EQ(bSimulationError + bDiscretizationError, 0);
    EXPECT_TRUE(bGridSynchronousSteps);
    EXPECT_NEAR(dSimTime, e.tLast, 1e-9);
    for (int i = 20; i <= N; i++) ASSERT_NEAR(pGridConc[i], 1.0, 1e-6) << i;
}

// Through the rotor's linear acceleration to its speed in 200 s the species
// sees omega^2 t less by the acceleration's missing part: the integral of
// omega^2 over the ramp is a third of the full speed's, so the plateau is
// exp(-2 s omega^2 (t - 2/3 200 s)) at every scan, on the moving hat as on the
// Claverie grid (whose steps take the speed in effect in its own way), and
// the two propagators agree.
TEST(GridPropagation, TheMovingHatThroughTheAcceleration)
{
    Experiment e;
    e.nScans = 10;
    e.tFirst = 500;
    e.tLast = 4000;
    installExperiment(e);
    const double tA = 200, k = omega2(e.rpm) * 4e-13;
    auto runWithRamp = [&](bool bHat) {
        layOutGrid(1000, bHat);
        prepareRun(4, 6e-7, 1.0);
        startOnRamp(e.rpm, tA, 3, e.rpm);  // leaving the speed of the last scan
        propagate();
        EXPECT_EQ(bSimulationError, 0) << bHat;
        EXPECT_EQ(bDiscretizationError, 0) << bHat;
        EXPECT_FALSE(bRotorAccelerating) << bHat;
        EXPECT_EQ(dOmegaNow, e.rpm) << bHat;
        return models();
    };
    const Profiles c = runWithRamp(false);
    const Profiles h = runWithRamp(true);
    bRampRotorSpeed = 0;
    EXPECT_LT(maxDifferenceInFit(c, h), 1e-3);
    for (int p = 1; p <= nScans; p++) {
        const double t = pScanHeaders[pScanTimeOrder[p]].time;
        const double plateau = std::exp(-2 * k * (t - 2 * tA / 3));
        for (double r : {6.6, 6.8}) {
            EXPECT_NEAR(c[p][pointAt(r, e)], plateau, 1e-4) << "Claverie, t = " << t;
            EXPECT_NEAR(h[p][pointAt(r, e)], plateau, 1e-4) << "moving hat, t = " << t;
        }
    }
}

// A species on an s grid that is not its own (the automatic s grid off and a
// grid typed in: its own s, half of it, 0, and the other sign) against the
// converged Claverie solution of 4000 points at 5000 s. The species piles up
// at the wall it moves to in a layer of some D / (s omega^2 r) = 0.01 cm, whose
// end element the moving hat draws with its own diffusion while it resolves
// the layer. On 200 points: the value at the wall within 3 % of the converged
// one (1 % off), the rest of the cell from 0.05 cm off the walls within 0.03
// of the loading (the grid that stays is the coarsest in the boundary there,
// 0.024 off). Nodes
// moving against the species once had its profile handed backwards at every
// regrid: the pile-up ended at 0 or at -900.
TEST(GridPropagation, TheMovingHatSolvesASpeciesOffItsGrid)
{
    Experiment e;
    e.nScans = 5;
    e.tFirst = 1000;
    e.tLast = 5000;
    e.nPoints = 1201;
    installExperiment(e);
    for (double s : {4.0, -4.0}) {
        bAutoSGrid = 1;
        const Profiles ref = run(false, 4000, s, 6e-7);
        const int jWall = s > 0 ? e.nPoints : 1;
        for (double g : {s, s / 2, 0.0, -s}) {
            SCOPED_TRACE(testing::Message() << "s " << s << ", s grid " << g);
            bAutoSGrid = 0;
            dSGrid = g;
            const Profiles h = run(true, 200, s, 6e-7);
            EXPECT_EQ(dSGrid, g);  // the typed grid stays for the next run
            double worst = 0;
            for (int j = 1; j <= e.nPoints; j++) {
                const double r = ppRadius[1][j];
                if (r > e.meniscus + 0.05 && r < e.bottom - 0.05)
                    worst = std::max(worst, std::fabs(double(h[5][j]) - ref[5][j]));
            }
            EXPECT_NEAR(h[5][jWall] / ref[5][jWall], 1.0, 0.03);
            EXPECT_LT(worst, 0.03);
        }
    }
    bAutoSGrid = 1;
}

namespace {

// The slowest mode of diffusion in the sector between m and b with no flux
// through either wall, u(r) = J0(lam r) Y1(lam m) - Y0(lam r) J1(lam m), lam
// the first root of J1(lam b) Y1(lam m) - Y1(lam b) J1(lam m), by bisection
// between 2 and 3.2 per cm (for 6.0-7.2 cm); scaled to 1 at the meniscus.
struct SectorMode {
    double m, lam;
    SectorMode(double m_, double b) : m(m_)
    {
        auto wronskian = [&](double x) {
            return std::cyl_bessel_j(1, x * b) * std::cyl_neumann(1, x * m) -
                   std::cyl_neumann(1, x * b) * std::cyl_bessel_j(1, x * m);
        };
        double lo = 2.0, hi = 3.2;
        const bool bLoPositive = wronskian(lo) > 0;
        for (int q = 0; q < 100; q++) {
            const double mid = (lo + hi) / 2;
            ((wronskian(mid) > 0) == bLoPositive ? lo : hi) = mid;
        }
        lam = (lo + hi) / 2;
    }
    double raw(double r) const
    {
        return std::cyl_bessel_j(0, lam * r) * std::cyl_neumann(1, lam * m) -
               std::cyl_neumann(0, lam * r) * std::cyl_bessel_j(1, lam * m);
    }
    double at(double r) const { return raw(r) / raw(m); }
};

// The worst difference of the grid's values (at the radii the nodes have
// reached) from 1 + 0.5 u(r) exp(-D lam^2 t) at the time reached.
double offTheDecayingMode(const SectorMode& u, double D)
{
    updateMovingGridRadii();
    double worst = 0;
    for (int i = 1; i <= nGridPointsAllocated; i++) {
        const double x = 1 + 0.5 * u.at(pGridRadius[i]) * std::exp(-D * u.lam * u.lam * dSimTime);
        worst = std::max(worst, std::fabs(pGridConc[i] - x));
    }
    return worst;
}

}  // namespace

// Diffusion alone (s 0) on nodes that move with an s grid typed in. A loading
// of 1 + 0.5 u(r), u the slowest mode of diffusion in the sector (Bessel
// functions with no flux at meniscus and bottom: lam = 2.6213 per cm over
// 6.0-7.2 cm, pi/(b - m) = 2.6180 for a flat cell), keeps its shape and
// decays as exp(-D lam^2 t): the check of diffusion in the frame of the
// nodes, with the factor exp(-2 k tau) there. D 3e-5 cm^2/s to 5000 s (the
// mode down to 0.36 of itself), an s grid of 2 S, 400 points, free steps of
// 0.03 natural steps: every node within 5e-6 of the closed form (1.2e-6 off);
// diffusion slowed by one more exp(-k tau) within the natural steps leaves the
// mode 2e-5 high. On a negative s grid the species of s 0, which the regrid
// hands on towards the bottom, runs on a grid that stays, on the mirrored
// layout its loading was put on: 100 points to 200 s, within 1e-5. Handed
// backwards at every regrid it was 4.4 off here, 5 to 160 times the loading
// off by 5000 s, and with the default max dc/c the run stopped at the first
// scan without an error.
TEST(GridPropagation, TheMovingHatDiffusesInTheFrameOfItsNodes)
{
    Experiment e;
    e.nScans = 5;
    e.tFirst = 1000;
    e.tLast = 5000;
    e.nPoints = 101;
    installExperiment(e);
    const SectorMode u(fMeniscus, fBottom);
    EXPECT_NEAR(u.lam, 2.6213, 1e-4);
    const double D = 3e-5;
    bAutoSGrid = 0;
    dSGrid = 2.0;
    dMaxDcOverC = 0.03;
    layOutGrid(400, true);
    prepareRun(0.0, D, 1.0);
    for (int i = 1; i <= nGridPointsAllocated; i++) pGridConc[i] = 1 + 0.5 * u.at(pGridRadius[i]);
    propagate();
    EXPECT_EQ(bSimulationError, 0);
    EXPECT_EQ(bDiscretizationError, 0);
    EXPECT_EQ(dSimTime, 5000.0);
    EXPECT_LT(offTheDecayingMode(u, D), 5e-6);

    e.nScans = 2;
    e.tFirst = 100;
    e.tLast = 200;
    installExperiment(e);
    dMaxDcOverC = 1.0;
    dSGrid = -4.0;  // the loading on the mirrored layout of the typed grid
    layOutGrid(100, true);
    prepareRun(0.0, D, 1.0);
    for (int i = 1; i <= nGridPointsAllocated; i++) pGridConc[i] = 1 + 0.5 * u.at(pGridRadius[i]);
    const std::vector<double> loaded(pGridRadius + 1, pGridRadius + nGridPointsAllocated + 1);
    propagate();
    EXPECT_EQ(dSGrid, -4.0);
    for (int i = 1; i <= nGridPointsAllocated; i++)  // the grid that stays keeps them
        ASSERT_EQ(pGridRadius[i], loaded[static_cast<size_t>(i - 1)]) << i;
    EXPECT_EQ(bSimulationError, 0);
    EXPECT_EQ(bDiscretizationError, 0);
    EXPECT_EQ(dSimTime, 200.0);
    EXPECT_LT(offTheDecayingMode(u, D), 1e-5);
    bAutoSGrid = 1;
}

namespace {

// The amount on the moving grid at the end of a run, int r c dr over its
// linear elements at the radii the nodes have reached (or, before the run, at
// the radii of the loading).
double amountOnTheGrid(bool bMoved = true)
{
    if (bMoved) updateMovingGridRadii();
    const double *r = pGridRadius, *c = pGridConc;
    double sum = 0.0;
    for (int i = 1; i < nGridPointsAllocated; i++)
        sum += (r[i + 1] - r[i]) / 6 * (r[i] * (2 * c[i] + c[i + 1]) + r[i + 1] * (c[i] + 2 * c[i + 1]));
    return sum;
}

}  // namespace

// A sharp boundary on the moving hat: without diffusion, and a large
// particle whose layer at the wall is far thinner than the end element. At
// every scan the cell shows nothing inside r_b = m exp(s omega^2 t) and
// the plateau exp(-2 s omega^2 t) outside it, but for the few nodes around r_b
// that draw the step on the grid; the regrids empty the meniscus elements and
// hand their amount on. A floating species is the mirror image: the boundary
// leaves the base, r_b = b exp(s omega^2 t). The amount swept to the other end
// piles up there and stays in the cell, the plateau holds to the default fit
// limit next to it, and the run reaches the last scan
// (the pile-up once grew without bound there, and the run's stop test ended
// the run early on it without an error). On 1000 points the cleared side
// stays empty to 1e-6 of the loading, whichever end the species leaves.
TEST(GridPropagation, TheMovingHatCarriesASharpBoundary)
{
    struct Case {
        double s, D;
        int N;
        double tLast, amountTolerance, emptyTolerance;
    };
    for (const Case& x : {Case{4, 0, 1000, 1000, 1e-3, 1e-6}, Case{-4, 0, 1000, 1000, 1e-3, 1e-6},
                          Case{4, 0, 200, 1000, 1e-3, 1e-4}, Case{1000, 5e-9, 300, 40, 0.025, 1e-4}}) {
        SCOPED_TRACE(testing::Message() << "s " << x.s << " D " << x.D << " N " << x.N);
        Experiment e;
        e.nScans = 10;
        e.tFirst = x.tLast / 10;
        e.tLast = x.tLast;
        installExperiment(e);
        const double k = omega2(e.rpm) * x.s * 1e-13;
        layOutGrid(x.N, true);
        prepareRun(x.s, x.D, 1.0);
        propagate();
        EXPECT_EQ(bSimulationError, 0);
        EXPECT_EQ(bDiscretizationError, 0);
        if (!(std::fabs(dSimTime - e.tLast) < 1e-9)) {
            ADD_FAILURE() << "the run ended at " << dSimTime << " s";
            continue;
        }
        const double loaded = (e.bottom * e.bottom - e.meniscus * e.meniscus) / 2;
        EXPECT_NEAR(amountOnTheGrid() / loaded, 1.0, x.amountTolerance);
        const Profiles h = models();
        int nZero = 0, nPlateau = 0;
        for (int p = 1; p <= nScans; p++) {
            const double t = pScanHeaders[pScanTimeOrder[p]].time;
            const double rb = (x.s > 0 ? e.meniscus : e.bottom) * std::exp(k * t), plateau = std::exp(-2 * k * t);
            for (int j = 1; j <= e.nPoints; j++) {
                const double r = ppRadius[1][j];
                // the cleared side to its end, the other to the fit limit
                if (x.s > 0 ? r > e.fitRight : r < e.fitLeft) continue;
                // into the cleared side; the step is drawn over a node or two
                // of the logarithmic grid, whose spacing grows with r
                const double beyond = x.s > 0 ? rb - r : r - rb, margin = r * (0.001 + 4 * std::log(e.bottom / e.meniscus) / (x.N - 1));
                if (beyond > margin) {
                    ASSERT_NEAR(h[p][j], 0, x.emptyTolerance) << "t = " << t << ", r = " << r;
                    ++nZero;
                } else if (beyond < -margin) {
                    ASSERT_NEAR(h[p][j], plateau, 1e-3) << "t = " << t << ", r = " << r;
                    ++nPlateau;
                }
            }
        }
        EXPECT_GT(nZero, 40);
        EXPECT_GT(nPlateau, 2000);
    }

    // A floating species without diffusion loaded so high (1e16) that its
    // meniscus value is past the guard against a runaway pile-up (1e15) from
    // the first step: the guard cuts the 20 nodes next to the meniscus only
    // (and the amount piled up there with them), and the plateau in the fit
    // range keeps c0 exp(-2 s omega^2 t).
    Experiment e;
    e.nScans = 5;
    e.tFirst = 200;
    e.tLast = 1000;
    installExperiment(e);
    const double c0 = 1e16, k = omega2(e.rpm) * -4e-13;
    layOutGrid(1000, true);
    prepareRun(-4, 0, c0);
    propagate();
    EXPECT_EQ(bDiscretizationError, 0);
    int nPlateau = 0;
    for (int p = 1; p <= nScans; p++) {
        const double t = pScanHeaders[pScanTimeOrder[p]].time;
        const double rb = e.bottom * std::exp(k * t);
        for (int j = 1; j <= e.nPoints; j++) {
            const double r = ppRadius[1][j];
            if (r < e.fitLeft || r > rb - 0.01) continue;
            ASSERT_NEAR(modelAt(p, j) / c0, std::exp(-2 * k * t), 1e-3) << "t = " << t << ", r = " << r;
            ++nPlateau;
        }
    }
    EXPECT_GT(nPlateau, 1000);
}

// A floating species loaded beyond an empty lamella at the meniscus (the
// zone model's inverted band) rises into it, and the regrids at the meniscus
// meet a profile that rises inwards there while the front arrives and the
// layer builds up. The amount stays in the cell.
TEST(GridPropagation, AFloatingFrontReachesTheMeniscus)
{
    Experiment e;
    e.nScans = 10;
    e.tFirst = 500;
    installExperiment(e);
    bModelZone = bInvertBand = 1;
    fZoneLamellaWidth = 0.1f;
    dSGrid = -4;  // the automatic s grid's, so that the loading lies on the radii it runs on
    layOutGrid(1000, true);
    prepareRun(-4, 1e-5, 1.0);
    for (int i = 1; i <= nGridPointsAllocated; i++) pGridConc[i] = pGridRadius[i] < e.meniscus + fZoneLamellaWidth ? 0.0 : 1.0;
    const double loaded = amountOnTheGrid(false);
    propagate();
    EXPECT_EQ(bSimulationError + bDiscretizationError, 0);
    EXPECT_NEAR(dSimTime, e.tLast, 1e-9);
    EXPECT_NEAR(amountOnTheGrid() / loaded, 1.0, 1e-5);
    bModelZone = bInvertBand = 0;
    dSGrid = 0;
}

// An experimental start profile (the first scan less the baseline, negative
// values cut to 0) has a cleared meniscus: 0 up to a boundary far out, here
// at 6.9 cm 4e-3 cm wide. The run goes through its scans with the amount kept
// (the early check of a constant loading's start, values below -1e-6 of the
// meniscus value in the first 10 s, is not made: with a meniscus value of 0
// it took every rounding-sized negative value for a step too long until the
// run ended in the discretization error). Its first
// step, cut to a scan at 1 s, is not taken as it is, for the meniscus stays
// empty: at the bottom the species piles up in a layer of about sqrt(D t),
// 1.7e-3 cm, less than two elements of the 1000-point grid, where one step of
// 1 s (D dt/h^2 = 2) overshoots. The bottom value then is that of a uniform
// loading sedimenting at v = omega^2 s b onto a closed wall for short times,
// c0 (1 + 2 sqrt(tau/pi) + tau/2) with tau = v^2 t / D (a radial solution
// on a grid of 2.5e-5 cm agrees to 1e-5).
TEST(GridPropagation, AnExperimentalStartWithAnEmptyMeniscus)
{
    Experiment e;
    e.nScans = 5;
    e.tFirst = 1;
    e.tLast = 300;
    installExperiment(e);
    const double s = 4, D = 3e-6;
    // the start profile, the boundary plus the noise at each radius, cut at
    // 0, run through the scans with the amount kept
    auto runFrom = [&](auto noiseAt) {
        layOutGrid(1000, false);
        prepareRun(s, D, 1.0);
        for (int i = 1; i <= nGridPointsAllocated; i++) {
            const double c = 0.5 * std::erfc((6.9 - pGridRadius[i]) / 0.004) + noiseAt();
            pGridConc[i] = c > 0 ? c : 0;
        }
        pGridConc[1] = 0;
        const double before = totalAmountInCell();
        bExperimentalInitialDistribution = 1;
        propagate();
        bExperimentalInitialDistribution = 0;
        EXPECT_EQ(bSimulationError + bDiscretizationError, 0);
        EXPECT_EQ(dSimTime, e.tLast);
        EXPECT_NEAR(totalAmountInCell() / before - 1, 0, 1e-9);
    };
    runFrom([] { return 0.0; });
    const double v = omega2(e.rpm) * s * 1e-13 * e.bottom, tau = v * v * e.tFirst / D;
    EXPECT_NEAR(modelAt(1, e.nPoints), 1 + 2 * std::sqrt(tau / M_PI) + tau / 2, 2e-3);

    // A measured start has noise, cut at 0 where the meniscus is empty: 0.3 %
    // of the loading, which the steps turn into negative values far beyond
    // rounding. The run goes through its scans with the amount kept, and the
    // plateau, the noise smoothed out, is diluted by exp(-2 s omega^2 t) from
    // the first scan on.
    std::mt19937 noise(7);
    runFrom([&] { return 0.006 * (noise() / 4294967295.0 - 0.5); });
    // the second scan: the boundary and the bottom's layer more than two
    // spreads from 7.0 and 7.1 cm
    const int k = pScanTimeOrder[2];
    const double t = pScanHeaders[k].time;
    double sum = 0;
    int n = 0;
    for (int j = 1; j <= pScanPoints[k]; j++) {
        if (ppRadius[k][j] >= 7.0f && ppRadius[k][j] <= 7.1f) {
            sum += ppFit[k][j];
            n++;
        }
    }
    ASSERT_GT(n, 30);
    EXPECT_NEAR(sum / n, std::exp(-2 * omega2(e.rpm) * s * 1e-13 * (t - e.tFirst)), 5e-4);
}
