// When equilibrium scans tell time-invariant noise from the species: the
// spread of their exponents, and the molar mass the fit recovers on either
// side of the boundary. The experiment: one species of 50000 g/mol (vbar
// 0.73 in water) loaded at 0.5 in a column from 6.9 to 7.2 cm, two scans in
// equilibrium (amplitudes from the conservation of mass), the second at a
// higher speed or temperature than the first, with the TI profile
// 0.02 sin(20 r), RI offsets 0.01 and -0.02 and noise (from a fixed seed),
// 151 radii every 0.002 cm (or fewer, further apart) from the meniscus,
// fitted from 6.91 to 7.19 cm (or the last radius).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyses/equilibrium/equilibrium_fixture.h"
#include "analyses/equilibrium/single_species.h"
#include "app/app_globals.h"
#include "fitting/fit_globals.h"
#include "models/model_globals.h"
#include "numerics/random.h"
#include "platform/headless.h"
#include "scandata/noise_grid.h"
#include "scandata/scan_data.h"
#include "scandata/scan_set_fixture.h"

namespace {

constexpr double kEqMass = 50000.0, kEqVbar = 0.73, kEqDensity = 0.99823, kEqLoading = 0.5;
constexpr double kEqMeniscus = 6.9, kEqBottom = 7.2;
const char* const kLeftOut = "the time-invariant noise cannot be told from the species";
const char* const kUndetermined = "the molar mass is not determined with time-invariant noise";

struct Condition {
    double rpm, temperature;
};

class EquilibriumTINoiseBoundary : public scantest::LoadingTest {
protected:
    // The two scans of the experiment in memory, at the two conditions, with
    // noise of that standard deviation drawn from the seed, the points that
    // far apart.
    void Install(const Condition& first, const Condition& second, float fNoise = 0.0015f, unsigned nSeed = 5,
                 int nPoints = 151, double dStep = 0.002)
    {
        const double mb = kEqMass * (1.0 - kEqVbar * kEqDensity), r0 = (kEqMeniscus + kEqBottom) / 2.0;
        const double b2m2 = kEqBottom * kEqBottom - kEqMeniscus * kEqMeniscus;
        const Condition conditions[2] = {first, second};
        const double ri[2] = {0.01, -0.02};
        seedRandomNumbers(nSeed);
        std::vector<scantest::MemoryScan> scans(2);
        for (int k = 0; k < 2; ++k) {
            const double w = 2.0 * M_PI * conditions[k].rpm / 60.0;
            const double sigma = mb * w * w / (2.0 * 8.314472e7 * (conditions[k].temperature + 273.15));
            // c(r0) of the loading spread as exp(sigma r^2) over the sector
            const double amplitude = kEqLoading * sigma * b2m2 * std::exp(sigma * (r0 * r0 - kEqBottom * kEqBottom)) /
                                     (1.0 - std::exp(-sigma * b2m2));
            scans[k].time = 36000.0 * (k + 1);
            for (int i = 0; i < nPoints; ++i) {
                const float r = static_cast<float>(kEqMeniscus + dStep * i);
                const double c = amplitude * eqtest::exponential(r, mb, conditions[k].rpm, conditions[k].temperature, r0) +
                                 eqtest::tiProfile(r) + ri[k] + gaussianRandom(fNoise);
                scans[k].r.push_back(r);
                scans[k].s.push_back(static_cast<float>(c));
            }
        }
        scantest::installScans(scans);
        for (int k = 1; k <= 2; ++k) {
            pScanHeaders[k].rpm = static_cast<float>(conditions[k - 1].rpm);
            pScanHeaders[k].temperature = static_cast<float>(conditions[k - 1].temperature);
        }
        VBAR = static_cast<float>(kEqVbar);
        fBufferDensity = static_cast<float>(kEqDensity);
        fVbarRho = VBAR * fBufferDensity;
        fMeniscus = pParamValue[13] = static_cast<float>(kEqMeniscus);
        fBottom = pParamValue[14] = static_cast<float>(kEqBottom);
        bUseMolarMass = 1;
        fFitLeftLim = 6.91f;
        fFitRightLim = std::min(7.19f, scans[0].r.back());
        fRadialResolution = static_cast<float>(dStep);
        setupNoiseRadialGrid();
    }
    // The molar mass fitted from the start (the boxes answered).
    double Fit(double dStart)
    {
        pSpeciesMw[1] = pParamValue[1] = static_cast<float>(dStart);
        pParamFloat[1] = 1;
        win::headless::setPolicy(win::headless::Policy::DefaultAnswers);
        fitEquilibriumSingleSpecies(&window);
        win::headless::setPolicy(win::headless::Policy::FailOnUnexpected);
        return pSpeciesMw[1];
    }
    bool Recovers(double dStart) { return std::fabs(Fit(dStart) / kEqMass - 1.0) <= 0.02; }
    // The molar mass fitted from the start without TI noise, with the box
    // that says so and why.
    double FitWithoutTINoise(double dStart, const char* szWhy)
    {
        pSpeciesMw[1] = pParamValue[1] = static_cast<float>(dStart);
        pParamFloat[1] = 1;
        win::headless::Script script;
        script.expectMessageBox(szWhy, win::IDOK);
        fitEquilibriumSingleSpecies(&window);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_FALSE(bFitTINoise);
        return pSpeciesMw[1];
    }
};

}  // namespace

// Conditions as real files carry them (20.0 and 20.1 C, 15000 and 15100 rpm,
// 20 and 24 C) and 4 and 20 C: with TI noise the fit returned its start
// (30671 from 30000, 85636 from 90000, or wandered). Their exponents spread
// by less than 10 %: they are fitted without TI noise, say so, and the mass
// comes from the curvature (2.5-3.6 % high: the TI profile is taken for
// species).
TEST_F(EquilibriumTINoiseBoundary, CloseConditionsAreFittedWithoutTINoise)
{
    const Condition pairs[][2] = {{{15000, 20.0}, {15000, 20.1}},
                                  {{15000, 20.0}, {15100, 20.0}},
                                  {{15000, 20.0}, {15000, 24.0}},
                                  {{15000, 4.0}, {15000, 20.0}}};
    for (const auto& pair : pairs) {
        Install(pair[0], pair[1]);
        EXPECT_FALSE(equilibriumTINoiseDetermined());
        for (double dStart : {0.6 * kEqMass, 1.8 * kEqMass})
            EXPECT_NEAR(FitWithoutTINoise(dStart, kLeftOut) / kEqMass, 1.0, 0.05)
                << pair[1].rpm << " rpm, " << pair[0].temperature << " C from " << dStart;
    }
    // with species described by D and s the buoyant mass s R T / D cancels
    // the temperature: 4 and 20 C at one speed do not spread at all
    bUseMolarMass = 0;
    EXPECT_EQ(equilibriumExponentSpread(), 0.0);
    bUseMolarMass = 1;
    // the box says by how much they spread and how much is needed, whichever
    // scan comes first (here the faster one)
    Install({15100, 20.0}, {15000, 20.0});
    win::headless::Script script;
    script.expectMessageBox("the exponents of their kernels spread by 1.32 %, 10 % are needed", win::IDOK);
    runEquilibriumSingleSpecies(&window);
    EXPECT_EQ(script.pending(), 0u);
}

// From 10 % on the TI noise is fitted where the rmsd places M. With noise of
// 0.002, 15000 and 16000 rpm (12.1 %) leave the rmsd, TI noise free, nearly
// flat in M (it changes by 0.8 % over +-5 % of M): with TI noise the fit
// stopped where its start led it, 53273 from 30000 and 51860 from 90000
// (6.5 and 3.7 % high), and said nothing. It is fitted again without TI
// noise, from either start alike, and says why. 15000 and 20000 rpm (43.8 %)
// place M (chi-square rises there by 133 times the noise): fitted with TI
// noise, M within 2 % from either start.
TEST_F(EquilibriumTINoiseBoundary, TINoiseIsFittedWhereTheRmsdPlacesTheMass)
{
    Install({15000, 20.0}, {16000, 20.0}, 0.002f, 14);
    ASSERT_TRUE(equilibriumTINoiseDetermined());
    const double m[2] = {FitWithoutTINoise(0.6 * kEqMass, kUndetermined), FitWithoutTINoise(1.8 * kEqMass, kUndetermined)};
    EXPECT_NEAR(m[0] / m[1], 1.0, 0.01) << m[0] << " " << m[1];

    Install({15000, 20.0}, {20000, 20.0}, 0.002f, 14);
    for (double dStart : {0.6 * kEqMass, 1.8 * kEqMass}) {
        win::headless::Script script;
        EXPECT_TRUE(Recovers(dStart)) << "from " << dStart << ": " << pSpeciesMw[1];
        EXPECT_TRUE(bFitTINoise);
        EXPECT_TRUE(script.lines().empty());
    }
}

// Whether the data place M with TI noise is asked where chi-square is least,
// and in units of the noise, so neither the start nor the number of points
// moves the answer. Asked where the simplex stopped, as a relative rise of the
// rmsd, 15000 and 16800 rpm (20.3 %) kept TI noise with M 4.4, 3.5 and 2.9 %
// low from starts 0.6, 1 and 1.8 M (chi-square least 3.2 % low); the same on
// 49 points every 0.006 cm with M 6.5, 7.0 and 6.2 % low (least 5.8 % low);
// 15000 and 19000 rpm (37.7 %) kept it with M from the three starts 1.5 %
// apart. Now the first two are fitted without TI noise from every start
// (chi-square rises by 9 and 4 times the noise, 36 are needed) and the third
// keeps it with one M (it rises by 70).
TEST_F(EquilibriumTINoiseBoundary, TheTINoiseDecisionDependsOnNeitherStartNorPoints)
{
    struct DataSet {
        double rpm;
        unsigned nSeed;
        int nPoints;
        double dStep;
        bool bPlaced;
    };
    const DataSet sets[] = {{16800, 21, 151, 0.002, false}, {16800, 28, 49, 0.006, false}, {19000, 21, 151, 0.002, true}};
    for (const DataSet& set : sets) {
        Install({15000, 20.0}, {set.rpm, 20.0}, 0.002f, set.nSeed, set.nPoints, set.dStep);
        std::vector<double> m;
        for (double dStart : {0.6 * kEqMass, kEqMass, 1.8 * kEqMass}) {
            if (!set.bPlaced) {
                FitWithoutTINoise(dStart, kUndetermined);
                continue;
            }
            win::headless::Script script;
            m.push_back(Fit(dStart));
            EXPECT_TRUE(bFitTINoise) << "from " << dStart;
            EXPECT_TRUE(script.lines().empty());
            EXPECT_NEAR(m.back() / kEqMass, 1.0, 0.03) << "from " << dStart;
        }
        if (set.bPlaced) {
            EXPECT_LE(*std::max_element(m.begin(), m.end()) / *std::min_element(m.begin(), m.end()), 1.005)
                << m[0] << " " << m[1] << " " << m[2];
        }
    }
}
