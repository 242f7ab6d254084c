// The distribution grid file.
#include "scandata/distribution_grid_file.h"

#include <cerrno>
#include <cstring>

#include "numerics/cvector.h"
#include "numerics/error_stop.h"
#include "numerics/nrutil.h"
#include "platform/win.h"
#include "scandata/scan_data.h"
#include "scandata/scan_messages.h"

void saveDistributionCurve(float* pValues, int n) {
    if (!pValues || n < 1) return;
    CVector v;
    v.Attach(pValues, static_cast<unsigned int>(n), 1);
    // a new file renamed into place: a link or FIFO of the name is replaced
    if (!win::writeFileReplacing(szDistCurvePath.c_str(), [&](const char* szFresh) { return v.Save(szFresh); }))
        reportError(couldNotOpenText(szDistCurvePath, errno).c_str(), 0);
}

float* loadDistributionCurve(int* pnCount) {
    CVector v;
    if (!v.Load(szDistCurvePath.c_str()) || v.nSize == 0) return nullptr;
    const int n = static_cast<int>(v.nSize);
    float* p = vector(1, n);
    std::memcpy(p + 1, v.pData, sizeof(float) * n);
    *pnCount = n;
    return p;
}
