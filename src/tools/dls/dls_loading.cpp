// Loading, averaging and switching light-scattering data: the measurements
// of a selection of dlsdat files become the scan data set (lags in the radius
// arrays, correlation values in the signal arrays, one DlsScanHeader each).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "analyses/analysis_globals.h"
#include "app/app_globals.h"
#include "app/xla_window.h"
#include "distributions/distribution_result.h"
#include "fitting/fit_globals.h"
#include "models/model_globals.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "numerics/physical_constants.h"
#include "platform/win.h"
#include "plot/cwinplot.h"
#include "resources/commands.h"
#include "scandata/noise_grid.h"
#include "scandata/scan_data.h"
#include "scandata/scan_loading.h"
#include "scandata/scan_messages.h"
#include "scandata/scan_paths.h"
#include "tools/dls/dls_data.h"
#include "tools/dls/dls_kernels.h"
#include "tools/dls/dls_loading.h"

namespace {

// Size of each file-name buffer in ppScanFileName; every name is copied into it through
// copyToBuffer with this bound.
constexpr size_t nNameBuffer = 260;

constexpr const char* szFieldTitle = "g(1) field autocorrelation ";
constexpr const char* szIntensityTitle = "g(2)-1 intensity autocorrelation ";

template <typename T>
T* newTable(int n)
{
    // Allocates n + 1 value-initialised elements, so that indices 1..n can be used like the
    // 1-based nrutil vectors while element 0 stays unused. Pointer tables therefore start with
    // null in every slot. For n = 3, four elements are made.
    return new T[static_cast<size_t>(n) + 1]();
}

// Empty per-measurement tables for n measurements.
void allocDlsTables(int n)
{
    ppScanFileName = newTable<char*>(n);
    ppRadius = newTable<float*>(n);
    ppSignal = newTable<float*>(n);
    ppThirdColumn = newTable<float*>(n);
    ppFit = newTable<float*>(n);
    ppModelPart = newTable<float*>(n);
    ppResidual = newTable<float*>(n);
    ppRadiusVec = newTable<CVector*>(n);
    ppSignalVec = newTable<CVector*>(n);
    ppFitVec = newTable<CVector*>(n);
    ppResidualVec = newTable<CVector*>(n);
    ppThirdColumnVec = newTable<CVector*>(n);
    ppSignalCurve = newTable<CCurve*>(n);
    ppFitCurve = newTable<CCurve*>(n);
    ppResidualCurve = newTable<CCurve*>(n);
    ppThirdColumnCurve = newTable<CCurve*>(n);
    // Scan headers too: the tools that accept light-scattering data read them.
    pScanHeaders = newTable<ScanHeader>(n);
    pDlsHeaders = newTable<DlsScanHeader>(n);
    pScanPoints = ivector(1, n);
    pScanTimeOrder = ivector(1, n);
    pFitFirstIndex = ivector(1, n);
    pFitLastIndex = ivector(1, n);
}

// Returns a new CVector attached to the n points of p; the caller keeps it in a per-measurement
// table and builds curves on it.
CVector* viewOf(float* p, int n)
{
    CVector* v = new CVector;
    v->Attach(p, static_cast<unsigned int>(n), 1);
    return v;
}

// Fit, model part and residual of measurement i, and its plot views.
void completeMeasurement(int i)
{
    const int n = pScanPoints[i];
    ppFit[i] = vector(1, n);
    ppModelPart[i] = vector(1, n);
    ppResidual[i] = vector(1, n);
    // The arrays are 1-based, so element 1 is at offset 1 and n floats follow it.
    std::memcpy(ppResidual[i] + 1, ppSignal[i] + 1, sizeof(float) * static_cast<size_t>(n));
    ppRadiusVec[i] = viewOf(ppRadius[i], n);
    ppSignalVec[i] = viewOf(ppSignal[i], n);
    ppFitVec[i] = viewOf(ppFit[i], n);
    ppResidualVec[i] = viewOf(ppResidual[i], n);
    ppSignalCurve[i] = new CCurve(ppRadiusVec[i], ppSignalVec[i]);
    ppFitCurve[i] = new CCurve(ppRadiusVec[i], ppFitVec[i]);
    ppResidualCurve[i] = new CCurve(ppRadiusVec[i], ppResidualVec[i]);

    const DlsScanHeader& d = pDlsHeaders[i];
    ScanHeader& h = pScanHeaders[i];
    std::memcpy(h.title, d.title, sizeof h.title);
    h.temperature = d.temperature;
    // A dlsdat measurement carries only one time, so the scan time, the read time and the written
    // time all take that value.
    h.time = h.timeRead = h.timeWritten = d.measurementTime;
    h.nPoints = n;
}

// Exchange sort of the time order by measurement time; equal times keep
// their order.
void sortByMeasurementTime()
{
    int k = 1;
    while (k < nScans) {
        const int a = pScanTimeOrder[k], b = pScanTimeOrder[k + 1];
        if (pDlsHeaders[a].measurementTime > pDlsHeaders[b].measurementTime) {
            std::swap(pScanTimeOrder[k], pScanTimeOrder[k + 1]);
            if (k > 1) --k;
        } else {
            ++k;
        }
    }
}

// Puts the measurements into time order in place, every per-measurement
// item together; the time order becomes the identity.
void permuteIntoTimeOrder()
{
    const int n = nScans;
    auto permute = [n](auto* p) {
        // The copy is 0-based, so old slot s sits at index s - 1.
        std::vector<std::remove_reference_t<decltype(p[0])>> old(p + 1, p + n + 1);
        for (int i = 1; i <= n; ++i) p[i] = old[static_cast<size_t>(pScanTimeOrder[i] - 1)];
    };
    permute(ppScanFileName);
    permute(pDlsHeaders);
    permute(pScanHeaders);
    permute(pScanPoints);
    permute(ppRadius);
    permute(ppSignal);
    permute(ppFit);
    permute(ppModelPart);
    permute(ppResidual);
    // The views and curves go with their arrays.
    permute(ppRadiusVec);
    permute(ppSignalVec);
    permute(ppFitVec);
    permute(ppResidualVec);
    permute(ppSignalCurve);
    permute(ppFitCurve);
    permute(ppResidualCurve);
    // An identity order tells the later code that the storage order is already the time order.
    for (int i = 1; i <= n; ++i) pScanTimeOrder[i] = i;
}

// Temperature, viscosity and RT from the means over the measurements.
void setSolventFromMeasurements()
{
    double dKelvin = 0.0, dViscosity = 0.0;
    for (int i = 1; i <= nScans; ++i) {
        dKelvin += static_cast<double>(pDlsHeaders[i].temperature) + kZeroCelsius;
        dViscosity += pDlsHeaders[i].viscosity;
    }
    fTemperatureK = static_cast<float>(dKelvin / nScans);
    RELVISCOSITY = static_cast<float>(dViscosity / nScans * kRelativeViscosityPerPoise);
    fRT = fTemperatureK * kGasConstantSIF * 1e7f;
}

// Meniscus and bottom are the first and last lag of measurement 1.
void setLagRange()
{
    fMeniscus = ppRadius[1][1];
    fBottom = ppRadius[1][pScanPoints[1]];
    // Parameters 13 and 14 hold the same values as fMeniscus and fBottom.
    pParamValue[13] = fMeniscus;
    pParamValue[14] = fBottom;
    if (fBottom < fFitLeftLim || fFitRightLim < fMeniscus || fFitLeftLim == 0.0f || fFitRightLim == 0.0f) {
        fFitLeftLim = fMeniscus;
        fFitRightLim = fBottom;
    }
}

// Sets the global switches for light-scattering fits, clearing any left by a previous set. Fitting
// of the meniscus and bottom goes off, both through the flags and through pParamFloat 13 and 14.
// The baseline is fitted, through bFitBaseline and pParamFloat 15. The noise buttons are removed
// because both noise fits are off.
void setDlsSwitches(TXLAWindow* w)
{
    // The data-type flags of the set before go; light-scattering data are
    // neither absorbance, intensity, interference nor fluorescence.
    bAbsorbanceData = bIntensityData = bInterferenceData = bFluorescenceData = 0;
    bEquilibriumDiscrete = 0;
    bExperimentalInitialDistribution = 0;
    bFitTINoise = bFitRINoise = 0;
    bFitMeniscus = bFitBottom = 0;
    pParamFloat[13] = pParamFloat[14] = 0;
    bConstantInitialDistribution = 1;
    bFitBaseline = 1;
    pParamFloat[15] = 1;
    w->DeleteNoiseButtons();
}

// Each plot may not exist yet, so each one is checked on its own.
void setAcfTitles(const char* szTitle)
{
    if (pDataPlot) pDataPlot->SetYLabel(szTitle);
    if (pResidualsPlot) pResidualsPlot->SetYLabel(szTitle);
}

// This is the guard used by every command below: at least one measurement, the light-scattering
// flag set, and headers allocated.
bool dlsDataLoaded() { return nScans >= 1 && bDLSData && pDlsHeaders; }

}  // namespace

// Returns true only if every loaded measurement is a field autocorrelation. A single intensity
// measurement, or no data at all, gives false.
bool dlsAllowsSeveralSpecies()
{
    if (!dlsDataLoaded()) return false;
    for (int k = 1; k <= nScans; ++k)
        if (!pDlsHeaders[k].fieldAcf) return false;
    return true;
}

// Only measurement 1 decides the title. When nothing is loaded, the field title is returned.
const char* dlsAcfAxisTitle()
{
    return pDlsHeaders && nScans >= 1 && !pDlsHeaders[1].fieldAcf ? szIntensityTitle : szFieldTitle;
}

// szSelection is a list of strings, each ended by a zero, with an empty string at the end. With
// several files, the first string is the folder and the rest are file names. With one file, the
// first string is the full path and names stays empty. The count check runs before the old set is
// released, so a rejected selection leaves the loaded data intact.
void TXLAWindow::LoadDlsData(char* szSelection)
{
    const std::string first = szSelection;
    std::vector<std::string> names;
    // Example: "D:\\x", "a.dlsdat", "b.dlsdat", "" gives the folder D:\\x and the names a and b.
    for (const char* p = szSelection + first.size() + 1; *p; p += std::strlen(p) + 1) names.push_back(p);
    if (names.size() > static_cast<size_t>(nMaxScans)) {
        char sz[200];
        std::snprintf(sz, sizeof sz, "%d files selected: at most %d measurements can be loaded",
                      static_cast<int>(names.size()), nMaxScans);
        scanErrorBox(sz, "LOAD ERROR");
        return;
    }

    copyToBuffer(szListFilePath, sizeof szListFilePath, first);
    if (nScans > 0) releaseScanSet();
    bDataChanged = 1;

    // A single selected file still fills one slot.
    const int n = names.empty() ? 1 : static_cast<int>(names.size());
    allocDlsTables(n);
    nScans = n;
    const std::string folder = names.empty() ? [&] {
        const ScanPathParts p = splitScanPath(first);
        return p.drive + p.dir;
    }()
                                             : withTrailingSeparator(first);
    const ScanPathParts folderParts = splitScanPath(folder);
    copyToBuffer(szScanDrive, sizeof szScanDrive, folderParts.drive);
    copyToBuffer(szScanDir, sizeof szScanDir, folderParts.dir);

    std::string lastName;
    std::vector<std::pair<std::string, int>> leftOut;
    for (int i = 1; i <= n; ++i) {
        pScanPoints[i] = 0;
        pScanTimeOrder[i] = i;
        // Several names are appended to the folder, which withTrailingSeparator made sure ends in
        // a separator.
        const std::string path = names.empty() ? first : folder + names[static_cast<size_t>(i - 1)];
        const ScanPathParts parts = splitScanPath(path);
        lastName = parts.name + parts.ext;
        ppScanFileName[i] = new char[nNameBuffer];
        copyToBuffer(ppScanFileName[i], nNameBuffer, lastName);
        // The notes path comes from the first file only. Under the old convention it is name.not;
        // otherwise it is "notes" with the first file's extension.
        if (i == 1) {
            const std::string notes =
                bOldFilenameConvention ? folder + parts.name + ".not" : folder + "notes" + parts.ext;
            copyToBuffer(szNotesPath, sizeof szNotesPath, notes);
        }
        int nLeftOut = 0;
        // On failure, nScans is set to i so that freeScanData releases slots 1..i, including the
        // partly read one. The function then returns before any plot or fit state is rebuilt.
        if (!readDlsDatFile(path.c_str(), &pDlsHeaders[i], &pScanPoints[i], &ppRadius[i], &ppSignal[i],
                            bAlwaysG2 != 0, &nLeftOut)) {
            pScanPoints[i] = 0;
            scanInfoBox(path.c_str(), "LOAD ERROR");
            nScans = i;
            freeScanData();
            bDLSData = 0;  // no light-scattering data remain loaded
            InvalidateUnlessBatch();
            return;
        }
        // Counts of left-out rows are collected per file and reported together after loading.
        if (nLeftOut > 0) leftOut.emplace_back(lastName, nLeftOut);
        completeMeasurement(i);
    }

    // Solvent values and the lag range are taken before sorting. The parameter file is named after
    // the last file of the selection.
    setSolventFromMeasurements();
    setLagRange();
    setDlsSwitches(this);
    szScanExtra = parameterFilePath(folder, lastName);
    // Sorting and permuting happen after completeMeasurement, so the views and curves move
    // together with the arrays they wrap.
    sortByMeasurementTime();
    permuteIntoTimeOrder();

    setupNoiseRadialGrid();
    updateLeftFitLimit();
    updateRightFitLimit();
    // no model and no distribution of the data before belong to these
    bModelComputed = 0;
    clearDistributionResults();
    buildScanPlotVectors();
    setPlotAxisLabels();
    bRepaintAfterCalc = 0;
    redrawDataPlot(1);
    InvalidateUnlessBatch();
    tellLeftOutPerFile("rows whose lag time is not above 0 were left out (they have no place on the log-lag grid):",
                       leftOut);
}

// Averages all measurements point by point on the common noise grid. Field correlations are turned
// back into g(2)-1 with their sign kept: 0.5 gives 0.25 and -0.5 gives -0.25. Returns false if
// there is no data or no grid.
bool saveMeanDlsData(const char* szPath)
{
    if (!dlsDataLoaded() || !pNoiseGrid || nNoiseGridPoints < 1 || !ppScanOnNoiseGrid) return false;
    const float fTemperature = pDlsHeaders[1].temperature;
    // For the write only, the header of measurement 1 carries the mean temperature in Celsius. The
    // real value is restored afterwards, whether or not the write succeeded.
    pDlsHeaders[1].temperature = fTemperatureK - kZeroCelsiusF;
    const int m = nNoiseGridPoints;
    float* pMean = vector(1, m);
    for (int j = 1; j <= m; ++j) {
        double dSum = 0.0;
        for (int i = 1; i <= nScans; ++i) {
            // field correlation back to g(2)-1 with its sign; g(2)-1 as it is
            const double v = ppScanOnNoiseGrid[i][j];
            if (pDlsHeaders[i].fieldAcf)
                dSum += v > 0.0 ? v * v : (v < 0.0 ? -v * v : 0.0);
            else
                dSum += v;
        }
        pMean[j] = static_cast<float>(dSum / nScans);
    }
    // The grid points become the lags of the written set.
    const bool bWritten = writeDlsDatSet(szPath, m, pNoiseGrid, pMean, "averaged", &pDlsHeaders[1]);
    free_vector(pMean, 1, m);
    pDlsHeaders[1].temperature = fTemperature;
    return bWritten;
}

// The dialog starts with mean.dlsdat as the name. Cancelling it, or having no data, writes
// nothing.
void TXLAWindow::CmSaveMeanDlsData()
{
    if (!dlsDataLoaded()) return;
    char szPath[260] = "mean.dlsdat";
    win::OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = HWindow;
    ofn.lpstrFile = szPath;
    ofn.nMaxFile = sizeof szPath;
    ofn.lpstrTitle = "select filename for new average DLS data set";
    ofn.lpstrDefExt = "dlsdat";
    ofn.Flags = win::OFN_EXPLORER | win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY;
    if (!win::GetSaveFileName(&ofn)) return;
    saveMeanDlsData(szPath);
}

// Measurement 1 decides the direction, and the conversion is then applied to every measurement.
// The axis titles follow the new kind of data.
void TXLAWindow::CmToggleIntensityFieldAcf()
{
    if (!dlsDataLoaded()) return;
    if (pDlsHeaders[1].fieldAcf) {
        for (int i = 1; i <= nScans; ++i) convertDlsG1ToG2(pScanPoints[i], ppSignal[i], &pDlsHeaders[i]);
        setAcfTitles(szIntensityTitle);
    } else {
        for (int i = 1; i <= nScans; ++i) convertDlsG2ToG1(pScanPoints[i], ppSignal[i], &pDlsHeaders[i]);
        setAcfTitles(szFieldTitle);
    }
    // measurements on lag grids of their own have copies on the common grid
    setupNoiseRadialGrid();
    redrawDataPlot(1);
    updateResidualsPlot(1);
    Invalidate(true);
}

// The flag is passed to readDlsDatFile, so it takes effect at the next LoadDlsData. Without a
// menu, only the flag changes.
void TXLAWindow::CmAlwaysLoadG2()
{
    bAlwaysG2 = bAlwaysG2 ? 0 : 1;
    if (win::HMENU m = GetMenu())
        win::CheckMenuItem(m, CM_ALWAYS_LOAD_G2, win::MF_BYCOMMAND | (bAlwaysG2 ? win::MF_CHECKED : win::MF_UNCHECKED));
}
