// Writing scans of the loaded set.
#include "scandata/loaded_scan_writer.h"

#include <string>
#include <vector>

#include "platform/win.h"
#include "plot/error_box.h"
#include "scandata/scan_file.h"

bool writeLoadedScan(const char* szPath, int n, float* pR, float* pSignal, float* pThird, const char* szTitle,
                     unsigned char bMarker, ScanHeader* pHeader) {
    const char c = pHeader->dataType;
    std::vector<float> zeros;
    if ((c == 'I' || c == 'V') && !pThird) {
        zeros.assign(static_cast<size_t>(n) + 1, 0.0f);
        pThird = zeros.data();
    }
    // a new file renamed into place: a link or FIFO of the name is replaced
    return win::writeFileReplacing(szPath, [&](const char* szFresh) {
        if (c != 'I' && c != 'V') return writeScanFile(szFresh, n, pR, pSignal, pThird, szTitle, bMarker, pHeader);
        return writeScanFile(szFresh, n, pR, pThird, pSignal, szTitle, bMarker, pHeader);
    });
}

void reportUnwritableFile(const char* szPath) {
    std::string msg = std::string("\n\aAttention: could not open ") + szPath;
    showErrorMessage(msg.c_str(), 0);
}
