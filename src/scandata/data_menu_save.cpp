// The Data-menu commands that write what the program holds back to disk:
// fitted curves, residuals, systematic noise, raw scans, intensity data as
// absorbance, the averaged scan, the saved fit parameters and the export to
// DRELLIX.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analyses/analysis_globals.h"
#include "app/app_globals.h"
#include "app/data_file_paths.h"
#include "app/xla_window.h"
#include "distributions/conti_globals.h"
#include "distributions/distribution_integration.h"
#include "distributions/distribution_result.h"
#include "distributions/hydrodynamics.h"
#include "fitting/fit_globals.h"
#include "models/model_globals.h"
#include "numerics/ccurve.h"
#include "numerics/nrutil.h"
#include "numerics/physical_constants.h"
#include "numerics/random.h"
#include "platform/win.h"
#include "plot/number_entry.h"
#include "plot/sounds.h"
#include "scandata/data_menu.h"
#include "scandata/loaded_scan_writer.h"
#include "scandata/scan_data.h"
#include "scandata/scan_list.h"
#include "scandata/scan_messages.h"
#include "scandata/scan_paths.h"
#include "tools/dls/dls_data.h"
#include "tools/exports/xp_export.h"
#include "tools/fluorescence/nonlinear_detection.h"

char szFitFileTemplate[260] = "";

// Builds the output path for scan i. The folder always comes from the dialog's choice and the
// extension from the scan's own file. The old convention reuses the chosen name for every scan.
// Otherwise the scan's own name is kept with its first character replaced by cFirst. For example,
// a chosen "/out/f0000x.rxx", a scan "s0012.ra1" and cFirst 'f' give "/out/f0012.ra1".
std::string fitOutputPath(const std::string& chosen, int i, char cFirst) {
    const ScanPathParts c = splitScanPath(chosen);
    const ScanPathParts s = splitScanPath(ppScanFileName[i]);
    if (bOldFilenameConvention) return c.drive + c.dir + c.name + s.ext;
    std::string name = s.name;
    if (!name.empty()) name[0] = cFirst;
    return c.drive + c.dir + name + s.ext;
}

namespace {

// OFN_EXPLORER with OFN_FILEMUSTEXIST and OFN_PATHMUSTEXIST; with
// OFN_OVERWRITEPROMPT; OFN_EXPLORER, OFN_PATHMUSTEXIST, OFN_OVERWRITEPROMPT.
constexpr win::DWORD nFlagsMustExist = 0x81800;
constexpr win::DWORD nFlagsOverwrite = 0x81802;
constexpr win::DWORD nFlagsNewFile = 0x80802;

// The main window's open-file record lent to the save dialogs of one
// command; its standing contents come back on every way out.
class BorrowedDialogRecord {
public:
    // The whole open-file record is copied here and written back by the destructor. Anything a
    // command changes in ofnData is undone when the object goes out of scope, whether the change
    // comes through Ask or directly, as CmExportXp does with the filter. Copying is deleted so the
    // restore happens exactly once.
    explicit BorrowedDialogRecord(TXLAWindow* pWindow) : w(pWindow), standing(pWindow->ofnData) {}
    ~BorrowedDialogRecord() { w->ofnData = standing; }
    BorrowedDialogRecord(const BorrowedDialogRecord&) = delete;
    BorrowedDialogRecord& operator=(const BorrowedDialogRecord&) = delete;

    // A save dialog starting from the name; the chosen path is left in
    // szFitFileTemplate.
    bool Ask(const std::string& name, const char* szTitle, win::DWORD nFlags, const char* szDefExt = "") {
        // The shared buffer is both the dialog's starting name and where the dialog leaves its
        // answer, so each Ask overwrites the previous choice. nMaxFile is set to its real size so
        // the dialog cannot write past it.
        copyToBuffer(szFitFileTemplate, sizeof(szFitFileTemplate), name);
        w->ofnData.lpstrFile = szFitFileTemplate;
        w->ofnData.nMaxFile = sizeof(szFitFileTemplate);
        w->ofnData.lpstrTitle = szTitle;
        w->ofnData.Flags = nFlags;
        w->ofnData.lpstrDefExt = szDefExt;
        // The window's busy flag is raised only for the modal dialog and is cleared afterwards
        // even if the caller had set it, which is why CmExportXp raises it again after Ask.
        w->bCtotBusy = 1;
        const bool bOk = win::GetSaveFileName(&w->ofnData) != 0;
        w->bCtotBusy = 0;
        return bOk;
    }

private:
    TXLAWindow* w;
    win::OPENFILENAME standing;
};

// Presence is tested by opening for reading, so a file that exists but cannot be opened counts as
// absent and is never asked about.
bool fileIsThere(const std::string& path) {
    win::HFILE h = win::_lopen(path.c_str(), win::OF_READ);
    if (h == win::HFILE_ERROR) return false;
    win::_lclose(h);
    return true;
}

// Asks before an existing file is replaced; false when it must stay.
bool mayOverwrite(const std::string& path, const char* szQuestion) {
    // the unattended run writes its results without asking
    if (!fileIsThere(path) || bResultsWritten) return true;
    // The path is cut to 300 characters so that, with the question text around its one %s, it fits
    // the 400-byte message. scanYesNoBox's answer decides whether the file may be replaced.
    playInfoSound();
    char sz[400];
    std::snprintf(sz, sizeof(sz), szQuestion, path.substr(0, 300).c_str());
    return scanYesNoBox(sz, "ERROR");
}

// The directory part of a path.
std::string directoryOf(const std::string& path) {
    const ScanPathParts p = splitScanPath(path);
    return p.drive + p.dir;
}

// The points of scan i inside its fit limits (0 stands for the whole scan).
void fitRange(int i, int* pFirst, int* pLast) {
    *pFirst = pFitFirstIndex[i] > 0 ? pFitFirstIndex[i] : 1;
    *pLast = pFitLastIndex[i] > 0 ? pFitLastIndex[i] : pScanPoints[i];
}

// The c(s)-type models whose peaks the export can hand over as species.
bool isPeakExportModel() {
    // Used by CmExportXp, together with a shown distribution plot and no discrete-species model,
    // to decide whether to offer turning peaks into species.
    return bModelCS || bModelCSFf0 || bModelCSFf0OneDiscrete || bModelCSConformationalChange ||
           bModelCSFixFf0FloatingVbar || bModelCSScalingLaw || bModelCSWormlikeChain || bModelCSBimodalFf0OneDiscrete ||
           bModelCSFlotation || bModelCSBimodalFf0 || bModelCSOneDiscreteD || bBufferMismatch ||
           bModelCSWithMsTable || bModelCSOneDiscreteM || bModelCSInvariantD || bModelNonidealCS ||
           bModelHinderedCS || bModelCSLinearRods;
}

// The molar mass of a peak at s by the model's M(s) relation: the frictional
// ratio's, unless the model has its own (the first that applies wins).
float exportPeakMass(float fS) {
    // CalculateM is the default, and at most one branch below replaces it. The bimodal models use
    // the second frictional ratio only for fBimodalSMin ≤ s ≤ fBimodalSMax, so a peak outside that
    // band keeps the default mass. The conformational-change model behaves the same way within its
    // own range. Flotation always gives 0. The invariant-D model scales fCSInvariantD by 1e-7 and
    // passes the temperature minus kZeroCelsiusF.
    float fM = CalculateM(fS);
    if (bModelCSBimodalFf0 || bModelCSBimodalFf0OneDiscrete) {
        if (fBimodalSMin <= fS && fS <= fBimodalSMax) fM = CalculateMff02(fS, fBimodalFf0Second);
    } else if (bModelCSFlotation) {
        fM = 0.0f;
    } else if (bModelCSScalingLaw) {
        fM = MFromSPowerLaw(fS);
    } else if (bModelCSWormlikeChain) {
        fM = wormChainMFromS(fS);
    } else if (bModelCSWithMsTable) {
        fM = mOfSInterpolate(fS);
    } else if (bModelCSConformationalChange) {
        if (fConfChangeSMin <= fS && fS <= fConfChangeSMax) fM = fConfChangeM;
    } else if (bModelCSInvariantD) {
        fM = DFromSM(fS, fCSInvariantD * 1e-7f, fTemperatureK - kZeroCelsiusF);
    } else if (bModelCSLinearRods) {
        fM = CalculateMofSforLinearRod(fS, fLinearRodParam);
    }
    return fM;
}

// The peaks of the distribution curve (at most 10, highest first) as export
// species: the weight-average s of each peak and its molar mass. Each peak is
// one species (distinctPeaks): a maximum inside a higher peak is part of it.
void convertPeaksToSpecies() {
    // The flag is set before the search and cleared again when no peak is found, so it is left set
    // only when species exist. Without a distribution curve, nMaxima is 0 and the export gets no
    // species.
    bExportPeaksAsSpecies = 1;
    float px[11], py[11];
    int pIndex[11];
    const int nMaxima = pDistCurve ? pDistCurve->FindPeaks(px, py, pIndex, 10, 2) : 0;
    const std::vector<DistributionPeak> peaks = distinctPeaks(pIndex, nMaxima, 0.9f);
    const int n = static_cast<int>(peaks.size());
    if (n < 1) {
        bExportPeaksAsSpecies = 0;
        nExportSpecies = 0;
        return;
    }
    nExportSpecies = n;
    // The species arrays are 1-based, from vector(1, n). CmExportXp releases them with the same
    // bounds after the export, so nExportSpecies must stay n until then.
    pExportSpeciesS = vector(1, n);
    pExportSpeciesM = vector(1, n);
    for (int k = 1; k <= n; ++k) {
        pExportSpeciesS[k] = peaks[k - 1].fMean;
        pExportSpeciesM[k] = exportPeakMass(peaks[k - 1].fMean);
    }
}

// Absorbance from reference and sample intensity; 10 where either is not
// positive.
float absorbance(float fReference, float fSample) {
    // For example, a reference of 1000 and a sample of 100 give log10(10) = 1. A zero or negative
    // reading gives the fixed 10 instead of a log error.
    if (fReference > 0.0f && fSample > 0.0f) return static_cast<float>(std::log10(fReference / fSample));
    return 10.0f;
}

// The absorbance letter of intensity data ('I' -> 'R', 'V' -> 'W').
char absorbanceLetter(char c) { return c == 'V' ? 'W' : c == 'I' ? 'R' : c; }

// Noise added to a light-scattering fit, asked for each record.
struct DlsNoise {
    // fLevel stays 0 when the user declines noise, and the writer adds noise only when the level
    // is above 0. bField chooses whether the noise is added before or after squaring.
    bool bField = false;
    float fLevel = 0.0f;
};

void askDlsNoise(DlsNoise& noise) {
    // Called once per scan inside the save loop, so a multi-scan DLS save asks these questions for
    // each scan.
    if (!scanYesNoBox("add noise?", "SAVE DLS DATA")) return;
    noise.bField = scanYesNoBox("add noise to field autocorrelation?", "SAVE DLS DATA");
    inputFloat(&noise.fLevel, 0.0f, true,
               noise.bField ? "level of noise in field autocorrelation:" : "level of noise in intensity autocorrelation:",
               "SAVE DLS DATA");
}

// The curves of every scan (fits or residuals) as scan files.
void saveCurveFiles(const char* szPath, bool bResiduals, bool bConvert) {
    // For each scan, the range inside its fit limits is written. The x and y pointers are shifted
    // by first − 1 so that index 1 is the first point written, matching the 1-based arrays. With
    // first = 20, x[1] is ppRadius[i][20].
    if (nScans < 1) return;
    win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
    // Once the user agrees to replace one existing file, the rest of the set is replaced without
    // further questions.
    bool bOverwriteAll = bResiduals ? false : bResultsWritten != 0;
    for (int i = 1; i <= nScans; ++i) {
        const std::string out = fitOutputPath(szPath, i, bResiduals ? 'r' : 'f');
        int first, last;
        fitRange(i, &first, &last);
        const int n = last - first + 1;
        // A scan whose limits leave no points is skipped and gets no file.
        if (n < 1) continue;
        float* x = ppRadius[i] + first - 1;
        // a fit shown through the nonlinear-detection transform is written
        // raw, like the data it goes with
        std::vector<float> rawFit;
        // rawFit is handed to rawScaleOfScan as storage and is declared in this iteration's scope
        // before y, so whatever y points to stays alive while the scan is written.
        float* y = (bResiduals ? ppResidual[i] : rawScaleOfScan(i, true, rawFit)) + first - 1;
        // A third column is written only with intensity fits that have one. Residuals never carry
        // it.
        float* third = (bIntensityData && !bResiduals && ppThirdColumn[i]) ? ppThirdColumn[i] + first - 1 : nullptr;
        std::vector<float> converted;
        // Conversion uses the scan's third column as the reference for each fitted intensity, at
        // the same offset. For example, a reference of 1200 and a fit of 120 give 1.0. Index 0 of
        // converted is unused.
        if (bConvert && bIntensityData && third) {
            converted.resize(static_cast<size_t>(n) + 1);
            for (int k = 1; k <= n; ++k) converted[k] = absorbance(third[k], y[k]);
            y = converted.data();
        }
        const std::string title = std::string(bResiduals ? "residuals to " : "fitted to ") + ppScanFileName[i];
        // Refusing stops the whole loop, so files for earlier scans stay written and later scans
        // get none.
        if (!bOverwriteAll && fileIsThere(out)) {
            if (!mayOverwrite(out, "file %s already exists!\nOverwrite all?")) {
                scanNoticeBox(bResiduals ? "residuals not saved" : "fit not saved", "ERROR");
                break;
            }
            bOverwriteAll = true;
        }
        // Field-level noise is added before squaring and intensity-level noise after. Squaring
        // keeps the sign, so 0.5 becomes 0.25 and −0.5 becomes −0.25.
        if (bDLSData) {
            DlsNoise noise;
            askDlsNoise(noise);
            std::vector<float> acf(static_cast<size_t>(n) + 1);
            for (int k = 1; k <= n; ++k) {
                double v = y[k];
                if (noise.fLevel > 0.0f && noise.bField) v += gaussianRandom(noise.fLevel);
                v = v > 0.0 ? v * v : (v < 0.0 ? -v * v : 0.0);
                if (noise.fLevel > 0.0f && !noise.bField) v += gaussianRandom(noise.fLevel);
                acf[k] = static_cast<float>(v);
            }
            // The squared values are the intensity autocorrelation.
            DlsScanHeader record{};
            // When there are no DLS headers, a zeroed record is written instead of the scan's own.
            // fieldAcf is cleared because the values written are the squared ones.
            if (pDlsHeaders) record = pDlsHeaders[i];
            record.fieldAcf = 0;
            // One message for a folder that takes no files, not one per scan.
            if (!writeDlsDatSet(out.c_str(), n, x, acf.data(), title.c_str(), &record)) break;
            // DLS scans are fully handled by writeDlsDatSet and skip the generic scan writer
            // below.
            continue;
        }
        ScanHeader& h = pScanHeaders[i];
        const char cLetter = h.dataType;
        // Absorbance made from intensities reloads as absorbance.
        if (!converted.empty()) h.dataType = absorbanceLetter(cLetter);
        // The header's data letter is changed only for this write and put back right after, so the
        // loaded scan in memory keeps its intensity type.
        const bool bWritten = writeLoadedScan(out.c_str(), n, x, y, third, title.c_str(), h.timeStampChecked, &h);
        h.dataType = cLetter;
        // One message for a folder that takes no files, not one per scan.
        if (!bWritten) {
            reportUnwritableFile(out.c_str());
            break;
        }
    }
    win::SetCursor(win::LoadCursor(nullptr, win::IDC_ARROW));
}

// The remembered parameter file moves with a copy of the raw data.
void moveParameterPath(const std::string& dir) {
    if (nScans < 1) return;
    // The parameter file's new path is named after the earliest scan in time order, not scan 1.
    szScanExtra = parameterFilePath(dir, ppScanFileName[pScanTimeOrder[1]]);
}

// Every scan whole, under the name the rule gives, into the chosen directory.
void copyRawDataSet(const char* szPath, bool bSpeedWavelengthNames) {
    if (bDLSData) {
        scanInfoBox("not implemented for DLS data", "ERROR");
        return;
    }
    // Only the folder of the chosen path is used. Every file takes the name the naming rule gives.
    const std::string dir = directoryOf(szPath);
    win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
    // The remembered parameter path moves to the new folder before any scan is written, so it has
    // moved even if the loop stops early.
    moveParameterPath(dir);
    // Scan files already there (the originals, when the folder is theirs)
    // are replaced only when the user says so.
    bool bOverwriteAll = bResultsWritten != 0;
    for (int i = 1; i <= nScans; ++i) {
        char szName[300];
        if (bSpeedWavelengthNames)
            speedWavelengthFileName(i, szName, sizeof(szName));
        else
            std::snprintf(szName, sizeof(szName), "%s", ppScanFileName[i]);
        const std::string out = dir + szName;
        if (!bOverwriteAll && fileIsThere(out)) {
            if (!mayOverwrite(out, "file %s already exists!\nOverwrite all?")) {
                scanNoticeBox("file not saved", "ERROR");
                break;
            }
            bOverwriteAll = true;
        }
        // the detector's raw values, also while the transformed ones are shown
        std::vector<float> raw;
        // Unlike the fit files, every point of the scan is written, not just the fit range, and
        // the third column goes along only for intensity data.
        if (!writeLoadedScan(out.c_str(), pScanPoints[i], ppRadius[i], rawScaleOfScan(i, false, raw),
                             bIntensityData ? ppThirdColumn[i] : nullptr, "", pScanHeaders[i].timeStampChecked,
                             &pScanHeaders[i])) {
            reportUnwritableFile(out.c_str());
            break;
        }
    }
    win::SetCursor(win::LoadCursor(nullptr, win::IDC_ARROW));
}

// The name of scan i with the third character of its extension made 'a'
// (".RI1" -> ".Ra1") and, when given, a new first character; false when the
// extension is not one of intensity data.
bool absorbanceCopyPath(int i, char cFirst, std::string* pPath) {
    // For example, scan "s0001.RI1" with cFirst 'S' becomes "S0001.Ra1". The file goes into the
    // folder of the remembered parameter file (szScanExtra), not the scan's folder.
    const ScanPathParts s = splitScanPath(ppScanFileName[i]);
    std::string ext = s.ext;
    if (ext.size() < 3 || (ext[2] != 'i' && ext[2] != 'I')) return false;
    ext[2] = 'a';
    std::string name = s.name;
    if (cFirst && !name.empty()) name[0] = cFirst;
    *pPath = directoryOf(szScanExtra) + name + ext;
    return true;
}

// One pass of the pseudo-absorbance copy: log10(1000 / column) of the signal
// or of the third column.
bool writePseudoAbsorbance(char cFirst, bool bThird) {
    // The first scan whose extension is not intensity data ends the pass with false, leaving
    // earlier files written. A scan without the chosen column is skipped. A value of 100 gives
    // log10(1000/100) = 1, and every file is marked 'R' whatever its original letter.
    for (int i = 1; i <= nScans; ++i) {
        std::string out;
        if (!absorbanceCopyPath(i, cFirst, &out)) return false;
        const float* src = bThird ? ppThirdColumn[i] : ppSignal[i];
        if (!src) continue;
        const int n = pScanPoints[i];
        std::vector<float> y(static_cast<size_t>(n) + 1);
        for (int k = 1; k <= n; ++k) y[k] = absorbance(1000.0f, src[k]);
        ScanHeader& h = pScanHeaders[i];
        const char cLetter = h.dataType;
        h.dataType = 'R';
        const bool bWritten = writeLoadedScan(out.c_str(), n, ppRadius[i], y.data(), nullptr, "", h.timeStampChecked, &h);
        h.dataType = cLetter;
        if (!bWritten) {
            reportUnwritableFile(out.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

// The speed is floor(rpm/1000): 20000 rpm gives 20. The three-character number starts at index 8
// for names whose characters 1–3 are "cor", otherwise at index 2. For example, "x01005.ra1" at
// 20000 rpm and 280, type 'R', gives "20k280_x100.ra1". For type 'W', the wavelength is multiplied
// by 1000 and written with four digits.
void speedWavelengthFileName(int i, char* szOut, int nSize) {
    const ScanHeader& h = pScanHeaders[i];
    const std::string name = ppScanFileName[i];
    const ScanPathParts s = splitScanPath(name);
    const int nKrpm = static_cast<int>(std::floor(0.001 * h.rpm));
    const bool bCorrected = name.size() >= 4 && name.compare(1, 3, "cor") == 0;
    const size_t nAt = bCorrected ? 8 : 2;
    const std::string number = nAt < name.size() ? name.substr(nAt, 3) : std::string();
    const char cFirst = name.empty() ? '_' : name[0];
    const bool bFine = h.dataType == 'W';
    const int nWave = static_cast<int>(std::floor(bFine ? 1000.0 * h.wavelength : static_cast<double>(h.wavelength)));
    if (bCorrected)
        std::snprintf(szOut, static_cast<size_t>(nSize), bFine ? "%ccorr_%dk%04d_%s%s" : "%ccorr_%dk%03d_%s%s", cFirst,
                      nKrpm, nWave, number.c_str(), s.ext.c_str());
    else
        std::snprintf(szOut, static_cast<size_t>(nSize), bFine ? "%dk%04d_%c%s%s" : "%dk%03d_%c%s%s", nKrpm, nWave,
                      cFirst, number.c_str(), s.ext.c_str());
}

void saveFitFiles(const char* szPath, bool bConvertToAbsorbance) { saveCurveFiles(szPath, false, bConvertToAbsorbance); }

// Residual files are refused for DLS data, and when fits are saved for DLS data only the fit files
// are written.
void saveResidualFiles(const char* szPath) {
    if (bDLSData) {
        scanInfoBox("not implemented for DLS data", "ERROR");
        return;
    }
    saveCurveFiles(szPath, true, false);
}

// The path's parts swap with the convention. The old one keeps the first scan's folder and name
// with the chosen extension. The new one takes the chosen folder and name with the first scan's
// extension.
void saveTiNoiseFile(const char* szPath) {
    if (bDLSData) {
        scanInfoBox("not implemented for DLS data", "ERROR");
        return;
    }
    if (nScans < 1 || nNoiseGridPoints < 1 || !pTINoiseSaved) return;
    const ScanPathParts c = splitScanPath(szPath);
    const ScanPathParts s = splitScanPath(ppScanFileName[1]);
    const std::string out = bOldFilenameConvention ? s.drive + s.dir + s.name + c.ext : c.drive + c.dir + c.name + s.ext;
    const int first = nNoiseGridFirst, last = nNoiseGridLast;
    const int n = last - first + 1;
    if (n < 1) return;
    std::vector<float> y(static_cast<size_t>(n) + 1);
    // Each written value is the saved time-independent noise plus any auxiliary part at the same
    // grid point. With first = 5 and last = 104, n is 100 and y[1] is built from index 5.
    for (int j = first; j <= last; ++j) y[j - first + 1] = pTINoiseSaved[j] + (pTINoiseAux ? pTINoiseAux[j] : 0.0f);
    if (!mayOverwrite(out, "file %s already exists!\nOverwrite?")) {
        scanNoticeBox("file not saved", "ERROR");
        return;
    }
    // The x values start at pNoiseGrid + first − 1 so they line up with y[1].
    if (!writeLoadedScan(out.c_str(), n, pNoiseGrid + first - 1, y.data(), nullptr, "time-independent noise ",
                         pScanHeaders[1].timeStampChecked, &pScanHeaders[1]))
        reportUnwritableFile(out.c_str());
}

void saveNoiseFile(const char* szPath) {
    if (bDLSData) {
        scanInfoBox("not implemented for DLS data", "ERROR");
        return;
    }
    if (nScans < 1 || !pRINoiseSaved) return;
    const ScanPathParts c = splitScanPath(szPath);
    const ScanPathParts s = splitScanPath(ppScanFileName[1]);
    const std::string out = c.drive + c.dir + c.name + s.ext;
    std::vector<float> x(static_cast<size_t>(nScans) + 1), y(static_cast<size_t>(nScans) + 1);
    // One point per scan in time order: the time the scan was written against that scan's
    // radial-independent noise.
    for (int k = 1; k <= nScans; ++k) {
        const int i = pScanTimeOrder[k];
        x[k] = static_cast<float>(pScanHeaders[i].timeWritten);
        y[k] = pRINoiseSaved[i];
    }
    if (!mayOverwrite(out, "file %s already exists!\nOverwrite?")) {
        scanNoticeBox("file not saved", "ERROR");
        return;
    }
    // a new file renamed into place: a link or FIFO of the name is replaced
    if (!win::writeFileReplacing(out.c_str(), [&](const char* szFresh) {
            // The lambda writes into the fresh file that writeFileReplacing supplies. The two
            // columns hold nScans points each, both 1-based.
            return saveXYColumns(szFresh, nScans, x.data(), y.data());
        }))
        reportUnwritableFile(out.c_str());
}

void saveRawDataSet(const char* szPath) { copyRawDataSet(szPath, true); }

void saveRawDataSetCheck(const char* szPath) { copyRawDataSet(szPath, false); }

// Each file's reference is its third column. A scan without one has reference 0 and so is written
// as 10 everywhere. A non-intensity extension ends the loop early, and no OK sound plays.
void saveIntensityAsAbsorbance() {
    if (!bIntensityData) return;
    for (int i = 1; i <= nScans; ++i) {
        std::string out;
        if (!absorbanceCopyPath(i, '\0', &out)) return;
        const int n = pScanPoints[i];
        const float* reference = ppThirdColumn[i];
        std::vector<float> y(static_cast<size_t>(n) + 1);
        // ppSignal[i][k] is the sample reading in this ratio. A sample of 100 against a reference
        // of 1000 gives 1.
        for (int k = 1; k <= n; ++k) y[k] = absorbance(reference ? reference[k] : 0.0f, ppSignal[i][k]);
        ScanHeader& h = pScanHeaders[i];
        const char cLetter = h.dataType;
        h.dataType = absorbanceLetter(cLetter);
        const bool bWritten =
            writeLoadedScan(out.c_str(), n, ppRadius[i], y.data(), ppThirdColumn[i], "", h.timeStampChecked, &h);
        h.dataType = cLetter;
        if (!bWritten) {
            reportUnwritableFile(out.c_str());
            return;
        }
    }
    playOkSound();
}

void saveIntensityAsPseudoAbsorbance() {
    if (!bIntensityData) return;
    // Two passes, each over all scans: the signal goes to names beginning with 'S', then the third
    // column to names beginning with 'R'. The second pass runs only if the first finished, and the
    // OK sound only if both did.
    if (!writePseudoAbsorbance('S', false)) return;
    if (!writePseudoAbsorbance('R', true)) return;
    playOkSound();
}

// Up to three dialogs follow in this order: fitted curves, residuals, then the parameter report.
// Each is independent, so cancelling one still offers the next. DLS data stops after the fits. The
// saved fit parameters are updated first, which may show their own messages.
void TXLAWindow::CmSaveFitData() {
    if (refuseWithoutModel(this)) return;
    CmUpdateSavedFitParameters();
    BorrowedDialogRecord record(this);
    if (record.Ask(bOldFilenameConvention ? "fit.rxx" : "f0000x.rxx", "save fitted data as", nFlagsMustExist)) {
        const bool bConvert =
            bIntensityData &&
            win::MessageBox(HWindow, "convert intensities to absorbance data?", "SAVE FITS", win::MB_YESNO) ==
                win::IDYES;
        saveFitFiles(szFitFileTemplate, bConvert);
    }
    if (bDLSData) return;
    const ScanPathParts chosen = splitScanPath(szFitFileTemplate);
    // The name and extension of whatever the buffer holds after the first dialog feed the proposed
    // report name: "<name>.par" in the old convention, otherwise "fitparams" plus that extension.
    copyToBuffer(szSelName, sizeof(szSelName), chosen.name);
    copyToBuffer(szSelExt, sizeof(szSelExt), chosen.ext);
    if (record.Ask(bOldFilenameConvention ? "res.rxx" : "r0000x.rxx", "save residuals as", nFlagsMustExist))
        saveResidualFiles(szFitFileTemplate);
    const std::string proposed = bOldFilenameConvention ? std::string(szSelName) + ".par"
                                                        : std::string("fitparams") + szSelExt;
    if (record.Ask(proposed, "save some fit parameters as", nFlagsMustExist))
        writeFitParameterReport(this, szFitFileTemplate);
}

namespace {

// The exclusion list wins over the allowed list. For example, bModelCS together with bDLSData or
// bEquilibriumDataMode gives false.
bool modelKeepsFitParameters() {
    const bool bAllowed = bModelCSOneDiscreteM || bModelCS || bModelCSFf0 || bModelCSFf0OneDiscrete ||
                          bModelNonidealCS || bModelHinderedCS || bModelCSFlotation;
    const bool bExcluded = bModelCSLinearRods || bModelHybridCSLsgs || bModelCSInvariantD || bModelCSWithMsTable ||
                           bModelCSConformationalChange || bModelCSWormlikeChain || bModelCSFixFf0FloatingVbar ||
                           bModelCSBimodalFf0OneDiscrete || bModelCSBimodalFf0 || bModelCMVbarM ||
                           bModelLsgsOneDiscrete || bDLSData || bModelElectrophoresisCV || bEquilibriumDataMode;
    return bAllowed && !bExcluded;
}

// A dialog on "~*" + the remembered file's extension in its directory.
bool askParameterFile(TXLAWindow* w, bool bSave, win::DWORD nFlags, char* szPath) {
    const ScanPathParts p = splitScanPath(szScanExtra);
    const std::string pattern = "~*" + p.ext;
    std::string filter = "~tmppars files (~*" + p.ext + ")";
    // The filter is description, NUL, pattern, NUL, NUL. c_str() keeps the embedded NULs, and the
    // final pair ends the list. With a remembered file ending ".par", the dialog starts on
    // "~*.par" in its folder.
    filter.push_back('\0');
    filter += pattern;
    filter.push_back('\0');
    filter.push_back('\0');
    copyToBuffer(szPath, 260, p.drive + p.dir + pattern);
    const std::string dir = p.drive + p.dir;
    win::OPENFILENAME ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = w->HWindow;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = szPath;
    // Callers pass 260-byte buffers, matching this limit and the copy above.
    ofn.nMaxFile = 260;
    ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
    ofn.lpstrTitle = "export parameter file";
    ofn.Flags = nFlags;
    w->bCtotBusy = 1;
    const bool bOk = (bSave ? win::GetSaveFileName(&ofn) : win::GetOpenFileName(&ofn)) != 0;
    w->bCtotBusy = 0;
    return bOk;
}

}  // namespace

void TXLAWindow::CmUpdateSavedFitParameters() {
    if (!modelKeepsFitParameters()) {
        win::MessageBox(HWindow, "cannot save fit parameters of current model", "SAVE PARAMETERS", win::MB_OK);
        return;
    }
    // A path picked in the dialog replaces szScanExtra only for the TmpSaveBestParams call. The
    // remembered path is put back afterwards, so later commands default to it again.
    const std::string remembered = szScanExtra;
    char sz[400];
    std::snprintf(sz, sizeof(sz), "save in %.300s ?", szScanExtra.c_str());
    if (win::MessageBox(HWindow, sz, "SAVE PARAMETERS", win::MB_YESNO) != win::IDYES) {
        char szPath[260];
        // A new file is asked for only when the user declines the remembered one. Cancelling the
        // dialog saves nothing.
        if (!askParameterFile(this, true, nFlagsNewFile, szPath)) {
            win::MessageBox(HWindow, "sorry could not save fit parameters to this file", "SAVE PARAMETERS",
                            win::MB_OK);
            return;
        }
        szScanExtra = szPath;
    }
    TmpSaveBestParams(this, 0);
    szScanExtra = remembered;
}

void TXLAWindow::CmReloadSavedFitParameters() {
    const std::string remembered = szScanExtra;
    std::string path = remembered;
    char sz[400];
    std::snprintf(sz, sizeof(sz), "restore parameters from %.300s ?", szScanExtra.c_str());
    bCtotBusy = 1;
    const int nAnswer = win::MessageBox(HWindow, sz, "LOAD PARAMETERS", win::MB_YESNO);
    bCtotBusy = 0;
    // Declining the remembered file leads to an open dialog that needs an existing file. The path
    // picked is passed directly to ReloadParameters.
    if (nAnswer != win::IDYES) {
        char szPath[260];
        if (!askParameterFile(this, false, nFlagsMustExist, szPath)) {
            win::MessageBox(HWindow, "sorry could not retrieve fit parameters file", "LOAD PARAMETERS", win::MB_OK);
            return;
        }
        path = szPath;
    }
    ReloadParameters(path.c_str());
    szScanExtra = remembered;
}

void TXLAWindow::CmSaveNoise() {
    BorrowedDialogRecord record(this);
    // Each noise component gets its own dialog only when it was fitted, time-independent first.
    // Cancelling the first does not skip the second.
    if (bFitTINoise &&
        record.Ask(bOldFilenameConvention ? "xxx.TIN" : "TIN.rxx", "save time independent noise component as",
                   nFlagsOverwrite))
        saveTiNoiseFile(szFitFileTemplate);
    if (bFitRINoise &&
        record.Ask(bOldFilenameConvention ? "xxx.RIN" : "RIN.rxx", "save radial independent noise component as",
                   nFlagsMustExist))
        saveNoiseFile(szFitFileTemplate);
}

void TXLAWindow::CmSaveRawDataSet() {
    if (nScans < 1) return;
    BorrowedDialogRecord record(this);
    bCtotBusy = 1;
    // DLS data skips the naming question and takes the original-names path, where copyRawDataSet
    // refuses it.
    const bool bSpeedNames =
        !bDLSData &&
        win::MessageBox(HWindow, "save data with wavelenth/speed information in filename (e.g. '20k280_001.ra1')?", "",
                        win::MB_YESNO) == win::IDYES;
    if (bSpeedNames) {
        if (record.Ask(bOldFilenameConvention ? "data.rxx" : "20k280_001.ra1", "select directory ", nFlagsOverwrite))
            saveRawDataSet(szFitFileTemplate);
    } else if (record.Ask(bOldFilenameConvention ? "data.rxx" : "x.rxx", "save raw data in new directory",
                          nFlagsOverwrite)) {
        saveRawDataSetCheck(szFitFileTemplate);
    }
    bCtotBusy = 0;
}

void TXLAWindow::CmSaveIntensityAsAbsorbance() { saveIntensityAsAbsorbance(); }

void TXLAWindow::CmSaveIntensityAsPseudoAbsorbance() { saveIntensityAsPseudoAbsorbance(); }

void TXLAWindow::CmAverageScans() {
    if (nScans < 1) {
        win::MessageBox(HWindow, "please load scans first", "AVERAGE SCANS", win::MB_OK);
        return;
    }
    // The scan list is rebuilt so its first entry proposes "average" plus its extension in its own
    // folder.
    buildScanFileList(0);
    const ScanPathParts first = splitScanPath(ppPendingFileName[1]);
    char szPath[260];
    copyToBuffer(szPath, sizeof(szPath), first.drive + first.dir + "average" + first.ext);
    const std::string dir = first.drive + first.dir;
    win::OPENFILENAME ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = HWindow;
    ofn.lpstrFile = szPath;
    ofn.nMaxFile = sizeof(szPath);
    ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
    ofn.lpstrTitle = "select filename for averaged scan";
    ofn.Flags = win::OFN_EXPLORER;
    bCtotBusy = 1;
    const bool bOk = win::GetSaveFileName(&ofn) != 0;
    bCtotBusy = 0;
    // Cancel leaves the loaded set as it was.
    if (!bOk || nNoiseGridPoints < 1) return;
    // The average replaces the set only once it is on disk.
    if (!writeLoadedScan(szPath, nNoiseGridPoints, pNoiseGrid, pTINoise, nullptr, "averaged",
                         pScanHeaders[1].timeStampChecked, &pScanHeaders[1])) {
        reportUnwritableFile(szPath);
        return;
    }
    // The old list is freed before the one-entry list takes its place. The array is 1-based: index
    // 0 stays null and only index 1 holds the averaged file, which ReloadScanFileList then loads.
    freeScanFileList();
    ppPendingFileName = new char*[2]();
    ppPendingFileName[1] = new char[260];
    copyToBuffer(ppPendingFileName[1], 260, szPath);
    nPendingFiles = 1;
    playOkSound();
    ReloadScanFileList();
}

void TXLAWindow::CmSaveEquilibriumData() {
    if (!bSimulateBeyondLastScan) return;
    BorrowedDialogRecord record(this);
    // Offered only when the simulation extends beyond the last scan.
    if (record.Ask("eq.rxx", "save equilibrium data as", nFlagsOverwrite)) saveEquilibriumScan(szFitFileTemplate);
}

void TXLAWindow::CmTransformEquilibriumMStar() {
    if (bEquilibriumDataMode)
        mStarSetScreen(this);
    else
        win::MessageBox(HWindow, "equilibrium data set must be loaded for MSTAR", "ERROR", win::MB_OK);
}

void TXLAWindow::CmExportXp() {
    if (bModelFMScalingLaw) return;
    static const char szXpFilter[] = "DRELLIX xp Files (*.xp)\0*.xp\0";
    bCtotBusy = 1;
    {
        BorrowedDialogRecord record(this);
        bExportPeaksAsSpecies = 0;
        ofnData.lpstrFilter = szXpFilter;
        ofnData.nFilterIndex = 1;
        bool bGo = record.Ask("data.xp", "export data as DRELLIX xp file", nFlagsOverwrite, "xp");
        // Ask cleared the busy flag after its dialog, so it is raised again for the writing,
        // questions and launch that follow.
        bCtotBusy = 1;
        const std::string xp = szFitFileTemplate;
        // Each step runs only if the one before succeeded: dialog, xp file, then the user's yes to
        // launching.
        bGo = bGo && writeXpExperimentFile(this, xp.c_str());
        bGo = bGo && win::MessageBox(HWindow, "launch DRELLIX with data?", "", win::MB_YESNO) == win::IDYES;
        if (bGo) {
            if (!bModelDiscreteSpecies && pDistPlot && isPeakExportModel() &&
                win::MessageBox(HWindow, "convert all c(s) peaks to discrete species?", "", win::MB_YESNO) ==
                    win::IDYES)
                convertPeaksToSpecies();
            std::string arg = xp;
            if (bModelContinuous) {
                const ScanPathParts p = splitScanPath(xp);
                // Continuous models also get a parameter file beside the xp file. For example,
                // "/d/data.xp" gives "/d/data_from_morvex_c(s).drellix". That file is launched
                // instead of the xp file only when it was written.
                const std::string config = p.drive + p.dir + p.name + "_from_morvex_c(s)" + ".drellix";
                if (writeExportParameterFile(this, config.c_str(), xp.c_str())) arg = config;
            }
            const std::string cmd = std::string(szDrellixExePath) + " " + arg;
            // WinExec returns 32 or more on success and an error code below 32 otherwise, as when
            // the configured program is missing.
            if (win::WinExec(cmd.c_str(), win::SW_SHOWNORMAL) < 32) {
                char sz[600];
                std::snprintf(sz, sizeof(sz), "DRELLIX is not configured on this computer:\n%.400s could not be started",
                              szDrellixExePath);
                scanErrorBox(sz, "ERROR");
            }
        }
        // The species arrays and count are released after every export attempt, launched or not,
        // so the next export starts with none.
        free_vector(pExportSpeciesS, 1, nExportSpecies);
        free_vector(pExportSpeciesM, 1, nExportSpecies);
        pExportSpeciesS = pExportSpeciesM = nullptr;
        nExportSpecies = 0;
    }
    bCtotBusy = 0;
}
