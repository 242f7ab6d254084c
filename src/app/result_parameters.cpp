// The results record of the unattended run.
#include "app/result_parameters.h"

#include <cmath>
#include <cstdio>

#include "models/parameter_names.h"
#include "platform/win.h"

namespace {

// Any value that is not finite (NaN or an infinity) is written as "NaN". A finite value is written
// with %.9g, which is enough digits for a float to read back as the same value.
std::string number(float v)
{
    if (!std::isfinite(v)) return "NaN";
    char sz[40];
    std::snprintf(sz, sizeof sz, "%.9g", static_cast<double>(v));
    return sz;
}

// Length of the UTF-8 sequence at s[i] when it encodes a character XML
// allows, 0 otherwise: overlong forms, surrogates, code points above
// U+10FFFF and U+FFFE, U+FFFF make a strict reader refuse the whole record.
size_t utf8Length(const std::string& s, size_t i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is
    // 4. A continuation byte, or a byte of 0xF8 and above, gives 0. A sequence that runs past the
    // end of s is refused.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    unsigned long code = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
    // Each following byte must be 10xxxxxx and adds six bits. For example, C3 A9 gives (0x03 << 6)
    // | 0x29 = 0xE9, so the length is 2.
    for (size_t k = 1; k < n; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t >> 6) != 2) return 0;
        code = (code << 6) | (t & 0x3Fu);
    }
    // kLeast[n] is the smallest code point that needs n bytes, so any value below it is overlong.
    // For example, C0 80 decodes to 0, which is less than 0x80, and is refused.
    static const unsigned long kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[n] || code > 0x10FFFF) return 0;
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return 0;
    return n;
}

}  // namespace

// The five markup characters become entities. A control byte other than tab, newline or CR becomes
// one '?', and so does each byte that does not start an allowed sequence. The scan then goes on at
// the next byte, so valid text after a bad byte is still kept.
std::string xmlEscape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&': out += "&amp;"; ++i; continue;
        case '<': out += "&lt;"; ++i; continue;
        case '>': out += "&gt;"; ++i; continue;
        case '"': out += "&quot;"; ++i; continue;
        case '\'': out += "&apos;"; ++i; continue;
        default: break;
        }
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += '?';
            ++i;
            continue;
        }
        size_t n = utf8Length(text, i);
        if (n == 0) {
            out += '?';
            ++i;
            continue;
        }
        out.append(text, i, n);
        i += n;
    }
    return out;
}

// The whole record is built in memory, then written as a new file renamed into place, so a failed
// write leaves no partial record. Returns 1 on success, 0 otherwise.
int writeResultParameters(const char* szPath, const ResultRecord& r)
{
    std::string x;
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += "<cGMPMorvex version=\"1\"";
    // The program attribute is written only when the version string is not empty.
    if (!r.szProgramVersion.empty()) x += " program=\"" + xmlEscape(r.szProgramVersion) + "\"";
    x += " exitCode=\"" + std::to_string(r.nExitCode) + "\">\n";
    x += "  <ParameterFile>" + xmlEscape(r.szParameterFile) + "</ParameterFile>\n";
    x += "  <DataDirectory>" + xmlEscape(r.szDataDirectory) + "</DataDirectory>\n";
    x += "  <InputFiles count=\"" + std::to_string(r.inputFiles.size()) + "\">\n";
    for (const std::string& f : r.inputFiles) x += "    <File>" + xmlEscape(f) + "</File>\n";
    x += "  </InputFiles>\n";
    x += "  <ScanCount>" + std::to_string(r.nScans) + "</ScanCount>\n";
    x += "  <Model>" + xmlEscape(r.szModel) + "</Model>\n";
    x += "  <RegularizationType>" + xmlEscape(r.szRegularizationType) + "</RegularizationType>\n";
    x += "  <AutoFit>" + std::to_string(r.bAutoFit) + "</AutoFit>\n";
    if (r.bHaveParameters) {
        x += "  <Parameters>\n";
        // Parameters are indexed 1 to 34. A null pszName[k] falls back to baseParameterName(k),
        // and any nonzero pnFloat[k] is written as fit="1".
        for (int k = 1; k <= 34; ++k)
            x += "    <Parameter index=\"" + std::to_string(k) + "\" name=\"" +
                 xmlEscape(r.pszName[k] ? r.pszName[k] : baseParameterName(k)) +
                 "\" value=\"" + number(r.pfValue[k]) + "\" fit=\"" + std::to_string(r.pnFloat[k] ? 1 : 0) +
                 "\"/>\n";
        x += "  </Parameters>\n";
    } else {
        // Without parameters an empty element is written, so a Parameters element is there in
        // every record.
        x += "  <Parameters/>\n";
    }
    if (r.bHaveRmsd) x += "  <Rmsd>" + number(r.fRmsd) + "</Rmsd>\n";
    if (r.bHaveDistribution) {
        x += "  <Distribution kind=\"" + xmlEscape(r.szDistributionKind) + "\">\n";
        for (size_t k = 0; k < r.peaks.size(); ++k) {
            const ResultPeak& p = r.peaks[k];
            // Peaks are numbered from 1 in the order of r.peaks.
            x += "    <Peak index=\"" + std::to_string(k + 1) + "\" from=\"" + number(p.fLow) + "\" to=\"" +
                 number(p.fHigh) + "\" mean=\"" + number(p.fMean) + "\" signal=\"" + number(p.fSignal) +
                 "\" fraction=\"" + number(p.fFraction) + "\"/>\n";
        }
        x += "  </Distribution>\n";
    }
    x += "  <ResultFiles>\n";
    for (const std::string& f : r.resultFiles) x += "    <File>" + xmlEscape(f) + "</File>\n";
    x += "  </ResultFiles>\n";
    x += "  <Messages>\n";
    for (const std::string& m : r.messages) x += "    <Message>" + xmlEscape(m) + "</Message>\n";
    x += "  </Messages>\n";
    x += "</cGMPMorvex>\n";

    return win::writeStreamReplacing(szPath, [&](FILE* f) { std::fwrite(x.data(), 1, x.size(), f); }) ? 1 : 0;
}
