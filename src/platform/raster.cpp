// The raster part: device contexts that draw onto images with QPainter and
// direct pixel work, the window surface, bitmaps, image files.
#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "platform/raster.h"

namespace win::detail {

namespace {

QRgb toRgb(COLORREF c)
{
    // Ignores any high byte of the COLORREF; the resulting QRgb is fully opaque.
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF toColorRef(QRgb p)
{
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// The sixteen binary raster operations on 24-bit colours.
uint32_t rop2(int op, uint32_t P, uint32_t D)
{
    // Results use all 32 bits, so ~ sets the top byte; every caller masks to 0xFFFFFF and sets
    // alpha itself. For example, R2_XORPEN with pen 0xFF0000 on white 0xFFFFFF gives 0x00FFFF, and
    // drawing the same again restores white.
    switch (op) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(P | D);
    case R2_MASKNOTPEN: return ~P & D;
    case R2_NOTCOPYPEN: return ~P;
    case R2_MASKPENNOT: return P & ~D;
    case R2_NOT: return ~D;
    case R2_XORPEN: return P ^ D;
    case R2_NOTMASKPEN: return ~(P & D);
    case R2_MASKPEN: return P & D;
    case R2_NOTXORPEN: return ~(P ^ D);
    case R2_NOP: return D;
    case R2_MERGENOTPEN: return ~P | D;
    case R2_MERGEPENNOT: return P | ~D;
    case R2_MERGEPEN: return P | D;
    case R2_WHITE: return 0xFFFFFF;
    // Unknown codes, R2_COPYPEN among them, give the pen colour.
    default: return P;
    }
}

// ---------------------------------------------------------------- fonts

void ensureGui()
{
    // Called before any QFontDatabase use below.
    ensureApplication();
}

// A name stays as written when its font file cannot be loaded, and Qt then matches it against the
// installed fonts.
struct FontFamilies {
    QString serif = QStringLiteral("DejaVu Serif");
    QString sans = QStringLiteral("DejaVu Sans");
    QString mono = QStringLiteral("DejaVu Sans Mono");
};

const FontFamilies& families()
{
    static FontFamilies f;
    static std::once_flag once;
    // call_once registers the files a single time, even when several threads draw text at once;
    // later calls only read f.
    std::call_once(once, [] {
        ensureGui();
        // The faces ship with Debian's fonts-dejavu-core; loading the files
        // themselves keeps pictures the same whatever else is installed.
        const char* dir = "/usr/share/fonts/truetype/dejavu/";
        struct {
            const char* file;
            QString* family;
        } faces[] = {{"DejaVuSerif.ttf", &f.serif}, {"DejaVuSans.ttf", &f.sans}, {"DejaVuSansMono.ttf", &f.mono}};
        // Each family name is taken from the loaded file itself, so the name requested later is
        // the one Qt registered.
        for (auto& face : faces) {
            int id = QFontDatabase::addApplicationFont(QString::fromLatin1(dir) + QString::fromLatin1(face.file));
            if (id >= 0) {
                QStringList fam = QFontDatabase::applicationFontFamilies(id);
                if (!fam.isEmpty()) *face.family = fam.first();
            }
        }
        // The bold files are registered for bold text; their family names are not read.
        QFontDatabase::addApplicationFont(QString::fromLatin1(dir) + "DejaVuSerif-Bold.ttf");
        QFontDatabase::addApplicationFont(QString::fromLatin1(dir) + "DejaVuSans-Bold.ttf");
        QFontDatabase::addApplicationFont(QString::fromLatin1(dir) + "DejaVuSansMono-Bold.ttf");
    });
    return f;
}

QString familyOf(const LOGFONTA& lf)
{
    const FontFamilies& f = families();
    std::string face = lf.lfFaceName;
    for (char& c : face) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (face.find("courier") != std::string::npos || face.find("mono") != std::string::npos) return f.mono;
    if (face.find("times") != std::string::npos || face.find("serif") != std::string::npos) return f.serif;
    if (!face.empty()) return f.sans;
    switch (lf.lfPitchAndFamily & 0xF0) {
    case FF_ROMAN: return f.serif;
    case FF_MODERN: return f.mono;
    default: return (lf.lfPitchAndFamily & 0x3) == FIXED_PITCH ? f.mono : f.sans;
    }
}

std::mutex gFontLock;

// (ascent + descent) / em of a face
double cellRatio(const QString& family, bool bold)
{
    // Measured once per face and weight, under gFontLock, and cached for the life of the process.
    static std::map<std::pair<QString, bool>, double> cache;
    std::lock_guard<std::mutex> g(gFontLock);
    auto key = std::make_pair(family, bold);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    QFont f(family);
    // Measured at 1000 pixels so that rounding of the metrics hardly matters: ascent 900 and
    // descent 250 would give 1.15.
    f.setPixelSize(1000);
    f.setBold(bold);
    QFontMetricsF m(f);
    double r = (m.ascent() + m.descent()) / 1000.0;
    // Values outside 0.5 to 3, NaN included, become 1.2.
    if (!(r > 0.5 && r < 3)) r = 1.2;
    cache[key] = r;
    return r;
}

}  // namespace

// The face and pixel size of a logical font under a vertical scale: a
// positive height is the cell (ascent + descent), a negative one the
// character height, both in logical units.
QFont qtFont(const LOGFONTA& lf, double scaleY)
{
    QString fam = familyOf(lf);
    // Weights from 600 up count as bold, lighter ones as normal.
    bool bold = lf.lfWeight >= 600;
    // A zero height means a 16-pixel cell whatever the scale. Other heights scale by |scaleY|, so
    // a flipped axis still gives a positive size.
    double h = lf.lfHeight == 0 ? 16.0 : std::abs(double(lf.lfHeight)) * std::abs(scaleY);
    // For example, lfHeight 20 at scale 1.5 is a 30-pixel cell, which with ratio 1.2 gives a
    // 25-pixel em; lfHeight -20 at scale 1 is a 20-pixel em.
    double em = lf.lfHeight > 0 || lf.lfHeight == 0 ? h / cellRatio(fam, bold) : h;
    QFont f(fam);
    // Kept at one pixel or more, so tiny scales still give a usable font.
    f.setPixelSize(std::max(1, int(std::lround(em))));
    f.setBold(bold);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    // With kerning off, a string's advance is the sum of its glyphs' advances.
    f.setKerning(false);
    return f;
}

QString layerText(const char* text, size_t size)
{
    // Decodes the bytes as UTF-8. If any sequence is invalid, the whole text is read as Latin-1
    // instead, one character per byte. A new stateless decoder on each call means no state carries
    // over between strings.
    QByteArrayView bytes(text, qsizetype(size));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : s;
}

SIZE measuredTextExtent(const DeviceContext& dc, const std::string& text)
{
    // Measures in device pixels with the scaled font and divides back by the scale, rounding up: a
    // 45.2-pixel width at scale 2 gives 23 logical units. A zero scale leaves the pixel values as
    // they are.
    QFontMetricsF fm(qtFont(dc.st.font, dc.scaleY()));
    const double w = fm.horizontalAdvance(layerText(text.data(), text.size()));
    const double h = fm.ascent() + fm.descent();
    const double sx = std::abs(dc.scaleX()), sy = std::abs(dc.scaleY());
    return SIZE{LONG(std::ceil(sx > 0 ? w / sx : w)), LONG(std::ceil(sy > 0 ? h / sy : h))};
}

namespace {

// ---------------------------------------------------------------- the raster context

class RasterDC : public DeviceContext {
public:
    // Set only for window contexts, together with surface; flush reports changes to this window.
    HWND hwnd = nullptr;
    // image() prefers the surface, so a window context never draws into a bitmap. Memory contexts
    // get their bitmap from selectBitmap.
    std::shared_ptr<Surface> surface;
    std::shared_ptr<BitmapData> bitmap;
    // Only memory contexts accept a bitmap in selectBitmap.
    bool bMemory = false;
    // In device pixels, with right and bottom inclusive. bounds() cuts it to the image, and no
    // value means the whole image.
    std::optional<QRect> clip;

    QImage* image() { return surface ? &surface->image : bitmap ? &bitmap->image : nullptr; }
    // The lock of whichever image is drawn into; null when there is no image.
    std::recursive_mutex* mutex() { return surface ? &surface->lock : bitmap ? &bitmap->lock : nullptr; }

    void beginBatch() override
    {
        // Holds the image's lock for the whole batch, so other threads never see it half drawn,
        // and stops touched() from reporting until the outermost endBatch. Because the mutex is
        // recursive, each drawing call can lock it again inside the batch.
        if (std::recursive_mutex* m = mutex()) {
            m->lock();
            batchLocks.push_back(m);
        }
        nBatch++;
    }
    void endBatch() override
    {
        // Reports the gathered change once the count reaches zero, then releases the last lock
        // taken, if any.
        if (nBatch > 0) nBatch--;
        if (nBatch == 0) flush();
        if (!batchLocks.empty()) {
            batchLocks.back()->unlock();
            batchLocks.pop_back();
        }
    }

    void lineTo(int x, int y) override;
    void rectangle(int l, int t, int r, int b) override;
    void ellipse(int l, int t, int r, int b) override;
    bool smallEllipse(QImage& img, const QRect& box);
    void arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    void polygon(const POINT* p, int n) override;
    void fillRect(const RECT& r, const BrushDesc& b) override;
    void textOut(int x, int y, UINT options, const RECT* rect, const std::string& text) override;
    bool textExtent(const std::string& text, SIZE* size) override
    {
        *size = measuredTextExtent(*this, text);
        return true;
    }

    // Rounds halves up: 2.5 gives 3 and -2.5 gives -2.
    int dx(double x) const { return int(std::floor(toDeviceX(x) + 0.5)); }
    int dy(double y) const { return int(std::floor(toDeviceY(y) + 0.5)); }
    // The area drawing may touch: the clip inside the image, or the whole image.
    QRect bounds(QImage& img) const { return clip ? clip->intersected(img.rect()) : img.rect(); }

    void touched(const QRect& r)
    {
        // Gathers the changed area; outside a batch it is reported at once.
        dirty = dirty.united(r);
        if (nBatch == 0) flush();
    }

    void flush()
    {
        // Only window contexts report, as an exclusive RECT: changed pixels 0..9 across give right
        // 10. Memory contexts just drop the area.
        if (dirty.isEmpty()) return;
        QRect d = dirty;
        dirty = QRect();
        if (surface && hwnd) backend().surfaceChanged(hwnd, RECT{d.left(), d.top(), d.right() + 1, d.bottom() + 1});
    }

    int penWidth() const
    {
        // Scales the logical width by |scaleX| and rounds it, never going under one pixel; a width
        // of 0 or less is one pixel. Width 3 at scale 0.5 is lround(1.5), which is 2 pixels.
        if (st.pen.width <= 0) return 1;
        return std::max(1, int(std::lround(st.pen.width * std::abs(scaleX()))));
    }
    bool hasPen() const { return st.pen.style != PS_NULL; }
    bool hasBrush() const { return st.brush.style != BS_NULL; }

    // Runs a QPainter drawing under the context's raster operation: straight
    // onto the image for R2_COPYPEN, else through a mask whose pixels are then
    // combined one by one, so each pixel is touched once per drawing.
    template <class Draw>
    void paintWithRop(QImage& img, COLORREF colour, const QRect& area, Draw draw)
    {
        // r is the drawing's area cut to the clip and the image; when nothing is left, there is no
        // work and no report.
        QRect r = area.intersected(bounds(img));
        if (r.isEmpty()) return;
        if (st.rop2 == R2_COPYPEN) {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing, false);
            // The painter clip keeps copy-mode drawing inside the clip; the area only limits what
            // is reported.
            if (clip) p.setClipRect(*clip);
            draw(p, QColor(toRgb(colour)));
        } else {
            // The mask covers r only, shifted so that r's corner is its origin; pixels outside r
            // cannot change, which is how the clip holds on this path.
            QImage mask(r.size(), QImage::Format_ARGB32);
            mask.fill(0);
            {
                QPainter p(&mask);
                p.setRenderHint(QPainter::Antialiasing, false);
                p.translate(-r.left(), -r.top());
                // The mask's colour is never read; only its coverage matters.
                draw(p, QColor(Qt::black));
            }
            uint32_t P = toRgb(colour) & 0xFFFFFF;
            for (int yy = 0; yy < r.height(); yy++) {
                const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(yy));
                QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(yy + r.top())) + r.left();
                // With antialiasing off, a pixel counts as covered when its alpha reaches half. It
                // then gets rop2 of pen and destination, with alpha set opaque.
                for (int xx = 0; xx < r.width(); xx++)
                    if (qAlpha(m[xx]) >= 128) d[xx] = 0xFF000000u | (rop2(st.rop2, P, d[xx] & 0xFFFFFF) & 0xFFFFFF);
            }
        }
        touched(r);
    }

    // Cuts the segment to the rectangle r (Liang-Barsky). Ends inside r stay as
    // they are, so the end pixel is still left out; false when nothing is left.
    static bool clipLongLine(const QRect& r, int& x0, int& y0, int& x1, int& y1)
    {
        double t0 = 0.0, t1 = 1.0;
        const double dx = double(x1) - x0, dy = double(y1) - y0;
        // Each edge gives the parameter where the line crosses it: entering edges (p < 0) raise
        // t0, and leaving edges lower t1. A line parallel to an edge (p of 0) survives only if it
        // lies on the inner side, and t0 passing t1 means the line misses r.
        auto edge = [&](double p, double q) {
            if (p == 0.0) return q >= 0.0;
            double t = q / p;
            if (p < 0.0) {
                if (t > t1) return false;
                if (t > t0) t0 = t;
            } else {
                if (t < t0) return false;
                if (t < t1) t1 = t;
            }
            return true;
        };
        if (!edge(-dx, x0 - double(r.left())) || !edge(dx, double(r.right()) - x0) ||
            !edge(-dy, y0 - double(r.top())) || !edge(dy, double(r.bottom()) - y0))
            return false;
        // Both new ends are computed from the saved start, so moving x0 cannot shift x1.
        const int ax = x0, ay = y0;
        if (t1 < 1.0) {
            x1 = int(std::lround(ax + t1 * dx));
            y1 = int(std::lround(ay + t1 * dy));
        }
        if (t0 > 0.0) {
            x0 = int(std::lround(ax + t0 * dx));
            y0 = int(std::lround(ay + t0 * dy));
        }
        return true;
    }

    // One-pixel lines as Bresenham draws them, without the end pixel.
    void thinLine(QImage& img, int x0, int y0, int x1, int y1)
    {
        // Pixels outside the bounds are also skipped one by one below; these tests only spare the
        // walk.
        QRect b = bounds(img);
        // A line wholly beside the image sets no pixel.
        if ((x0 < b.left() && x1 < b.left()) || (x0 > b.right() && x1 > b.right()) ||
            (y0 < b.top() && y1 < b.top()) || (y0 > b.bottom() && y1 > b.bottom()))
            return;
        // A very long line (a point mapped far off the picture) is cut to the
        // image first, so it costs its visible length and not its full length.
        const long kLong = 16384;
        if (std::labs(long(x1) - x0) > kLong || std::labs(long(y1) - y0) > kLong) {
            // The cut uses bounds grown by two pixels, so the cut ends lie outside the visible
            // area and the left-out end pixel is never a visible one.
            if (!clipLongLine(b.adjusted(-2, -2, 2, 2), x0, y0, x1, y1)) return;
        }
        uint32_t P = toRgb(st.pen.color) & 0xFFFFFF;
        // Bresenham with ady negative, so err = adx + ady starts as the error of the first step.
        // From (0,0) to (3,1), it sets (0,0), (1,0) and (2,1), then stops on (3,1) without setting
        // it.
        int adx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        int ady = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = adx + ady;
        uchar* bits = img.bits();
        qsizetype bpl = img.bytesPerLine();
        QRect hit;
        // The walk stops on the end point, so a zero-length line sets nothing.
        while (x0 != x1 || y0 != y1) {
            if (b.contains(x0, y0)) {
                // Writes through the raw bits, which takes 32-bit pixels, as newSurface, newBitmap
                // and loadBitmapData create.
                QRgb* px = reinterpret_cast<QRgb*>(bits + y0 * bpl) + x0;
                *px = 0xFF000000u | (rop2(st.rop2, P, *px & 0xFFFFFF) & 0xFFFFFF);
                // Only pixels actually set go into the reported area.
                hit = hit.united(QRect(x0, y0, 1, 1));
            }
            int e2 = 2 * err;
            if (e2 >= ady) {
                err += ady;
                x0 += sx;
            }
            if (e2 <= adx) {
                err += adx;
                y0 += sy;
            }
        }
        if (!hit.isEmpty()) touched(hit);
    }

    QPen qpen(const QColor& c) const
    {
        // One-pixel pens are cosmetic with width 0, which Qt draws one pixel wide whatever the
        // transform; wider pens get round ends and joins. Dash styles map to Qt's, and any other
        // style stays solid.
        QPen pen(c);
        int w = penWidth();
        if (w <= 1) {
            pen.setWidth(0);
            pen.setCosmetic(true);
        } else {
            pen.setWidth(w);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
        }
        switch (st.pen.style) {
        case PS_DASH: pen.setStyle(Qt::DashLine); break;
        case PS_DOT: pen.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
        default: break;
        }
        return pen;
    }

    QRect normalized(int l, int t, int r, int b) const
    {
        // Maps both corners, orders them, and leaves the right and bottom edges out: logical
        // (0,0)-(10,5) at scale 1 covers pixels 0..9 by 0..4. Equal corners give an empty
        // rectangle.
        int L = dx(l), T = dy(t), R = dx(r), B = dy(b);
        if (L > R) std::swap(L, R);
        if (T > B) std::swap(T, B);
        return QRect(QPoint(L, T), QPoint(R - 1, B - 1));  // right and bottom excluded
    }

private:
    // Depth of nested batches; batchLocks holds one entry for each beginBatch that found a lock.
    int nBatch = 0;
    std::vector<std::recursive_mutex*> batchLocks;
    // Union of the areas changed since the last flush, in device pixels.
    QRect dirty;
};

// Locks m for its lifetime, or holds no lock when m is null.
struct Locked {
    std::unique_lock<std::recursive_mutex> g;
    explicit Locked(std::recursive_mutex* m) : g(m ? std::unique_lock<std::recursive_mutex>(*m)
                                                  : std::unique_lock<std::recursive_mutex>()) {}
};

void RasterDC::lineTo(int x, int y)
{
    Locked lk(mutex());
    QImage* img = image();
    if (!img || img->isNull() || !hasPen()) return;
    // Draws from the current position to (x, y) in device pixels. Solid one-pixel pens go through
    // thinLine, which applies the raster operation per pixel and leaves the end pixel out. Other
    // pens are drawn by QPainter through paintWithRop, with the area widened by the pen so thick
    // ends are not cut.
    int x0 = dx(st.cpX), y0 = dy(st.cpY), x1 = dx(x), y1 = dy(y);
    if (penWidth() <= 1 && st.pen.style == PS_SOLID) {
        thinLine(*img, x0, y0, x1, y1);
        return;
    }
    int w = penWidth();
    QRect area = QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1)))
                     .adjusted(-w, -w, w, w);
    paintWithRop(*img, st.pen.color, area, [&](QPainter& p, const QColor& c) {
        p.setPen(qpen(c));
        p.drawLine(x0, y0, x1, y1);
    });
}

void RasterDC::rectangle(int l, int t, int r, int b)
{
    Locked lk(mutex());
    QImage* img = image();
    if (!img || img->isNull()) return;
    QRect box = normalized(l, t, r, b);
    if (box.width() <= 0 || box.height() <= 0) return;
    int w = penWidth();
    // The brush fills the box, then the pen strokes the outline inside it; each is its own pass,
    // so a raster operation applies to fill and edge separately.
    if (hasBrush()) {
        paintWithRop(*img, st.brush.color, box, [&](QPainter& p, const QColor& c) { p.fillRect(box, c); });
    }
    if (hasPen()) {
        paintWithRop(*img, st.pen.color, box.adjusted(-w, -w, w, w), [&](QPainter& p, const QColor& c) {
            p.setPen(qpen(c));
            p.setBrush(Qt::NoBrush);
            // A cosmetic pen's rectangle reaches one pixel past its size, so the box is shrunk by
            // one to end on its last pixel. A wide pen is inset by half its width so the whole
            // stroke stays inside the box.
            if (w <= 1)
                p.drawRect(box.adjusted(0, 0, -1, -1));
            else
                p.drawRect(QRectF(box).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0));
        });
    }
}

// Small ellipses with a one-pixel solid pen (the plot symbols, thousands per
// picture) are set pixel by pixel from their row spans: starting a painter
// for each would cost several times the drawing itself.
bool RasterDC::smallEllipse(QImage& img, const QRect& box)
{
    const int kMaxSide = 64;
    // Larger boxes, and wide or dashed pens, go back to QPainter.
    if (box.width() > kMaxSide || box.height() > kMaxSide) return false;
    if (hasPen() && (penWidth() > 1 || st.pen.style != PS_SOLID)) return false;
    int n = box.height();
    // Row k+1 holds the span of box row k. Rows 0 and n+1 hold the empty span 1..0, so every pixel
    // of the first and last box rows is an edge pixel.
    int start[kMaxSide + 2], end[kMaxSide + 2];  // rows -1..n, empty outside
    double cx = box.left() + (box.width() - 1) / 2.0, cy = box.top() + (box.height() - 1) / 2.0;
    double a = box.width() / 2.0, bb = box.height() / 2.0;
    start[0] = 1, end[0] = 0;
    start[n + 1] = 1, end[n + 1] = 0;
    for (int k = 0; k < n; k++) {
        double v = (box.top() + k - cy) / bb;
        // Half the ellipse's width at the row's centre, clamped at zero; the 1e-9 keeps exact
        // boundary pixels in. A 3 by 3 box at the origin gives the span 0..2 on every row, so
        // eight edge pixels and one interior pixel.
        double hw = a * std::sqrt(std::max(0.0, 1.0 - v * v));
        int x0 = int(std::ceil(cx - hw - 1e-9)), x1 = int(std::floor(cx + hw + 1e-9));
        x0 = std::max(x0, box.left());
        x1 = std::min(x1, box.right());
        start[k + 1] = x0, end[k + 1] = x1;
    }
    QRect lim = bounds(img);
    uchar* bits = img.bits();
    qsizetype bpl = img.bytesPerLine();
    auto put = [&](int x, int y, uint32_t P) {
        if (!lim.contains(x, y)) return;
        QRgb* px = reinterpret_cast<QRgb*>(bits + y * bpl) + x;
        *px = 0xFF000000u | (rop2(st.rop2, P, *px & 0xFFFFFF) & 0xFFFFFF);
    };
    bool bPen = hasPen(), bBrush = hasBrush();
    uint32_t penRgb = toRgb(st.pen.color) & 0xFFFFFF, brushRgb = toRgb(st.brush.color) & 0xFFFFFF;
    for (int k = 1; k <= n; k++) {
        int y = box.top() + k - 1;
        for (int x = start[k]; x <= end[k]; x++) {
            // A pixel with a neighbour outside the shape belongs to the outline.
            bool bEdge = x == start[k] || x == end[k] || x < start[k - 1] || x > end[k - 1] ||
                         x < start[k + 1] || x > end[k + 1];
            // Without a pen, every pixel takes the brush; without a brush, the inside is left
            // alone.
            if (bEdge && bPen)
                put(x, y, penRgb);
            else if (bBrush)
                put(x, y, brushRgb);
        }
    }
    // The whole box is reported, even where no pixel changed.
    touched(box.intersected(lim));
    return true;
}

void RasterDC::ellipse(int l, int t, int r, int b)
{
    Locked lk(mutex());
    QImage* img = image();
    if (!img || img->isNull()) return;
    QRect box = normalized(l, t, r, b);
    if (box.width() <= 0 || box.height() <= 0) return;
    // Small cases are set directly. The rest are filled with the brush and then stroked with the
    // pen, each through paintWithRop.
    if (smallEllipse(*img, box)) return;
    int w = penWidth();
    if (hasBrush()) {
        paintWithRop(*img, st.brush.color, box, [&](QPainter& p, const QColor& c) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QRectF(box));
        });
    }
    if (hasPen()) {
        paintWithRop(*img, st.pen.color, box.adjusted(-w, -w, w, w), [&](QPainter& p, const QColor& c) {
            p.setPen(qpen(c));
            p.setBrush(Qt::NoBrush);
            // The outline box ends one pixel early, as rectangle's one-pixel case does.
            p.drawEllipse(box.adjusted(0, 0, -1, -1));
        });
    }
}

void RasterDC::arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Locked lk(mutex());
    QImage* img = image();
    if (!img || img->isNull() || !hasPen()) return;
    QRect box = normalized(l, t, r, b);
    if (box.width() <= 0 || box.height() <= 0) return;
    // Angles run from the box centre to the mapped radial points, with y negated so they turn
    // counter-clockwise as seen on screen; Qt takes them in sixteenths of a degree. A start at the
    // right (0°) and an end at the top (90°) give drawArc start 0 and span 1440.
    double cx = box.left() + box.width() / 2.0, cy = box.top() + box.height() / 2.0;
    auto angle = [&](int x, int y) { return std::atan2(-(dy(y) - cy), dx(x) - cx) * 180.0 / M_PI; };
    double a0 = angle(xs, ys), a1 = angle(xe, ye);
    double span = a1 - a0;
    while (span <= 0) span += 360.0;  // counter-clockwise; equal rays give the full ellipse
    int w = penWidth();
    paintWithRop(*img, st.pen.color, box.adjusted(-w, -w, w, w), [&](QPainter& p, const QColor& c) {
        p.setPen(qpen(c));
        p.drawArc(box.adjusted(0, 0, -1, -1), int(std::lround(a0 * 16)), int(std::lround(span * 16)));
    });
}

void RasterDC::polygon(const POINT* pts, int n)
{
    Locked lk(mutex());
    QImage* img = image();
    // Fewer than two points draw nothing; brush and pen share the bounding area widened by the
    // pen.
    if (!img || img->isNull() || n < 2) return;
    QPolygon poly;
    for (int i = 0; i < n; i++) poly << QPoint(dx(pts[i].x), dy(pts[i].y));
    int w = penWidth();
    QRect area = poly.boundingRect().adjusted(-w, -w, w, w);
    if (hasBrush()) {
        paintWithRop(*img, st.brush.color, area, [&](QPainter& p, const QColor& c) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            // Odd-even filling leaves overlapping parts of a self-crossing polygon unfilled, and
            // drawPolygon closes the outline back to the first point.
            p.drawPolygon(poly, Qt::OddEvenFill);
        });
    }
    if (hasPen()) {
        paintWithRop(*img, st.pen.color, area, [&](QPainter& p, const QColor& c) {
            p.setPen(qpen(c));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(poly, Qt::OddEvenFill);
        });
    }
}

void RasterDC::fillRect(const RECT& r, const BrushDesc& b)
{
    Locked lk(mutex());
    QImage* img = image();
    // Fills with the brush colour directly, without the raster operation or the pen; the box is
    // normalised and cut to the clip and the image first. A null brush draws nothing.
    if (!img || img->isNull() || b.style == BS_NULL) return;
    QRect box = normalized(r.left, r.top, r.right, r.bottom).intersected(bounds(*img));
    if (box.isEmpty()) return;
    QPainter p(img);
    p.fillRect(box, QColor(toRgb(b.color)));
    p.end();
    touched(box);
}

void RasterDC::textOut(int x, int y, UINT options, const RECT* rect, const std::string& text)
{
    Locked lk(mutex());
    QImage* img = image();
    if (!img || img->isNull()) return;
    // Text is placed at a reference point: (x, y), or the current position with TA_UPDATECP. The
    // alignment shifts the text from that point in device pixels before the rotation is applied.
    QFont font = qtFont(st.font, scaleY());
    QFontMetricsF fm(font);
    QString s = layerText(text.data(), text.size());
    double w = fm.horizontalAdvance(s);
    double asc = fm.ascent(), desc = fm.descent();
    // lfEscapement is in tenths of a degree, so 900 runs the text upward.
    double angle = st.font.lfEscapement / 10.0;  // counter-clockwise
    UINT a = st.textAlign;
    bool updateCP = (a & TA_UPDATECP) != 0;
    // TA_CENTER shares a bit with TA_RIGHT, so it is tested in full first; TA_BASELINE and
    // TA_BOTTOM are handled the same way. Top alignment moves the baseline down by the ascent.
    double ax = (a & TA_CENTER) == TA_CENTER ? -w / 2 : (a & TA_RIGHT) ? -w : 0.0;
    double ay = (a & TA_BASELINE) == TA_BASELINE ? 0.0 : (a & TA_BOTTOM) ? -desc : asc;
    double refX = updateCP ? toDeviceX(st.cpX) : dx(x);
    double refY = updateCP ? toDeviceY(st.cpY) : dy(y);
    // The current position is kept in fractions, so it is rounded here the way dx and dy round
    // coordinates.
    if (updateCP) {
        refX = std::floor(refX + 0.5);
        refY = std::floor(refY + 0.5);
    }

    QRect area;
    {
        QPainter p(img);
        if (clip) p.setClipRect(*clip);
        QRect opaqueRect;
        if (rect) {
            opaqueRect = normalized(rect->left, rect->top, rect->right, rect->bottom);
            // ETO_OPAQUE fills the given rectangle with the background colour, even beyond the
            // text. ETO_CLIPPED limits the text to that rectangle, inside any device clip.
            if (options & ETO_OPAQUE) {
                p.fillRect(opaqueRect, QColor(toRgb(st.bkColor)));
                area = opaqueRect;
            }
            if (options & ETO_CLIPPED) p.setClipRect(opaqueRect, clip ? Qt::IntersectClip : Qt::ReplaceClip);
        }
        p.translate(refX, refY);
        // Qt turns clockwise on a y-down device, hence the minus for a counter-clockwise
        // escapement.
        p.rotate(-angle);
        QRectF cell(ax, ay - asc, w, asc + desc);
        // An opaque background covers only the text cell: the advance by ascent plus descent.
        if (st.bkMode == OPAQUE) p.fillRect(cell, QColor(toRgb(st.bkColor)));
        p.setFont(font);
        p.setPen(QColor(toRgb(st.textColor)));
        p.drawText(QPointF(ax, ay), s);
        // The reported area is the rotated cell's bounds plus one pixel each way, joined with any
        // opaque rectangle.
        area = area.united(p.transform().mapRect(cell).toAlignedRect().adjusted(-1, -1, 1, 1));
    }
    if (updateCP) {
        // The current position moves by the advance along the rotated baseline. Left-aligned text
        // 40 pixels wide at angle 0 moves it 40 pixels right; centred text leaves it in place;
        // right-aligned text moves it back by the width.
        double adv = (a & TA_CENTER) == TA_CENTER ? 0.0 : (a & TA_RIGHT) ? -w : w;
        double rad = angle * M_PI / 180.0;
        st.cpX = toLogicalX(refX + adv * std::cos(rad));
        st.cpY = toLogicalY(refY - adv * std::sin(rad));
    }
    touched(area.intersected(bounds(*img)));
}

void clipTo(QRect& dst, QPoint& srcPos, const QRect& dstBounds, const QRect& srcBounds)
{
    // Cuts a copy to both images while keeping destination and source in step. Destination (-5,0)
    // 20 by 10 in a 100 by 100 image, from source (0,0), becomes (0,0) 15 by 10 from source (5,0).
    // The result is then cut to the source image, and the destination is shifted by the same
    // amount.
    QRect d = dst.intersected(dstBounds);
    srcPos += d.topLeft() - dst.topLeft();
    dst = d;
    QRect s(srcPos, dst.size());
    QRect sc = s.intersected(srcBounds);
    dst = QRect(dst.topLeft() + (sc.topLeft() - s.topLeft()), sc.size());
    srcPos = sc.topLeft();
}

QString formatOf(const char* path)
{
    // Only the last four characters count, without case: x.BMP gives BMP, and every other name,
    // a.jpg included, gives PNG.
    std::string p = path;
    std::string ext = p.size() >= 4 ? p.substr(p.size() - 4) : "";
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".bmp" ? QStringLiteral("BMP") : QStringLiteral("PNG");
}

bool saveImage(const QImage& img, const char* path)
{
    if (!path) return false;
    // BMP pictures are 24-bit colour, as a screenshot is.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool bBmp = formatOf(mapPath(path).c_str()) == "BMP";
    // The picture is encoded in memory first, so a failure to encode leaves any file on disk as it
    // was.
    if (!(bBmp ? img.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP") : img.save(&buffer, "PNG")))
        return false;
    // The path stays bytes (no text conversion of a name that is no UTF-8),
    // and the picture is a new file renamed into place: a link or FIFO of
    // its name is replaced.
    return writeStreamReplacing(path, [&](FILE* f) { std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f); });
}

}  // namespace

// ---------------------------------------------------------------- factories

std::shared_ptr<Surface> newSurface(int width, int height)
{
    auto s = std::make_shared<Surface>();
    // Starts white and at least 1 by 1 pixel.
    s->image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    s->image.fill(Qt::white);
    return s;
}

void resizeSurface(Surface& s, int width, int height)
{
    // Keeps the old picture at the top-left corner: a larger size adds white, and a smaller one
    // cuts off the right and bottom. The swap happens under the surface lock, so no drawing sees
    // it half done.
    std::lock_guard<std::recursive_mutex> g(s.lock);
    QImage img(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.drawImage(0, 0, s.image);
    }
    s.image = img;
}

bool saveSurface(Surface& s, const char* path)
{
    // The image is copied under the lock and encoded afterwards, so drawing is held up only for
    // the copy.
    QImage copy;
    {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        copy = s.image.copy();
    }
    return saveImage(copy, path);
}

DeviceContext* newWindowDC(HWND h, std::shared_ptr<Surface> s)
{
    // A window context draws on the shared surface; contexts that share one are serialised by its
    // lock.
    auto* dc = new RasterDC;
    dc->hwnd = h;
    dc->surface = std::move(s);
    return dc;
}

DeviceContext* newMemoryDC()
{
    // A memory context draws nothing until selectBitmap gives it a bitmap.
    auto* dc = new RasterDC;
    dc->bMemory = true;
    return dc;
}

std::shared_ptr<BitmapData> newBitmap(int width, int height)
{
    auto b = std::make_shared<BitmapData>();
    // A one-pixel bitmap starts white and any other size black; a size QImage cannot make, such as
    // zero, gives null.
    b->image = QImage(width, height, QImage::Format_RGB32);
    if (b->image.isNull()) return nullptr;
    b->image.fill(width == 1 && height == 1 ? Qt::white : Qt::black);
    return b;
}

bool saveBitmapData(BitmapData& b, const char* path)
{
    QImage copy;
    {
        std::lock_guard<std::recursive_mutex> g(b.lock);
        copy = b.image.copy();
    }
    return saveImage(copy, path);
}

std::shared_ptr<BitmapData> loadBitmapData(const char* path, int* pWidth, int* pHeight)
{
    // Reads any format Qt's image readers know, from the mapped path taken as local 8-bit, and
    // converts it to 32-bit RGB; the size outputs may be null.
    QImage img(QString::fromLocal8Bit(mapPath(path).c_str()));
    if (img.isNull()) return nullptr;
    auto b = std::make_shared<BitmapData>();
    b->image = img.convertToFormat(QImage::Format_RGB32);
    if (pWidth) *pWidth = b->image.width();
    if (pHeight) *pHeight = b->image.height();
    return b;
}

bool selectBitmap(DeviceContext* dc, const std::shared_ptr<BitmapData>& b)
{
    auto* r = dynamic_cast<RasterDC*>(dc);
    // Only memory contexts take a bitmap, and a null bitmap is refused. The previous bitmap is
    // replaced, and the shared pointer keeps the new one alive while it is selected.
    if (!r || !r->bMemory || !b) return false;
    r->bitmap = b;
    return true;
}

bool isMemoryDC(DeviceContext* dc)
{
    auto* r = dynamic_cast<RasterDC*>(dc);
    return r && r->bMemory;
}

BOOL bitBlt(DeviceContext* dst0, int x, int y, int cx, int cy, DeviceContext* src0, int x1, int y1, DWORD rop)
{
    auto* dst = dynamic_cast<RasterDC*>(dst0);
    auto* src = dynamic_cast<RasterDC*>(src0);
    if (!dst) return FALSE;
    // Both images are locked for the copy in address order, so two threads copying in opposite
    // directions cannot each hold one lock while waiting for the other. A context copying onto
    // itself locks only once.
    std::recursive_mutex* m1 = dst->mutex();
    std::recursive_mutex* m2 = src ? src->mutex() : nullptr;
    if (m1 == m2) m2 = nullptr;
    if (m1 && m2 && m2 < m1) std::swap(m1, m2);  // one order for every pair
    Locked l1(m1), l2(m2);
    QImage* di = dst->image();
    if (!di || di->isNull()) return FALSE;
    int X = dst->dx(x), Y = dst->dy(y);
    // The size is scaled by the destination's transform, and the source start is mapped by the
    // source's own transform; pixels are then copied one to one, not resampled.
    int W = int(std::lround(cx * dst->scaleX())), H = int(std::lround(cy * dst->scaleY()));
    QRect d(X, Y, W, H);
    // A negative extent is turned around.
    d = d.normalized();
    // BLACKNESS and WHITENESS need no source and fill only within the clip and the image.
    if (rop == BLACKNESS || rop == WHITENESS) {
        QRect r = d.intersected(dst->bounds(*di));
        QPainter p(di);
        p.fillRect(r, rop == BLACKNESS ? Qt::black : Qt::white);
        p.end();
        dst->touched(r);
        return TRUE;
    }
    if (!src) return FALSE;
    QImage* si = src->image();
    if (!si || si->isNull()) return FALSE;
    QPoint sp(src->dx(x1), src->dy(y1));
    clipTo(d, sp, dst->bounds(*di), si->rect());
    // Nothing left after clipping still counts as success.
    if (d.isEmpty()) return TRUE;
    // Copying within one image takes the part first, so overlapping areas read the old pixels.
    if (si == di) {
        QImage part = si->copy(QRect(sp, d.size()));
        QPainter p(di);
        p.setCompositionMode(rop == SRCINVERT ? QPainter::RasterOp_SourceXorDestination
                                              : QPainter::CompositionMode_Source);
        p.drawImage(d.topLeft(), part);
    } else {
        for (int r = 0; r < d.height(); r++) {
            const QRgb* s = reinterpret_cast<const QRgb*>(si->constScanLine(sp.y() + r)) + sp.x();
            QRgb* t = reinterpret_cast<QRgb*>(di->scanLine(d.top() + r)) + d.left();
            // SRCINVERT xors with the source, and any other operation copies it; alpha is forced
            // opaque either way.
            if (rop == SRCINVERT)
                for (int c = 0; c < d.width(); c++) t[c] = 0xFF000000u | ((t[c] ^ s[c]) & 0xFFFFFF);
            else
                for (int c = 0; c < d.width(); c++) t[c] = 0xFF000000u | s[c];
        }
    }
    dst->touched(d);
    return TRUE;
}

COLORREF pixelAt(DeviceContext* dc0, int x, int y)
{
    auto* dc = dynamic_cast<RasterDC*>(dc0);
    // Returns CLR_INVALID for a context that is not a raster one or for a point outside the image;
    // the clip is not consulted.
    if (!dc) return CLR_INVALID;
    Locked lk(dc->mutex());
    QImage* img = dc->image();
    int X = dc->dx(x), Y = dc->dy(y);
    if (!img || !img->rect().contains(X, Y)) return CLR_INVALID;
    return toColorRef(img->pixel(X, Y));
}

void setDeviceClip(DeviceContext* dc0, const RECT* r)
{
    auto* dc = dynamic_cast<RasterDC*>(dc0);
    // The rectangle is in device pixels and is not mapped; its exclusive right and bottom become
    // QRect's inclusive ones. Null removes the clip, and contexts that are not raster ones are
    // left alone.
    if (!dc) return;
    if (r)
        dc->clip = QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1));
    else
        dc->clip.reset();
}

bool renderMetaFileImage(HMETAFILE h, int width, int height, const char* path)
{
    MetaFileData* m = metaFile(h);
    // Plays a metafile into a fresh white bitmap of the given size and saves it. The mapping
    // stretches the metafile's recorded window extent, or the image size when none is recorded,
    // onto the image: an extent of 1000 by 500 drawn at 200 by 100 scales by 0.2.
    if (!m) return false;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, width, height);
    if (!bmp) {
        DeleteDC(dc);
        return false;
    }
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetMapMode(dc, MM_ANISOTROPIC);
    SIZE ext = m->windowExt.cx ? m->windowExt : SIZE{width, height};
    SetWindowExtEx(dc, ext.cx, ext.cy, nullptr);
    SetViewportExtEx(dc, width, height, nullptr);
    PlayMetaFile(dc, h);
    bool ok = saveBitmapImage(bmp, path);
    // The bitmap is deselected before it and the context are deleted.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return ok;
}

}  // namespace win::detail
