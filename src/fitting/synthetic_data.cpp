// Generate > Single and Generate > Series, and the synthetic data set itself
// (see synthetic_data.h).
#include "fitting/synthetic_data.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_globals.h"
#include "app/file_dialogs.h"
#include "app/xla_window.h"
#include "distributions/conti_globals.h"
#include "distributions/conti_run.h"
#include "distributions/distribution_file.h"
#include "fitting/fit_globals.h"
#include "models/model_globals.h"
#include "numerics/nrutil.h"
#include "numerics/physical_constants.h"
#include "numerics/random.h"
#include "platform/win.h"
#include "plot/number_entry.h"
#include "scandata/noise_grid.h"
#include "scandata/scan_data.h"
#include "scandata/scan_file.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_paths.h"
#include "tools/exports/xp_export.h"

using namespace win;

// Builds a synthetic sedimentation data set and writes it to disk as scan files.
// GenerateSyntheticData fills equally spaced radii from meniscus to bottom with a constant loading
// and draws Gaussian noise. It then evaluates the current model on those radii, adds the noise to
// the model and saves each scan. CmGenerateSingle asks for one set of settings and calls it once
// through generateWithCursor. CmGenerateSeries crosses lists of settings and calls it once per
// combination, each in its own numbered folder with marker files and an xp export. Two globals
// link the paths: bGeneratingSeries suppresses the fit-limit reset and the deviation text, and
// szDistribPath names the distribution file read for continuous models.
unsigned char bGeneratingSeries = 0;
// Set by GenerateSyntheticData to the scan folder plus distrib.dat, then read back when a
// continuous model loads its synthetic distribution.
char szDistribPath[260] = "";

namespace {

constexpr const char* szGenerate = "GENERATE DATA";
constexpr const char* szTemplateName = "0000x.RA0";
// Every generated set ends at this bottom radius, whatever the bottom was before.
constexpr float fSyntheticBottom = 7.2f;
// Used only by CmGenerateSingle, and only when the meniscus is still 0.
constexpr float fDefaultMeniscus = 6.2f;
// Path length of the cell (cm) that turns an extinction coefficient into a
// signal per molar concentration.
constexpr double dPathLength = 1.2;

// The four flags match the four branches of askAssociation, and they decide whether the loading is
// the total signal concentration rather than a species concentration.
bool isSelfAssociationModel()
{
    return bModelMonomerDimer || bModelMonomerTrimer || bModelSelfAssoc124 || bModelSelfAssoc148;
}

// Callers treat a false return as Cancel and stop asking.
bool askPositive(TXLAWindow* w, float* pf, float fDefault, const char* szPrompt)
{
    return inputPositiveFloatInWindow(w, pf, fDefault, true, szPrompt, szGenerate);
}

bool askYesNo(TXLAWindow* w, const char* szText, const char* szTitle = szGenerate)
{
    return MessageBox(w->HWindow, szText, szTitle, MB_YESNO) == IDYES;
}

// Does nothing before the window is first painted or when no DC is available; the DC is released
// after drawing.
void windowText(TXLAWindow* w, int x, int y, const char* szText)
{
    if (!bWindowPainted || !w) return;
    HDC dc = w->GetDC();
    if (!dc) return;
    TextOut(dc, x, y, szText, static_cast<int>(std::strlen(szText)));
    w->ReleaseDC(dc);
}

// A count asked as a number: rounded down, none below 0.
int countOf(float f)
{
    // The negated test also turns NaN into 0; values of a million or more are capped, so 2.7 gives
    // 2 and -3 gives 0.
    if (!(f > 0.0f)) return 0;
    return f < 1e6f ? static_cast<int>(std::floor(f)) : 1000000;
}

// The association constants asked and stored by the rapid self-association
// models, as the base-10 logarithm of their signal-based form.
struct AssociationAnswers {
    float fTotalConc = 0.0f;
    float fLog1 = 0.0f;
    float fLog2 = 0.0f;
    bool bTwo = false;
};

// Turns molar inputs into signal units through E = extinction × 1.2 cm. With 100000 M^-1cm^-1 and
// 1 uM, E = 120000 and the total is 0.12. A dimer Ka of 5e5 gives log10(2·5e5/120000) ≈ 0.92.
bool askAssociation(TXLAWindow* w, AssociationAnswers* a)
{
    float fExtinction = 100000.0f, fConc = 1.0f;
    if (!askPositive(w, &fExtinction, 100000.0f, "extinction coefficient [M^-1cm^-1]")) return false;
    const double E = fExtinction * dPathLength;
    if (!askPositive(w, &fConc, 1.0f, "total molar concentration [uM]")) return false;
    a->fTotalConc = static_cast<float>(E * fConc * 1e-6);
    // (prompt, factor, power of E) of the first and second constant
    struct Constant {
        const char* szPrompt;
        double dFactor;
        int nPower;
    };
    // A null second prompt marks a model with one constant; only the 1-2-4 and 1-4-8 branches set
    // it.
    Constant c1{nullptr, 0, 0}, c2{nullptr, 0, 0};
    if (bModelMonomerDimer) {
        c1 = {"Ka12 [1/M]", 2.0, 1};
    } else if (bModelMonomerTrimer) {
        c1 = {"Ka13 [1/M]", 3.0, 2};
    } else if (bModelSelfAssoc124) {
        c1 = {"Ka12 [1/M]", 1.0, 1};
        c2 = {"Ka14 [1/M]", 4.0, 3};
    } else {
        c1 = {"Ka14 [1/M]", 4.0, 3};
        c2 = {"Ka18 [1/M]", 8.0, 7};
    }
    auto ask = [&](const Constant& c, float* pfLog) {
        float fK = 500000.0f;
        if (!askPositive(w, &fK, 500000.0f, c.szPrompt)) return false;
        *pfLog = static_cast<float>(std::log10(c.dFactor * fK / std::pow(E, c.nPower)));
        return true;
    };
    if (!ask(c1, &a->fLog1)) return false;
    a->bTwo = c2.szPrompt != nullptr;
    if (a->bTwo && !ask(c2, &a->fLog2)) return false;
    return true;
}

// Writes each answer to both its global and its parameter slot (11, 3 and 7). CmGenerateSingle
// calls it after globalsToParamVector, so both copies hold the answers when CmParameters follows.
void applyAssociation(const AssociationAnswers& a)
{
    fSATotalConc = pParamValue[11] = a.fTotalConc;
    fSALog10Ka = pParamValue[3] = a.fLog1;
    if (a.bTwo) fSALog10Ka2 = pParamValue[7] = a.fLog2;
}

// The save dialog of the generated scans; false on Cancel.
bool askScanPath(TXLAWindow* w, char* szPath, int nSize)
{
    // Prefills the dialog with the template name; its name and extension are reused for every
    // folder of a series.
    std::snprintf(szPath, static_cast<size_t>(nSize), "%s", szTemplateName);
    return AskSaveWithWindowRecord(w, szPath, nSize, "save generated data as", true);
}

// Raising bRepaintAfterCalc makes the last line of GenerateSyntheticData invalidate the window;
// the wait cursor covers the whole model evaluation.
void generateWithCursor(TXLAWindow* w, float dr, float rpm, float accel, float noise, float dt, float t1, int nScansOut,
                        const char* szPath)
{
    bRepaintAfterCalc = 1;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    w->GenerateSyntheticData(0, dr, rpm, accel, noise, dt, t1, nScansOut, szPath);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    bRepaintAfterCalc = 0;
}

// A file of the text in the folder; false when it could not be written.
bool writeTextFile(const std::string& path, const std::string& text)
{
    // The return value of fclose also reports a failed flush of the buffered text.
    FILE* f = fopenMapped(path.c_str(), "w");
    if (!f) return false;
    std::fputs(text.c_str(), f);
    return std::fclose(f) == 0;
}

}  // namespace

// With pRadii null it only counts; a second call with a 1-based array of that size fills it. Both
// calls run the same float accumulation, so the counts agree even where rounding decides whether
// the bottom is reached. Meniscus 6.2, bottom 7.2 and dr 0.001 give about 1000 points. A
// non-positive or NaN dr, or a meniscus beyond the bottom, yields 0.
int syntheticRadii(float fMeniscus, float fBottom, float dr, float* pRadii)
{
    if (!(dr > 0.0f) || !(fMeniscus <= fBottom)) return 0;
    int n = 0;
    for (float r = fMeniscus; r <= fBottom;) {
        ++n;
        if (pRadii) pRadii[n] = r;
        const float rNext = r + dr;
        if (rNext == r) break;  // a step below the float resolution ends the radii
        r = rNext;
    }
    return n;
}

// Time for a boundary of s Svedberg (1e-13 s) to move from the meniscus to the right limit, r =
// m·exp(s·w²·t), divided into whole intervals. Taking omegaOfRpm as rad/s, s = 5 at 50000 rpm
// gives s·w²·1e-13 ≈ 1.37e-5. With ln(7.19/6.2) ≈ 0.148, T ≈ 10800 s, so 36 scans at 300 s.
int automaticScanCount(float fS, float fMeniscus, float fRightLimit, float fRpm, float fInterval)
{
    const double w = omegaOfRpm(fRpm);
    if (!(fS > 0.0f) || !(fMeniscus > 0.0f) || !(fRightLimit > fMeniscus) || !(w > 0.0) || !(fInterval > 0.0f))
        return 0;
    const double T = std::log(static_cast<double>(fRightLimit) / fMeniscus) / (fS * w * w * 1e-13);
    const double n = std::floor(T / fInterval);
    if (!std::isfinite(n) || n < 0.0) return 0;
    // Capped so the int cast cannot overflow; callers still refuse counts above nMaxScans.
    return n > 1e9 ? 1000000000 : static_cast<int>(n);
}

// Works in numbered steps: checks the scan count, resets flags, derives paths, builds radii and
// loading, and fills the scan headers. It then draws noise, evaluates the model, adds model and
// noise, sorts the scans, writes them and refreshes the plots. The szPath folder receives every
// file.
void TXLAWindow::GenerateSyntheticData(int bKeepData, float dr, float fRpm, float fAcceleration, float fNoise,
                                       float fInterval, float fFirstTime, int nScansOut, const char* szPath)
{
    (void)bKeepData;  // a new data set is always built
    // 1.
    if (nScansOut < 1) return;
    // Refused before any global is touched, so the loaded data stay intact.
    if (nScansOut > nMaxScans) {
        char sz[120];
        std::snprintf(sz, sizeof sz, "at most %d scans can be generated", nMaxScans);
        MessageBox(HWindow, sz, szGenerate, MB_OK);
        return;
    }
    // A constant loading with no algebraic baseline or time- and radius-invariant noise, so the
    // model alone shapes the data.
    bDataChanged = 1;
    bExperimentalInitialDistribution = 0;
    bConstantInitialDistribution = 1;
    bAlgebraicConcentrations = 0;
    bAlgebraicBaseline = 0;
    bFitTINoise = 0;
    bFitRINoise = 0;
    // 2.
    const ScanPathParts where = splitScanPath(szPath ? szPath : "");
    // Scan folder, list path and distribution file all sit beside the chosen save path.
    copyToBuffer(szScanDrive, sizeof szScanDrive, where.drive);
    copyToBuffer(szScanDir, sizeof szScanDir, where.dir);
    copyToBuffer(szListFilePath, sizeof szListFilePath, where.drive + where.dir);
    copyToBuffer(szDistribPath, sizeof szDistribPath, where.drive + where.dir + "distrib.dat");
    // 3. - 4.
    const float fMen = fMeniscus, fBot = fBottom;
    // Counted before anything is freed, so an invalid dr returns with the old data set still
    // loaded.
    const int n = syntheticRadii(fMen, fBot, dr, nullptr);
    if (n < 1) return;
    freeExtrapolationArrays();
    releaseScanSet();
    nExtrapolationPoints = n;
    pExtrapolation1 = vector(1, n);
    pExtrapolation2 = vector(1, n);
    syntheticRadii(fMen, fBot, dr, pExtrapolation1);
    // The first included species among 1 to 3; if none is included, k1 ends at 4.
    int k1 = 1;
    while (k1 < 4 && !pSpeciesIncluded[k1]) ++k1;
    const float fLoading = isSelfAssociationModel() ? fSATotalConc : pSpeciesConc[k1];
    // Every radius gets the same loading, matching bConstantInitialDistribution.
    for (int j = 1; j <= n; ++j) pExtrapolation2[j] = fLoading;
    // 5.
    bInvertBand = bModelZone ? (MessageBox(HWindow, "invert band initial distribution?", "", MB_YESNO) == IDYES) : 0;
    // 6.
    std::memset(&hdrInitialScan, 0, sizeof hdrInitialScan);
    std::snprintf(hdrInitialScan.title, sizeof hdrInitialScan.title, "synthetic");
    hdrInitialScan.rpm = fRpm;
    hdrInitialScan.titleMeniscus = fMen;
    hdrInitialScan.nPoints = n;
    // 7. The scans.
    allocScanDataSet(nScansOut);
    // (2π·rpm/60)²; 50000 rpm gives about 2.74e7 s^-2.
    const double dOmega2 = (fRpm / 60.0) * (fRpm / 60.0) * 4.0 * M_PI * M_PI;
    const bool bRamp = fAcceleration > 0.0f;
    // Time to reach speed at a constant rate, e.g. 50000/200 = 250 s.
    const double dRampTime = bRamp ? fRpm / fAcceleration : 0.0;
    for (int i = 1; i <= nScansOut; ++i) {
        ppScanFileName[i] = new char[260];
        // Scan i is named with five digits, e.g. 00001.ra0.
        std::snprintf(ppScanFileName[i], 260, "%05d.ra0", i);
        pScanPoints[i] = n;
        ppRadius[i] = vector(1, n);
        ppSignal[i] = vector(1, n);
        std::memcpy(ppRadius[i] + 1, pExtrapolation1 + 1, sizeof(float) * static_cast<size_t>(n));
        completeScanArrays(i);
        ScanHeader& h = pScanHeaders[i];
        std::memset(&h, 0, sizeof h);
        std::snprintf(h.title, sizeof h.title, "synthetic");
        h.dataType = 'R';
        h.cell = 1;
        h.temperature = 20.0f;
        h.rpm = fRpm;
        // With no first time, scans fall at 300, 600, … s for a 300 s interval. With a first time
        // of 260 s they fall at 260, 560, … s.
        double t = fFirstTime == 0.0f ? i * static_cast<double>(fInterval) : (i - 1) * static_cast<double>(fInterval) + fFirstTime;
        double w2t = dOmega2 * t;
        if (bRamp) {
            h.accelRate = fAcceleration;
            h.accelTime = dRampTime;
            // the integral of omega^2 over a linear ramp
            t += dRampTime;
            // A linear ramp of length T contributes w²T/3 to ω²t while the clock gains T. With a
            // 250 s ramp, scan 1 gets t = 260 + 250 = 510 s but ω²t = w²·(260 + 83.3).
            w2t += dOmega2 * dRampTime / 3.0;
        }
        h.time = h.timeWritten = h.timeRead = t;
        h.omega2t = w2t;
        h.wavelength = 100.0f;
        h.count = 1;
        h.titleMeniscus = fMen;
        h.nPoints = n;
        h.timeStampChecked = 1;
        pFitFirstIndex[i] = 1;
        // Every point of each scan is in the fit range.
        pFitLastIndex[i] = n;
    }
    // the parameter and grid files of later fits beside the generated scans
    setDataSidePaths(where.drive, where.dir);
    // absorbance scans of sedimentation, whatever the set before held (the
    // flag of a light-scattering set would send the model to its kernels,
    // which find no records and leave the scans empty)
    bAbsorbanceData = 1;
    bInterferenceData = 0;
    bIntensityData = 0;
    bDLSData = 0;
    // RT follows from the 20 °C written in the headers.
    fTemperatureK = pScanHeaders[nScansOut].temperature + kZeroCelsiusF;
    fRT = fTemperatureK * kGasConstantF;
    // 8. The noise, in the residual arrays until the model is there.
    for (int i = 1; i <= nScansOut; ++i)
        for (int j = 1; j <= n; ++j)
            ppResidual[i][j] = fNoise != 0.0f ? static_cast<float>(gaussianRandom(fNoise)) : 0.0f;
    // 9.
    if (!bGeneratingSeries) {
        fFitLeftLim = fMen + 0.01f;
        fFitRightLim = fBot - 0.01f;
    }
    // The models evaluated on the noise grid find it, the progress of the
    // evaluation its plot.
    setupNoiseRadialGrid();
    buildScanPlotVectors();
    // 10.
    const unsigned char bRampBefore = bRampRotorSpeed, bW2tBefore = bTimesFromW2t;
    if (bRamp) {
        bRampRotorSpeed = 1;
        bTimesFromW2t = 0;
    }
    // Step 12 reads ppFit as the model curve.
    if (!bModelContinuous) {
        CalcModel();
    } else {
        char sz[400];
        std::snprintf(sz, sizeof sz, "put synthetic distribution in %s", szDistribPath);
        MessageBox(HWindow, sz, "ATTENTION", MB_OK);
        // Any answer but No counts as normalized.
        bSyntheticDistNormalized =
            MessageBox(HWindow, "is synthetic distribution normalized?", "ATTENTION", MB_YESNO) != IDNO;
        // If the file cannot be loaded, no model runs and ppFit keeps what it held.
        if (loadDistributionFromFile(szDistribPath)) {
            const unsigned char bAbsorbance = bAbsorbanceData;
            // The continuous model runs on the scan radii, with bAbsorbanceData held at 0 only for
            // this run.
            bUseScanRadii = 1;
            bAbsorbanceData = 0;
            RunContiSed(this);
            bAbsorbanceData = bAbsorbance;
            // a later Run builds its own grid again
            bUseScanRadii = 0;
        }
    }
    bRampRotorSpeed = bRampBefore;
    bTimesFromW2t = bW2tBefore;
    // 11.
    if (bTimesFromW2t)
        for (int i = 1; i <= nScansOut; ++i) {
            const double w = pScanHeaders[i].rpm * kRpmToOmegaShort;
            if (w > 0.0) pScanHeaders[i].time = pScanHeaders[i].omega2t / (w * w);
        }
    // 12.
    for (int i = 1; i <= nScansOut; ++i)
        for (int j = 1; j <= n; ++j) ppSignal[i][j] = ppFit[i][j] + ppResidual[i][j];
    // 13.
    sortScansByTime();
    setupNoiseRadialGrid();
    updateLeftFitLimit();
    updateRightFitLimit();
    // 14.
    for (int i = 1; i <= nScansOut; ++i) {
        // File names from step 7 are joined to the folder of the save path.
        const std::string path = where.drive + where.dir + ppScanFileName[i];
        writeScanFile(path.c_str(), n, ppRadius[i], ppSignal[i], nullptr, nullptr, 1, &pScanHeaders[i]);
    }
    // 15.
    if (fNoise != 0.0f) {
        // The RMSD shows the realized noise and is printed only for a single set.
        const float fDev = calcRmsd();
        if (!bGeneratingSeries) {
            char sz[60];
            std::snprintf(sz, sizeof sz, "mean dev = %f  ", fDev);
            windowText(this, 10, 50, sz);
        }
    }
    // Clears the computed flag so the model is evaluated again before use.
    bModelComputed = 0;
    buildScanPlotVectors();
    setPlotAxisLabels();
    redrawDataPlot(1);
    if (bRepaintAfterCalc) InvalidateUnlessBatch();
}

// All questions are asked before anything changes, so a Cancel there leaves the state as it was. A
// Cancel on the acceleration prompt only drops the ramp; a Cancel at the later save dialog comes
// after the parameters were already set.
void TXLAWindow::CmGenerateSingle()
{
    // 2.
    if (bBoundaryAnalysisMode) {
        MessageBox(HWindow, "no simulation for van Holde-Weischet boundaries implemented", "", MB_OK);
        return;
    }
    // 3. - 4. and 6.: the answers first, so a Cancel leaves everything as it was.
    unsigned char bMolarMass = 1;
    // Only discrete models get the molar-mass question; continuous ones keep 1.
    if (!bModelContinuous) bMolarMass = askYesNo(this, "Fit with M and s instead D and s?") ? 1 : 0;
    float dr = 0.001f, fRpm = 50000.0f, fAcceleration = -1.0f, fInterval = 300.0f, fCount = 50.0f, fNoise = 0.01f;
    if (!askPositive(this, &dr, 0.001f, "density of points dr (cm)")) return;
    if (!askPositive(this, &fRpm, 50000.0f, "rotor speed (rpm)")) return;
    if (askYesNo(this, "simulate with rotor acceleration phase?")) {
        float f = 200.0f;
        if (askPositive(this, &f, 200.0f, "acceleration (rpm/sec)")) fAcceleration = f;
    }
    if (!askPositive(this, &fInterval, 300.0f, "time interval of scans (sec)")) return;
    if (!askPositive(this, &fCount, 50.0f, "number of simulated scans")) return;
    if (!askPositive(this, &fNoise, 0.01f, "std of noise (OD)")) return;
    AssociationAnswers association;
    if (isSelfAssociationModel() && !askAssociation(this, &association)) return;
    bUseMolarMass = bMolarMass;
    // 5.
    paramVectorToGlobals();
    // A meniscus already set is kept; the bottom is always reset to 7.2 cm.
    if (fMeniscus == 0.0f) fMeniscus = fDefaultMeniscus;
    fBottom = fSyntheticBottom;
    pParamValue[13] = fMeniscus;
    pParamValue[14] = fBottom;
    globalsToParamVector();
    setAutoMeniscusBottomLimits();
    if (isSelfAssociationModel()) applyAssociation(association);
    // 7.
    CmParameters();
    // 8.
    char szPath[260];
    if (!askScanPath(this, szPath, sizeof szPath)) return;
    // 9.
    generateWithCursor(this, dr, fRpm, fAcceleration, fNoise, fInterval, 0.0f, countOf(fCount), szPath);
}

// Only discrete-species models are served. The parameter dialog and the save path come first; then
// lists of dr, speed, noise, meniscus and trace concentration are crossed. With the default two of
// each, that makes 32 combinations.
void TXLAWindow::CmGenerateSeries()
{
    if (!bModelDiscreteSpecies || bBoundaryAnalysisMode || bModelContinuous) return;
    // 1. - 2.
    CmParameters();
    // Stops when the parameter dialog was not accepted.
    if (!bParamsAccepted) return;
    char szPath[260];
    if (!askScanPath(this, szPath, sizeof szPath)) return;
    const ScanPathParts chosen = splitScanPath(szPath);
    // 3. The lists; a Cancel stops every further question.
    bool bGo = true;
    auto askList = [&](const char* szCount, float fCountDefault, const char* szItem, float fDefault,
                       std::vector<float>* pList) {
        if (!bGo) return;
        float fCount = fCountDefault;
        if (!askPositive(this, &fCount, fCountDefault, szCount)) {
            bGo = false;
            return;
        }
        const int nCount = countOf(fCount);
        for (int i = 1; i <= nCount && bGo; ++i) {
            char sz[120];
            // Each item prompt gets its 1-based index, e.g. "2 - rotor speed (rpm)?".
            std::snprintf(sz, sizeof sz, szItem, i);
            float f = fDefault;
            if (askPositive(this, &f, fDefault, sz))
                pList->push_back(f);
            else
                bGo = false;
        }
    };
    auto askOne = [&](const char* szPrompt, float fDefault, float* pf) {
        if (bGo && !askPositive(this, pf, fDefault, szPrompt)) bGo = false;
    };
    std::vector<float> spacings, speeds, noises, menisci, traces;
    float fAcceleration = -1.0f, fInterval = 300.0f, fScans = 0.0f, fOffset = 0.0f;
    askList("# radial increments?", 2.0f, "%d - density of points dr (cm)", 0.001f, &spacings);
    askList("# rotor speeds?", 2.0f, "%d - rotor speed (rpm)?", 50000.0f, &speeds);
    if (bGo && askYesNo(this, "simulate with rotor acceleration phase?")) {
        float f = 200.0f;
        askOne("acceleration (rpm/sec)", 200.0f, &f);
        if (bGo) fAcceleration = f;
    }
    askOne("time interval of scans (sec)", 300.0f, &fInterval);
    askOne("number of simulated scans (0 for auto)", 0.0f, &fScans);
    askList("# noise levels?", 2.0f, "%d - noise level?", 0.01f, &noises);
    askList("# menisci?", 2.0f, "%d - meniscus (cm)?", 6.2f, &menisci);
    askList("# trace concentrations?", 2.0f, "%d - 2nd species concentration (%%)?", 1.0f, &traces);
    askOne("directory # offset", 0.0f, &fOffset);
    if (!bGo) return;
    // Percent entries become fractions, so 1 % is stored as 0.01.
    for (float& c : traces) c /= 100.0f;
    const int nOffset = countOf(fOffset);

    // 4.
    bGeneratingSeries = 1;
    // k counts every combination, skipped ones too, so folder offset+k always matches the
    // combination's position.
    int k = 0;
    for (float dr : spacings)
        for (float fRpm : speeds)
            for (float fNoise : noises)
                for (float fMen : menisci)
                    for (float fTrace : traces) {
                        ++k;
                        // 1.
                        fMeniscus = pParamValue[13] = fMen;
                        // The second species' concentration goes into both its global and its
                        // parameter slot 10.
                        pParamValue[10] = pSpeciesConc[2] = fTrace;
                        // 6. (the geometry first: the automatic count needs it)
                        paramVectorToGlobals();
                        fBottom = pParamValue[14] = fSyntheticBottom;
                        globalsToParamVector();
                        setAutoMeniscusBottomLimits();
                        // The left limit follows each meniscus; the right limit is kept from
                        // earlier combinations.
                        fFitLeftLim = fMeniscus + 0.01f;
                        // a right limit not set yet is the one a single set gets
                        if (fFitRightLim == 0.0f) fFitRightLim = fBottom - 0.01f;
                        // 8.
                        int nScansOut = countOf(fScans);
                        const std::string folder = chosen.drive + chosen.dir + std::to_string(nOffset + k);
                        if (nScansOut < 1) {
                            const float fRight = fFitRightLim;
                            nScansOut = automaticScanCount(pSpeciesS[1], fMeniscus, fRight, fRpm, fInterval);
                            if (nScansOut < 1) {
                                char sz[600];
                                std::snprintf(sz, sizeof sz,
                                              "number of scans (0 for auto): species 1 (s = %.3f S) does not reach "
                                              "the right fit limit (%.3f cm) from the meniscus (%.3f cm)\nno data "
                                              "generated for %s",
                                              pSpeciesS[1], fRight, fMeniscus, folder.c_str());
                                MessageBox(HWindow, sz, szGenerate, MB_OK);
                                continue;
                            }
                        }
                        // refused before its folder and files are written
                        if (nScansOut > nMaxScans) {
                            char sz[600];
                            std::snprintf(sz, sizeof sz,
                                          "combination %d (dr = %.4f cm, %.0f rpm, noise %.3f, meniscus %.3f cm, 2nd "
                                          "species %.3f %%) needs %d scans of %.0f s: at most %d scans can be "
                                          "generated\nno data generated for %s",
                                          k, dr, fRpm, fNoise, fMen, fTrace * 100.0f, nScansOut, fInterval, nMaxScans,
                                          folder.c_str());
                            MessageBox(HWindow, sz, szGenerate, MB_OK);
                            continue;
                        }
                        // 2.
                        if (GetFileAttributes(folder.c_str()) != FILE_ATTRIBUTE_DIRECTORY &&
                            !CreateDirectory(folder.c_str(), nullptr)) {
                            MessageBox(HWindow, "could not create new directory", szGenerate, MB_OK);
                            break;
                        }
                        const char cSep = pathSeparatorOf(folder);
                        const std::string dir = folder + cSep;
                        // 3.
                        char sz[400];
                        // info_k.txt records the settings of this combination in text.
                        std::snprintf(sz, sizeof sz,
                                      "%f (percent ctrace)\n%f (dr)\n%f (omega)\n%f (noise)\n%f (meniscus)\n",
                                      fTrace * 100.0f, dr, fRpm, fNoise, fMen);
                        writeTextFile(dir + "info_" + std::to_string(k) + ".txt", sz);
                        // 4.
                        const std::pair<const char*, float> markers[] = {{"tracepercent=%.3f", fTrace * 100.0f},
                                                                         {"dr=%.4f_cm", dr},
                                                                         {"omega=%.0f_rpm", fRpm},
                                                                         {"noise=%.3f", fNoise},
                                                                         {"meniscus=%.3f", fMen}};
                        // Each setting also becomes the name of a one-character .info file, e.g.
                        // dr=0.0010_cm.info.
                        for (const auto& m : markers) {
                            char szName[100];
                            std::snprintf(szName, sizeof szName, m.first, m.second);
                            writeTextFile(dir + szName + ".info", "1");
                        }
                        // 5.
                        windowText(this, 10, 50, folder.c_str());
                        // 7.
                        const float fFirst = fAcceleration > 0.0f ? fRpm / fAcceleration + 10.0f : 0.0f;
                        // 9.
                        const std::string path = dir + chosen.name + chosen.ext;
                        generateWithCursor(this, dr, fRpm, fAcceleration, fNoise, fInterval, fFirst, nScansOut,
                                           path.c_str());
                        // 10. The density of water at 20 degrees Celsius, for this file only.
                        const float fDensity = fBufferDensity, fVbarRhoBefore = fVbarRho;
                        fBufferDensity = kWaterDensity20F;
                        writeXpExperimentFile(this, (dir + "xp" + std::to_string(nOffset + k) + ".xp").c_str());
                        fBufferDensity = fDensity;
                        fVbarRho = fVbarRhoBefore;
                    }
    // 5.
    bGeneratingSeries = 0;
}
