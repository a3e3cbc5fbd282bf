// Draws the compiled-in pictures of the main window and its pages and writes
// them as 24-bit BMP files. Run through ./draw (which builds this file); the
// generated .bmp files are committed, so the product build never runs it.
//
// The layout of the background follows the main window's fixed geometry:
// the tab buttons sit at y 75-143 (x 320-650) with their captions at y 156,
// the pages at (230, 220) to about (717, 481), the status line at (90, 523)
// with dark text and the white version label at (456, 530). The hidden
// "Test Firmware" label (dark text) appears at (30, 30).
#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QTransform>

#include <cstdio>
#include <functional>

namespace {

// Colours of the scheme.
const QColor kTopDark(0x1e, 0x29, 0x36);
const QColor kBottomDark(0x10, 0x16, 0x1e);
const QColor kOrange(0xff, 0x8c, 0x1a);
const QColor kOrangeDeep(0xe8, 0x65, 0x00);
const QColor kCard(0xff, 0xff, 0xff); // the Drives page is white too
const QColor kCardBorder(0xa9, 0xb4, 0xc1);
const QColor kStrip(0xe6, 0xea, 0xef);
const QColor kInactiveGlyph(0xe4, 0xe8, 0xed);
const QColor kInactiveRim(0x4d, 0x5a, 0x69);

constexpr int kBgWidth = 800;
constexpr int kBgHeight = 575;
constexpr int kTabWidth = 77;
constexpr int kTabHeight = 94;
constexpr int kButtonSize = 35;

// Where the tab buttons are in the window (left edges; all at y 75, 56 x 68).
constexpr int kTabLefts[] = {320, 406, 500, 594};
constexpr int kTabTop = 75;

// Writes img as an uncompressed 24-bit bottom-up BMP (BITMAPINFOHEADER).
bool writeBmp24(const QImage& source, const QString& path) {
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    const int w = img.width();
    const int h = img.height();
    const int rowBytes = (w * 3 + 3) & ~3;
    const quint32 pixelBytes = static_cast<quint32>(rowBytes * h);
    QByteArray out;
    auto put16 = [&out](quint16 v) {
        out.append(char(v & 0xff));
        out.append(char(v >> 8));
    };
    auto put32 = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    };
    out.append("BM");
    put32(54 + pixelBytes); // file size
    put32(0);               // reserved
    put32(54);              // offset of the pixels
    put32(40);              // BITMAPINFOHEADER
    put32(static_cast<quint32>(w));
    put32(static_cast<quint32>(h)); // positive: bottom-up rows
    put16(1);                       // planes
    put16(24);                      // bits per pixel
    put32(0);                       // BI_RGB
    put32(pixelBytes);
    put32(3780); // 96 dpi
    put32(3780);
    put32(0);
    put32(0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int written = 0;
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(line[x])));
            out.append(char(qGreen(line[x])));
            out.append(char(qRed(line[x])));
            written += 3;
        }
        for (; written < rowBytes; ++written)
            out.append('\0');
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(out) == out.size();
}

QFont uiFont(int pixelSize, int weight, const char* family = "Liberation Sans") {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The product mark: a rounded orange square holding a small drive.
void drawMark(QPainter& p, QRectF r) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, kOrange);
    g.setColorAt(1, kOrangeDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, r.width() * 0.22, r.width() * 0.22);
    const QRectF body =
        r.adjusted(r.width() * 0.24, r.height() * 0.2, -r.width() * 0.24, -r.height() * 0.2);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(body, 3, 3);
    p.setBrush(kOrangeDeep);
    const qreal pin = body.width() / 9.0;
    for (int i = 0; i < 4; ++i)
        p.drawRect(
            QRectF(body.left() + pin * (1 + 2 * i), body.bottom() - pin * 1.4, pin, pin * 1.4));
    p.drawRoundedRect(
        QRectF(body.left() + pin, body.top() + pin, body.width() - 2 * pin, body.height() * 0.35),
        1.5, 1.5);
}

QImage drawBackground() {
    QImage img(kBgWidth, kBgHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Calm dark ground with a soft light behind the tabs.
    QLinearGradient ground(0, 0, 0, kBgHeight);
    ground.setColorAt(0, kTopDark);
    ground.setColorAt(1, kBottomDark);
    p.fillRect(img.rect(), ground);
    QRadialGradient glow(QPointF(485, 120), 420);
    glow.setColorAt(0, QColor(74, 112, 150, 70));
    glow.setColorAt(1, QColor(74, 112, 150, 0));
    p.fillRect(img.rect(), glow);

    // Light title band at the top (the test-mode label has dark text).
    QLinearGradient band(0, 0, 0, 56);
    band.setColorAt(0, QColor(0xf1, 0xf3, 0xf6));
    band.setColorAt(1, QColor(0xd9, 0xdf, 0xe6));
    p.fillRect(QRect(0, 0, kBgWidth, 56), band);
    p.fillRect(QRect(0, 56, kBgWidth, 2), kOrange);
    p.setPen(QColor(0x4a, 0x55, 0x62));
    QFont maker = uiFont(12, QFont::Bold);
    maker.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    p.setFont(maker);
    p.drawText(QRect(420, 18, 352, 22), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("KYT TECHNOLOGY"));

    // Product mark and name at the left of the header.
    drawMark(p, QRectF(40, 84, 54, 54));
    p.setPen(QColor(0xf4, 0xf6, 0xf8));
    p.setFont(uiFont(30, QFont::Bold));
    p.drawText(QRect(106, 80, 200, 36), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Ruvadur"));
    p.setPen(QColor(0x9a, 0xa7, 0xb6));
    QFont sub = uiFont(12, QFont::Normal);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(sub);
    p.drawText(QRect(108, 116, 190, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("SSD TOOLBOX"));

    // A quiet tray behind the four tabs and their captions.
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    p.setBrush(QColor(0, 0, 0, 55));
    p.drawRoundedRect(QRectF(302.5, 66.5, 368, 114), 10, 10);

    // The card the pages sit on, with a soft shadow.
    for (int i = 6; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawRoundedRect(QRectF(214 - i, 200 - i + 3, 526 + 2 * i, 300 + 2 * i), 9 + i, 9 + i);
    }
    p.setPen(QPen(kCardBorder, 1));
    p.setBrush(kCard);
    p.drawRoundedRect(QRectF(214.5, 200.5, 526, 300), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    QPainterPath accent;
    accent.addRoundedRect(QRectF(215, 201, 525, 8), 7.5, 7.5);
    QPainterPath cut;
    cut.addRect(QRectF(215, 205, 525, 10));
    p.drawPath(accent.subtracted(cut));

    // Bottom: a light strip for the status line (dark text), the version
    // label's white text sits on the dark ground to its right.
    p.fillRect(QRect(30, 508, 740, 1), QColor(255, 255, 255, 24));
    p.setPen(QPen(QColor(0xc2, 0xca, 0xd4), 1));
    p.setBrush(kStrip);
    p.drawRoundedRect(QRectF(80.5, 518.5, 370, 38), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawRoundedRect(QRectF(84, 527, 3, 21), 1.5, 1.5);
    p.end();
    return img;
}

// Glyphs are drawn as filled paths in a 48 x 48 box centred on the tile.
QPainterPath drivesGlyph() {
    QPainterPath body;
    body.addRoundedRect(QRectF(6, 2, 36, 44), 5, 5);
    QPainterPath holes;
    holes.addRoundedRect(QRectF(11, 7, 26, 15), 2.5, 2.5); // label window
    for (int i = 0; i < 5; ++i)
        holes.addRect(QRectF(11 + i * 5.5, 38, 3, 6)); // connector pins
    holes.addEllipse(QPointF(33, 30), 2.6, 2.6);       // activity light
    QPainterPath glyph = body.subtracted(holes);
    QPainterPath label;
    label.addRoundedRect(QRectF(14, 10, 20, 3), 1.5, 1.5);
    label.addRoundedRect(QRectF(14, 16, 13, 3), 1.5, 1.5);
    return glyph.united(label);
}

QPainterPath toolsGlyph() {
    // An open-ended wrench lying on the diagonal.
    QPainterPath head;
    head.addEllipse(QPointF(0, -15), 11, 11);
    QPainterPath jaw;
    jaw.addRect(QRectF(-4.5, -30, 9, 16));
    jaw.addEllipse(QPointF(0, -15), 4.5, 4.5);
    QPainterPath handle;
    handle.addRoundedRect(QRectF(-4.5, -8, 9, 34), 4.5, 4.5);
    QPainterPath tail;
    tail.addEllipse(QPointF(0, 22), 6.5, 6.5);
    QPainterPath hole;
    hole.addEllipse(QPointF(0, 22), 2.6, 2.6);
    QPainterPath wrench = head.subtracted(jaw).united(handle).united(tail).subtracted(hole);
    QTransform t;
    t.translate(24, 24);
    t.rotate(45);
    return t.map(wrench);
}

QPainterPath securityGlyph() {
    QPainterPath shield;
    shield.moveTo(24, 1);
    shield.cubicTo(31, 6, 37, 7, 44, 7);
    shield.cubicTo(44, 27, 38, 39, 24, 47);
    shield.cubicTo(10, 39, 4, 27, 4, 7);
    shield.cubicTo(11, 7, 17, 6, 24, 1);
    shield.closeSubpath();
    QPainterPath lockBody;
    lockBody.addRoundedRect(QRectF(15, 21, 18, 14), 2.5, 2.5);
    QPainterPath shackle;
    shackle.addRoundedRect(QRectF(17.5, 12, 13, 15), 6.5, 6.5);
    QPainterPath shackleHole;
    shackleHole.addRoundedRect(QRectF(20.5, 15, 7, 12), 3.5, 3.5);
    QPainterPath lock = lockBody.united(shackle.subtracted(shackleHole));
    QPainterPath keyhole;
    keyhole.addEllipse(QPointF(24, 26.5), 2.3, 2.3);
    keyhole.addRect(QRectF(23, 27, 2, 5));
    // The lock is cut out of the shield, with its keyhole left solid.
    return shield.subtracted(lock).united(keyhole);
}

QPainterPath detailsGlyph() {
    QPainterPath disc;
    disc.addEllipse(QPointF(24, 24), 22, 22);
    QPainterPath letter;
    letter.addEllipse(QPointF(24, 13.5), 3.6, 3.6);
    letter.addRoundedRect(QRectF(20.5, 20, 7, 17), 2, 2);
    letter.addRoundedRect(QRectF(17.5, 34, 13, 4), 1.5, 1.5);
    letter.addRoundedRect(QRectF(17.5, 20, 7, 4), 1.5, 1.5);
    return disc.subtracted(letter);
}

// One tab picture: a tile on the window's own ground (the button shows it
// edge to edge), the glyph orange and lit for the active tab, soft white and
// quiet for an inactive one.
QImage drawTab(const QImage& background, int tabIndex, const QPainterPath& glyph, bool active) {
    QImage img(kTabWidth, kTabHeight, QImage::Format_RGB32);
    // The ground under the button, scaled from its 56 x 68 on screen.
    const QImage under =
        background.copy(kTabLefts[tabIndex], kTabTop, 56, 68)
            .scaled(kTabWidth, kTabHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&img);
    p.drawImage(0, 0, under);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF tile(2.5, 2.5, kTabWidth - 5, kTabHeight - 5);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    if (active) {
        fill.setColorAt(0, QColor(0x3a, 0x33, 0x2c));
        fill.setColorAt(1, QColor(0x26, 0x22, 0x1f));
        p.setPen(QPen(kOrange, 2.5));
    } else {
        fill.setColorAt(0, QColor(0x2b, 0x36, 0x43));
        fill.setColorAt(1, QColor(0x1d, 0x25, 0x2f));
        p.setPen(QPen(kInactiveRim, 1.5));
    }
    p.setBrush(fill);
    p.drawRoundedRect(tile, 10, 10);

    if (active) {
        // Warm light from below and an indicator bar, as a lit tab.
        QRadialGradient warm(QPointF(kTabWidth / 2.0, kTabHeight - 8), 60);
        warm.setColorAt(0, QColor(255, 140, 26, 90));
        warm.setColorAt(1, QColor(255, 140, 26, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(warm);
        p.drawRoundedRect(tile.adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
        p.setBrush(kOrange);
        p.drawRoundedRect(QRectF(20, kTabHeight - 12, kTabWidth - 40, 4), 2, 2);
    }

    QTransform place;
    place.translate((kTabWidth - 48) / 2.0, 18);
    const QPainterPath shape = place.map(glyph);
    p.setPen(Qt::NoPen);
    if (active) {
        QLinearGradient g(0, 18, 0, 66);
        g.setColorAt(0, QColor(0xff, 0xa4, 0x3d));
        g.setColorAt(1, kOrangeDeep);
        p.setBrush(g);
    } else {
        p.setBrush(kInactiveGlyph);
    }
    p.drawPath(shape);
    p.end();
    return img;
}

// The action button of the pages: an orange key with a white arrow, on the
// light card colour.
QImage drawButton() {
    QImage img(kButtonSize, kButtonSize, QImage::Format_RGB32);
    img.fill(kCard);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF key(1.5, 1.5, kButtonSize - 3, kButtonSize - 3);
    QLinearGradient g(key.topLeft(), key.bottomLeft());
    g.setColorAt(0, QColor(0xff, 0x9f, 0x3a));
    g.setColorAt(1, kOrangeDeep);
    p.setPen(QPen(QColor(0xc4, 0x55, 0x00), 1));
    p.setBrush(g);
    p.drawRoundedRect(key, 7, 7);
    QPainterPath arrow;
    arrow.moveTo(10, 15.5);
    arrow.lineTo(18, 15.5);
    arrow.lineTo(18, 10);
    arrow.lineTo(26.5, 17.5);
    arrow.lineTo(18, 25);
    arrow.lineTo(18, 19.5);
    arrow.lineTo(10, 19.5);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    p.end();
    return img;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    bool ok = true;
    auto save = [&](const QImage& img, const char* name) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(name);
        if (!writeBmp24(img, path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ok = false;
        }
    };

    const QImage background = drawBackground();
    save(background, "KytBg.bmp");
    struct Tab {
        const char* name;
        QPainterPath (*glyph)();
    };
    const Tab tabs[] = {{"drives", drivesGlyph},
                        {"tools", toolsGlyph},
                        {"security", securityGlyph},
                        {"details", detailsGlyph}};
    for (int i = 0; i < 4; ++i) {
        const QPainterPath glyph = tabs[i].glyph();
        save(drawTab(background, i, glyph, true),
             QByteArray("orange_").append(tabs[i].name).append(".bmp").constData());
        save(drawTab(background, i, glyph, false),
             QByteArray("white_").append(tabs[i].name).append(".bmp").constData());
    }
    save(drawButton(), "button.bmp");
    return ok ? 0 : 1;
}
