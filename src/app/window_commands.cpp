// Commands of the main window that belong to no other subsystem: display
// ranges, settings asked for one at a time, preference toggles.
#include <cmath>
#include <cstdio>

#include "app/app_globals.h"
#include "app/preferences.h"
#include "app/xla_window.h"
#include "fitting/fit_globals.h"
#include "models/model_globals.h"
#include "plot/cwinplot.h"
#include "plot/mouse_tracker.h"
#include "plot/number_entry.h"
#include "resources/commands.h"
#include "scandata/scan_data.h"
#include "tools/dls/dls_data.h"

using namespace win;

namespace {

// "save as default setting?": rewrites the defaults file on Yes.
void offerSavePreference(TXLAWindow* w)
{
    if (MessageBox(w->HWindow, "save as default setting?", "SET PREFERENCE", MB_YESNO | MB_ICONQUESTION) == IDYES)
        writeDefaultPreferences();
}

// Sets or clears the check mark of the menu item with this command id; a window without a menu is
// left as it is.
void check(TXLAWindow* w, UINT id, bool bOn)
{
    if (HMENU m = w->GetMenu()) CheckMenuItem(m, id, MF_BYCOMMAND | (bOn ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace

// Brings the check marks of the seven preference items in line with their flags, so each toggle
// below calls it after flipping its flag.
void TXLAWindow::UpdatePreferenceChecks()
{
    check(this, CM_FLAG_STRONG_GRADIENTS, bFlagStrongGradients);
    check(this, CM_WIZARD_MESSAGES, bWizardMessages);
    check(this, CM_MULTIPLE_THREADS, bMultiThreaded);
    check(this, CM_SCAN_COLOR_FROM_TIME, bScanColorFromTime);
    check(this, CM_SHOW_RESIDUALS_BITMAP, bShowResidualsBitmap);
    check(this, CM_OLD_FILENAME_CONVENTION, bOldFilenameConvention);
    check(this, CM_ALWAYS_LOAD_G2, bAlwaysG2);
}

// A tool's side plot has its result arrays released even when there is no data plot; only then
// does the zoom level drop to 0 and the data plot go back to its full range.
void TXLAWindow::CmDataRange()
{
    // A tool's side plot gives the window back to the data plots.
    if (pAuxPlot) {
        releaseResultArrays();
        Invalidate(true);
    }
    if (!pDataPlot) return;
    nZoomLevel = 0;
    pDataPlot->ResetZoom();
    pDataPlot->Draw();
    Invalidate(true);
}

void TXLAWindow::CmFullRange()
{
    CmDataRange();
    // The residuals plot is reset only when it holds at least one curve.
    if (pResidualsPlot && pResidualsPlot->nCurves > 0) {
        pResidualsPlot->ResetZoom();
        pResidualsPlot->Draw();
    }
}

void TXLAWindow::CmUpdate()
{
    if (pDataPlot) pDataPlot->Draw();
    // Residuals are redrawn only for a computed model, so new data without a fit leaves them
    // alone.
    if (bModelComputed) updateResidualsPlot(1);
    InvalidateUnlessBatch();
}

void TXLAWindow::CmToggleDisplayFlag210()
{
    bDisplayFlag210 = !bDisplayFlag210;
    InvalidateUnlessBatch();
}

void TXLAWindow::CmCheckElapsedTime()
{
    int r = MessageBox(HWindow,
                       "check the recorded elapsed times against the file time stamps after each load?",
                       "TIME STAMPS", MB_YESNO | MB_ICONQUESTION);
    // Any answer other than Yes turns the check off.
    bCheckTimeStamps = r == IDYES ? 1 : 0;
    float fThreshold = static_cast<float>(dTimeStampThreshold);
    if (inputFloatInWindow(this, &fThreshold, fThreshold, true,
                           "correct the times when the time stamps run faster by a factor above:", "TIME STAMPS")) {
        // The bounds are inclusive: 1 and 10 are kept, while 0.5 is refused and the old factor
        // stays.
        if (fThreshold >= 1.0f && fThreshold <= 10.0f)
            dTimeStampThreshold = fThreshold;
        else
            MessageBox(HWindow, "the factor must lie between 1 and 10; it stays as it was", "Input Error", MB_OK);
    }
    // The save is offered even when the factor was cancelled or refused.
    offerSavePreference(this);
    // A reload happens only with more than one scan and when CheckTimeStamps reports true.
    if (nScans > 1 && CheckTimeStamps()) LoadScanFileList();
}

void TXLAWindow::CmSetRadialResolution()
{
    float f = fRadialResolution;
    if (!inputPositiveFloatInWindow(this, &f, fRadialResolution, true, "radial resolution (cm):",
                                    "SET RADIAL RESOLUTION"))
        return;
    // The input is already positive, so only the upper bound is checked: 0.05 is taken, while 0.1
    // itself is refused.
    if (f >= 0.1f) {
        MessageBox(HWindow, "the radial resolution must be below 0.1 cm; it stays as it was", "Input Error", MB_OK);
        return;
    }
    fRadialResolution = f;
}

void TXLAWindow::CmSetGradientLimit()
{
    float f = fGradientLimit;
    if (!inputPositiveFloatInWindow(this, &f, fGradientLimit, true, "largest signal gradient of the data (per cm):",
                                    "GRADIENT LIMIT"))
        return;
    // The negated comparison also refuses a NaN, which every ordered comparison rejects.
    if (!(f > 0.0f)) {
        MessageBox(HWindow, "the gradient limit must be above 0; it stays as it was", "Input Error", MB_OK);
        return;
    }
    fGradientLimit = f;
    offerSavePreference(this);
}

// The states cycle in three steps: sliding on with bounce 0, then sliding off with bounce 1, then
// sliding on with bounce 1, then back to sliding on with bounce 0.
void TXLAWindow::CmToggleMouseSliding()
{
    const char* szText;
    if (bMouseSlidingOff) {
        bMouseSlidingOff = 0;
        szText = "switching on mouse sliding";
    } else if (bMouseBounceMode == 0) {
        bMouseSlidingOff = 1;
        bMouseBounceMode = 1;
        szText = "switching off mouse sliding";
    } else {
        bMouseBounceMode = 0;
        szText = "toggling mouse bouncing";
    }
    MessageBox(HWindow, szText, "MOUSE SLIDING", MB_OK);
}

void TXLAWindow::CmFlagStrongGradients()
{
    bFlagStrongGradients = !bFlagStrongGradients;
    UpdatePreferenceChecks();
    // The defaults file is rewritten at once, without the question that offerSavePreference asks.
    writeDefaultPreferences();
}

void TXLAWindow::CmWizardMessages()
{
    bWizardMessages = !bWizardMessages;
    UpdatePreferenceChecks();
    writeDefaultPreferences();
}

void TXLAWindow::CmMultipleThreads()
{
    bMultiThreaded = !bMultiThreaded;
    UpdatePreferenceChecks();
    writeDefaultPreferences();
}

void TXLAWindow::CmScanColorFromTime()
{
    bScanColorFromTime = !bScanColorFromTime;
    UpdatePreferenceChecks();
    writeDefaultPreferences();
    // The scan vectors are rebuilt only when scans are loaded and a data plot exists to draw them.
    if (nScans > 0 && pDataPlot) {
        buildScanPlotVectors();
        pDataPlot->Draw();
    }
    InvalidateUnlessBatch();
}

void TXLAWindow::CmShowResidualsBitmap()
{
    bShowResidualsBitmap = !bShowResidualsBitmap;
    UpdatePreferenceChecks();
    // The plots are laid out again, since showing or hiding the bitmap changes their arrangement.
    layoutAndRedrawPlots();
    InvalidateUnlessBatch();
}

void TXLAWindow::CmOldFilenameConvention()
{
    bOldFilenameConvention = !bOldFilenameConvention;
    // Unlike the toggles above, this one does not write the defaults file.
    UpdatePreferenceChecks();
}

void TXLAWindow::CmCopyFitParameters()
{
    // Without a model the report is not written.
    if (refuseWithoutModel(this)) return;
    fitParameterReportText(this);
}
