// The solver at the program's default settings, as the c(s) list calls it,
// against its own converged solution, for sedimentation coefficients from
// 0.5 S to 1000 S and rotor speeds from 3000 to 50000 rpm, and a floating
// species of -5 S, whose layer piles up at the meniscus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "numerics/nrutil.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_nonideal.h"
#include "scandata/scan_header.h"
#include "lamm_fixture.h"

namespace {

// The experiment of a c(s) analysis: 40 scans every 150 s from 300 s, 501
// radii from 6.02 to 7.18 cm, fit limits at the data edges.
struct Scans {
    static constexpr int nScans = 40, nPoints = 501;
    std::vector<ScanHeader> headers;
    float* radii = vector(1, nPoints);
    float** out = matrix(1, nScans, 1, nPoints);
    explicit Scans(double rpm) : headers(nScans + 1)
    {
        std::memset(headers.data(), 0, sizeof(ScanHeader) * headers.size());
        const double w = rpm * 2 * M_PI / 60;
        for (int k = 1; k <= nScans; k++) {
            ScanHeader& h = headers[k];
            h.time = h.timeWritten = h.timeRead = 300 + 150.0 * (k - 1);
            h.dataType = 'R';
            h.rpm = (float)rpm;
            h.temperature = 20;
            h.omega2t = w * w * h.time;
        }
        for (int i = 1; i <= nPoints; i++) radii[i] = (float)(6.02 + 1.16 * (i - 1) / (nPoints - 1));
    }
    ~Scans()
    {
        free_vector(radii, 1, nPoints);
        free_matrix(out, 1, nScans, 1, nPoints);
    }
};

// Resolution of a solution: points per sigma, the lower grid limit and max dc/c.
struct Resolution {
    float pointsPerSigma;
    int lowerLimit;
    double maxDcOverC;
};

const Resolution kDefaults{5.0f, 75, 1.0};

// A solver set up as the c(s) list sets it up: the setters in the model
// evaluation's order and the Lamm settings' defaults (their resolution replaced
// by r); shutOff and truncate as given (both on by default). The solver is
// given, or an ideal one.
std::unique_ptr<CLammIdeal> makeListSolver(Scans& e, double s, double D, const Resolution& r, bool shutOff = true,
                                           bool truncate = true, std::unique_ptr<CLammIdeal> L = nullptr)
{
    if (!L) {
        L = std::make_unique<CLammIdeal>();
        L->SetNonReactingModel();
    }
    L->SetSedimentationParams(s, D, kM, kB, 1.0, 6.02f, 7.18f);
    L->SetScanData(nullptr, nullptr, e.headers.data(), e.out, e.radii, e.nPoints, nullptr, nullptr, false, nullptr,
                   e.nScans, 1, true, true, false, 2.43f, false, 0.008f, false);
    L->SetSolverOptions(r.lowerLimit, std::max(2000, 4 * r.lowerLimit), r.pointsPerSigma, 0, 1e-4, shutOff, 1, 1, 1.0f,
                        1, 0, 0, 1e-6, 0.0, 1, 0, 1, r.maxDcOverC, 0.1, 0.5, r.maxDcOverC, 1000, 1000, 1, 0, 1e-4f,
                        1e-6, truncate, 1.0, 2.0, 5.0, 60.0);
    L->SetSolventAndParticle(20.0, 0.73, 0.99823, 1.0);
    return L;
}

using Profile = std::vector<float>;  // scans x radii, row by row

Profile solve(double s, double D, double rpm, const Resolution& r, std::unique_ptr<CLammIdeal>* owner = nullptr)
{
    Scans e(rpm);
    auto L = makeListSolver(e, s, D, r);
    EXPECT_EQ(L->Solve(), 0);
    Profile p;
    for (int k = 1; k <= e.nScans; k++) p.insert(p.end(), e.out[k] + 1, e.out[k] + 1 + e.nPoints);
    if (owner) *owner = std::move(L);
    return p;
}

// A converged solution: the settings' lower grid limit raised (the two-zone
// grid of a steep species keeps fewer of the nodes it is sized with, spaced
// finer where the boundary is sharp).
Profile converged(double s, double D, double rpm, const Resolution& r)
{
    return solve(s, D, rpm, r);
}

// The largest difference of two solutions over the radii [from, to].
double largest(const Profile& a, const Profile& b, double from, double to)
{
    Scans e(50000);
    double worst = 0;
    for (int k = 0; k < Scans::nScans; k++)
        for (int i = 1; i <= Scans::nPoints; i++) {
            const double r = e.radii[i];
            if (r < from - 1e-6 || r > to + 1e-6) continue;
            const size_t j = (size_t)k * Scans::nPoints + (i - 1);
            worst = std::max(worst, (double)std::fabs(a[j] - b[j]));
        }
    return worst;
}

struct Case {
    double s, D, rpm;
    const char* name;
    double table71 = 0, table718 = 0;  // the errors docs/lamm.md gives up to 7.1 and 7.18 cm (0: none)
};

class LammAccuracy : public ::testing::TestWithParam<Case> {};

}  // namespace

// Within 1e-3 of the loading from the meniscus + 0.02 cm to the base - 0.1 cm,
// and 1e-2 up to the last data radius (floating, the layer is at the meniscus:
// 1e-3 from the meniscus + 0.1 cm to the last data radius, 1e-2 from the
// first), against the solver's own solution at
// 20 points per sigma, 8000 nodes and more, max dc/c 0.01, which itself moves
// by less than a tenth of that when the resolution is doubled once more. The
// species of the table in docs/lamm.md stay within half as much again as the
// errors it gives from the first radius to 7.1 cm and to 7.18 cm (on engine 1
// 100 S 2.3e-4 to the last radius: lattice nodes that left the lattice 0.9 of
// their spacing short of the base's zone instead of 0.6 gave 1.4e-3 there).
TEST_P(LammAccuracy, DefaultsAgreeWithTheConvergedSolution)
{
    const Case c = GetParam();
    const Profile def = solve(c.s, c.D, c.rpm, kDefaults);
    const Profile ref = converged(c.s, c.D, c.rpm, {20.0f, 8000, 0.01});
    const Profile finer = converged(c.s, c.D, c.rpm, {40.0f, 16000, 0.005});
    const bool up = c.s < 0;
    const double near = up ? kM + 0.1 : kM + 0.02, far = up ? 7.18 : kB - 0.1;
    const double from = up ? 6.02 : near, to = up ? far : 7.18;
    EXPECT_LT(largest(ref, finer, near, far), 1e-4) << c.name;
    EXPECT_LT(largest(ref, finer, from, to), 1e-3) << c.name;
    EXPECT_LT(largest(def, ref, near, far), 1e-3) << c.name;
    EXPECT_LT(largest(def, ref, from, to), 1e-2) << c.name;
    if (c.table71 > 0) {
        EXPECT_LT(largest(def, ref, 6.02, 7.1), 1.5 * c.table71) << c.name << " to 7.1 cm";
        EXPECT_LT(largest(def, ref, 6.02, 7.18), 1.5 * c.table718) << c.name << " to 7.18 cm";
    }
}

// No value below -1e-6 of the loading, neither in the scans nor on the grid
// the run ends with, at the defaults and with the back-diffusion shut-off and
// the truncation off; and with both off the amount in the cell is kept to
// 1e-9.
TEST_P(LammAccuracy, KeepsTheAmountAndStaysNonNegative)
{
    const Case c = GetParam();
    for (bool plain : {false, true}) {
        Scans e(c.rpm);
        auto L = makeListSolver(e, c.s, c.D, kDefaults, !plain, !plain);
        ASSERT_EQ(L->Solve(), 0) << c.name;
        double lowest = 0;
        for (int k = 1; k <= e.nScans; k++)
            for (int i = 1; i <= e.nPoints; i++) lowest = std::min(lowest, (double)e.out[k][i]);
        for (int i = 1; i <= L->nGridPoints; i++) lowest = std::min(lowest, L->pConc[i]);
        EXPECT_GE(lowest, -1e-6) << c.name << (plain ? " without shut-off and truncation" : "");
        if (!plain) continue;
        const int N = L->nGridPoints;
        const double m = L->pRadius[1], b = L->pRadius[N];
        const double loaded = 1.2 * 0.0349065850398866 * (b * b - m * m) / 2;
        EXPECT_NEAR(L->TotalAmountInCell() / loaded, 1.0, 1e-9) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Species, LammAccuracy,
                         ::testing::Values(Case{0.5, 8e-7, 50000, "s0_5", 2.2e-4, 6.1e-4},
                                           Case{1, 1e-6, 50000, "s1", 3.1e-4, 9.0e-4},
                                           Case{5, 6e-7, 50000, "s5", 1.8e-4, 9.1e-4},
                                           Case{20, 2e-7, 50000, "s20", 5.1e-4, 8.7e-4},
                                           Case{40, 1.5e-7, 50000, "s40", 1.2e-4, 1.2e-4},
                                           Case{100, 1.5e-7, 50000, "s100", 2.3e-4, 2.3e-4},
                                           Case{300, 1e-7, 50000, "s300", 2.6e-7, 3.9e-6},
                                           Case{1000, 5e-8, 50000, "s1000", 1e-11, 1e-11},
                                           Case{0.5, 8e-7, 3000, "s0_5_3000rpm", 4.6e-6, 1.4e-5},
                                           Case{5, 6e-7, 3000, "s5_3000rpm", 6.3e-5, 2.0e-4},
                                           Case{0.5, 8e-7, 15000, "s0_5_15000rpm", 1.2e-4, 3.6e-4},
                                           Case{5, 6e-7, 15000, "s5_15000rpm", 2.3e-4, 6.1e-4},
                                           Case{-5, 6e-7, 50000, "floating_s5"}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// 22 S on engine 1, sedimenting and floating, against the converged solution
// from the first radius to the last: at the defaults within half as much again
// as the errors the table in docs/lamm.md gives (8.8e-5 to 7.1 cm, 2.4e-4 to
// 7.18 cm), and at 10 points per sigma within 1e-3 of the loading. Behind its
// start the lattice takes on about as many nodes as it holds ahead of it: with
// room for only a quarter more nodes than it started with, the rest of the gap
// stayed open and the boundary's trailing edge was 1.8e-2 of the loading off
// at 10 points per sigma (5.4e-2 floating); with a fifth more, 2.3e-4 off at
// the defaults.
TEST(LammAccuracyEngine1, FastSpeciesAtTheDefaultsAndFiner)
{
    const double D = 1.34e-6 / std::sqrt(22.0);
    for (const double s : {22.0, -22.0}) {
        const Profile ref = converged(s, D, 50000, {20.0f, 8000, 0.01});
        if (s > 0) {
            const Profile def = solve(s, D, 50000, kDefaults);
            EXPECT_LT(largest(def, ref, 6.02, 7.1), 1.5 * 8.8e-5);
            EXPECT_LT(largest(def, ref, 6.02, 7.18), 1.5 * 2.4e-4);
        }
        std::unique_ptr<CLammIdeal> L;
        const Profile finer = solve(s, D, 50000, {10.0f, 75, 1.0}, &L);
        ASSERT_TRUE(L->bEngineMovingGrid) << s;
        EXPECT_LT(largest(finer, ref, 6.02, 7.18), 1e-3) << s;
    }
}

// 300 S at 50000 rpm has left the cell about 80 s before the first scan: the scans
// see a cleared cell. Without diffusion the boundary stands at m exp(w^2 s t)
// at the first scan, more than six widths 2 sqrt(D t) beyond the base, and the
// layer at the base, which holds the whole loading, (b^2 - m^2) / (2 b delta)
// high and falling as exp(-x / delta), delta = D / (w^2 s b), is below 1e-4 of
// the loading at the last data radius; so every scan reads 0 there. With the
// lower grid limit at 10 the lattice spacing is a tenth of the cell, and the
// base's zone of fixed nodes must stop at a quarter of the cell: grown on to
// the lattice spacing it took nearly half of it, and the boundary crossing its
// fixed nodes left 2.8e-2 of the loading behind (7.9e-3 with the zone kept to
// the quarter).
TEST(LammAccuracyEngine1, CoarseLatticeClearsTheCellBehindAGoneBoundary)
{
    const double s = 300, w = 50000 * 2 * M_PI / 60, t1 = 300;
    for (const double D : {3e-6, 5e-6}) {
        const double centre = kM * std::exp(w * w * s * 1e-13 * t1), delta = D / (w * w * s * 1e-13 * kB);
        ASSERT_GT((centre - kB) / (2 * std::sqrt(D * t1)), 6.0) << D;
        ASSERT_LT((kB * kB - kM * kM) / (2 * kB * delta) * std::exp(-(kB - 7.18) / delta), 1e-4) << D;
        Scans e(50000);
        ASSERT_EQ(static_cast<double>(e.headers[1].time), t1);  // a copy: the header is packed
        auto L = makeListSolver(e, s, D, {5.0f, 10, 1.0});
        ASSERT_EQ(L->Solve(), 0) << D;
        ASSERT_TRUE(L->bEngineMovingGrid) << D;
        double worst = 0;
        for (int k = 1; k <= e.nScans; k++)
            for (int i = 1; i <= e.nPoints; i++) worst = std::max(worst, (double)std::fabs(e.out[k][i]));
        EXPECT_LT(worst, 1.5e-2) << D;
    }
}

namespace {

// The concentration-dependent solvers of one species: CLammNonIdeal with
// s0 / (1 + ks c) and D0 (1 + kd c) (log10 of ks and kd per unit of the
// signal), or the loop of a rapid monomer - dimer equilibrium (the dimer at
// 1.6 s and 0.8 D) of association constant K.
std::unique_ptr<CLammIdeal> concentrationDependent(Scans& e, double s, double D, bool dimer, double k1, double k2,
                                                   const Resolution& r = kDefaults)
{
    std::unique_ptr<CLammIdeal> L;
    if (dimer) {
        L = std::make_unique<CLammIdeal>();
        L->SetNonReactingModel();
    } else {
        L = std::make_unique<CLammNonIdeal>();
    }
    L = makeListSolver(e, s, D, r, true, true, std::move(L));
    if (dimer) {
        const double load[3] = {0, 1.0, 1.0}, sp[3] = {0, s, 1.6 * s}, Dp[3] = {0, D, 0.8 * D};
        L->bNonReacting = 0;
        L->SetSelfAssociation(false, true, true, false, false, 2, load, sp, Dp, nullptr, -8.0f, -8.0f, true, true, 1.0,
                              false, false, s, D, 1.0);
        L->SetAssociationConstant(2, k1);
    } else {
        static_cast<CLammNonIdeal&>(*L).SetNonidealParams((float)k1, (float)k2, 1.0, false, false);
    }
    return L;
}

Profile rowsOf(const Scans& e)
{
    Profile p;
    for (int k = 1; k <= e.nScans; k++) p.insert(p.end(), e.out[k] + 1, e.out[k] + 1 + e.nPoints);
    return p;
}

}  // namespace

// In their ideal limits (ks = kd = 1e-30 per unit, K = 1e-30) the
// concentration-dependent solvers meet the ideal solver's accuracy at the
// defaults: within 1e-3 of the loading to the base - 0.1 cm against the
// converged ideal solution. At 20 S the layer at the base rises to thousands
// of times the loading; a step control measured against it let the boundary's
// error grow past 1e-3.
TEST(LammAccuracyConcentrationDependent, IdealLimitsAgreeWithTheConvergedIdealSolution)
{
    for (const Case c : {Case{5, 6e-7, 50000, "s5"}, Case{20, 2e-7, 50000, "s20"}}) {
        const Profile ref = converged(c.s, c.D, c.rpm, {20.0f, 8000, 0.01});
        for (bool dimer : {false, true}) {
            Scans e(c.rpm);
            auto L = concentrationDependent(e, c.s, c.D, dimer, dimer ? 1e-30 : -30.0, -30.0);
            ASSERT_EQ(L->Solve(), 0) << c.name;
            const Profile p = rowsOf(e);
            EXPECT_LT(largest(p, ref, kM + 0.02, kB - 0.1), 1e-3) << c.name << (dimer ? " monomer - dimer" : " non-ideal");
            EXPECT_LT(largest(p, ref, kM + 0.02, 7.18), 1e-2) << c.name << (dimer ? " monomer - dimer" : " non-ideal");
        }
    }
}

// Away from the limits: 20 S with ks = 0.03 and kd = 0.02 ml/mg, whose layer at
// the base piles up, slows down and meets the plateau in a steep front (once
// -0.65 of the loading on the grid, -0.016 in the scans) and whose boundary
// sharpens itself (1.45e-3 off), and the monomer - dimer with K = 10, whose
// trailing edge drains under the steps the layer's height allowed (-6e-5 in
// the scans). Against their own converged solutions (20 points per sigma, 8000
// nodes and more, max dc/c 0.1, within 1.2e-5 of max dc/c 0.01 here): within
// 1e-3 of the loading to the base - 0.1 cm and 1e-2 to the last radius, and
// no value below -1e-6 of the loading in the scans or on the final grid.
TEST(LammAccuracyConcentrationDependent, RealCoefficientsAgreeWithTheirConvergedSolutions)
{
    for (bool dimer : {false, true}) {
        const char* name = dimer ? "monomer - dimer K 10" : "non-ideal ks 0.03";
        const double k1 = dimer ? 10.0 : -1.5, k2 = -1.7;
        Profile ref;
        {
            Scans e(50000);
            auto L = concentrationDependent(e, 20, 2e-7, dimer, k1, k2, {20.0f, 8000, 0.1});
            ASSERT_EQ(L->Solve(), 0) << name << " converged";
            ref = rowsOf(e);
        }
        Scans e(50000);
        auto L = concentrationDependent(e, 20, 2e-7, dimer, k1, k2);
        ASSERT_EQ(L->Solve(), 0) << name;
        const Profile p = rowsOf(e);
        EXPECT_LT(largest(p, ref, kM + 0.02, kB - 0.1), 1e-3) << name;
        EXPECT_LT(largest(p, ref, kM + 0.02, 7.18), 1e-2) << name;
        EXPECT_GE(*std::min_element(p.begin(), p.end()), -1e-6) << name << " in the scans";
        EXPECT_GE(*std::min_element(L->pConc + 1, L->pConc + L->nGridPoints + 1), -1e-6) << name << " on the grid";
    }
}

// A fast species with real non-ideality or association clears the meniscus
// side, which the loop then leaves out: the amount in the cell and the scans
// stay those of the run that solves every row (what the cleared rows held is
// below 1e-7 of the amount).
TEST(LammAccuracyConcentrationDependent, ClearedRegionKeepsTheAmount)
{
    for (bool dimer : {false, true}) {
        const char* name = dimer ? "monomer - dimer" : "non-ideal";
        double amount[2] = {0, 0};
        Profile rows[2];
        for (int truncate : {0, 1}) {
            Scans e(50000);
            auto L = concentrationDependent(e, 20, 2e-7, dimer, dimer ? 10.0 : -1.5, -1.7);
            L->bTruncateGrid = (unsigned char)truncate;
            ASSERT_EQ(L->Solve(), 0) << name;
            const int N = L->nGridPoints;
            for (int i = 1; i < N; i++) {
                const double r0 = L->pRadius[i], r1 = L->pRadius[i + 1];
                amount[truncate] += (r1 - r0) * (L->pConc[i] * (2 * r0 + r1) + L->pConc[i + 1] * (r0 + 2 * r1)) / 6;
            }
            amount[truncate] /= (kB * kB - kM * kM) / 2;
            rows[truncate] = rowsOf(e);
            if (truncate) {
                EXPECT_EQ(L->pConc[1], 0.0) << name;  // cleared
            }
        }
        EXPECT_NEAR(amount[0], 1.0, 1e-6) << name;
        EXPECT_NEAR(amount[1], amount[0], 1e-7) << name;
        EXPECT_LT(largest(rows[1], rows[0], kM, 7.18), 1e-6) << name;
    }
}

// The signal per mg/ml is the unit of the loading, and ks and kd are given in
// ml/mg: the same sample read by a detector of another signal per mg/ml is
// the same solution in other numbers. The zone of the layer at the base, sized
// from what the species brings there in units of the loading, lays out the
// same grid for every unit, and the scans in units of the loading are the same
// (units that are powers of two, so that the loading, the coefficients per
// unit of the signal and the totals scale without rounding).
TEST(LammAccuracyConcentrationDependent, TheSignalUnitChangesNeitherGridNorScans)
{
    std::vector<double> radii;
    int zone = 0;
    Profile rows;
    for (double unit : {1.0, 0.25, 64.0, 1.0 / 1024}) {
        Scans e(50000);
        auto L = concentrationDependent(e, 20, 2e-7, false, -1.5, -1.75);
        L->SetSedimentationParams(20, 2e-7, kM, kB, unit, 6.02f, 7.18f);
        static_cast<CLammNonIdeal&>(*L).SetNonidealParams(-1.5f, -1.75f, unit, false, false);
        ASSERT_EQ(L->Solve(), 0) << unit;
        std::vector<double> r(L->pRadius + 1, L->pRadius + L->nGridPoints + 1);
        Profile p = rowsOf(e);
        for (float& v : p) v = (float)(v / unit);
        if (unit == 1.0) {
            ASSERT_GT(L->nLayerZoneFirst, 0);  // the zone is there
            radii = r;
            zone = L->nLayerZoneFirst;
            rows = p;
            continue;
        }
        ASSERT_EQ(r.size(), radii.size()) << unit;
        double worst = 0;
        for (size_t i = 0; i < r.size(); i++) worst = std::max(worst, std::fabs(r[i] - radii[i]));
        EXPECT_LT(worst, 1e-12) << unit;
        EXPECT_EQ(L->nLayerZoneFirst, zone) << unit;
        EXPECT_LT(largest(p, rows, kM, 7.18), 1e-6) << unit;
    }
}

// The loop leaves the rows of the base's zone to the grid refined for the
// layer, from 14 thinnest layers delta_min beyond the zone's end at 1.25 x +
// 14 delta_min from the base. With a plain law, s0 / (1 + ks c) and D0, the
// thickness delta(c) = delta_min (1 + ks c) is thinnest at c = 0, and a 20 S
// species at 50000 rpm has all of its loading at the base by the last scan
// (the boundary leaves at 1.8e3 s): by conservation b h = (b^2 - m^2) / 2 of
// the loading per unit of area, so the top total c_top of the layer follows
// from delta_min (c_top + ks c_top^2 / 2) = h, and its extent from the
// loading up from x = delta_min (ln c_top + ks (c_top - 1)). The first row of
// the zone is the first node within 1.25 x + 28 delta_min of the base; the
// totals are taken in steps of 5 %, which may end the layer one step above
// c_top and start its extent one step above the loading.
TEST(LammAccuracyConcentrationDependent, TheZoneStartsFourteenThinnestLayersBeyondTheLayer)
{
    const double w = 50000 * 2 * M_PI / 60, s = 20, D = 2e-7;
    const double thinnest = D / (w * w * s * 1e-13 * kB);
    const double h = (kB * kB - kM * kM) / (2 * kB);
    for (double logKs : {-5.0, -2.0, -1.5}) {
        const double ks = std::pow(10.0, logKs);
        double lo = 0, hi = h / thinnest;  // c_top by bisection
        for (int it = 0; it < 200 && hi - lo > 1e-12 * hi; it++) {
            const double c = 0.5 * (lo + hi);
            (thinnest * (c + 0.5 * ks * c * c) < h ? lo : hi) = c;
        }
        const double top = 0.5 * (lo + hi);
        const double x = thinnest * (std::log(top) + ks * (top - 1));
        const double clear = 1.25 * x + 28 * thinnest;
        const double above = 1.25 * thinnest * (std::log(1.05) + 0.05 * ks * top) + 0.02 * thinnest;
        const double below = 1.25 * thinnest * (std::log(1.05) + 0.05 * ks) + 0.02 * thinnest;
        ASSERT_LT(clear, 0.5 * (kB - kM));
        Scans e(50000);
        auto L = concentrationDependent(e, s, D, false, logKs, -30.0);
        ASSERT_EQ(L->Solve(), 0) << logKs;
        const int first = L->nLayerZoneFirst;
        ASSERT_GT(first, 1) << logKs;
        const double b = L->pRadius[L->nGridPoints];
        EXPECT_LE(b - L->pRadius[first], clear + above) << "ks 10^" << logKs << ", delta_min " << thinnest;
        EXPECT_GT(b - L->pRadius[first - 1], clear - below) << "ks 10^" << logKs << ", delta_min " << thinnest;
    }
}
