// Text drawn through the cache of laid-out texts gives the very pixels
// QPainter::drawText gives, whatever the alignment, word wrap, the
// fractional place and size of the rectangle, the font, line feeds, tabs
// and a text too wide or too tall for it; texts the cache does not keep are
// drawn by drawText itself.

#include "text_layout_cache.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace kz::sheet {
namespace {

QImage painted(const std::function<void(QPainter &)> &paint)
{
    QImage image(240, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter);
    return image;
}

TEST(TextLayoutCache, DrawsTheSamePixelsAsDrawText)
{
    const QString texts[] = {QStringLiteral("Article 001"), QStringLiteral("12,50"), QStringLiteral("1 234,56 \u20ac"),
                             QStringLiteral("  blancs devant"), QStringLiteral("blancs derri\u00e8re  "),
                             QStringLiteral("\u00e9t\u00e9 \u00e0 Orl\u00e9ans, \u00e7a"), QStringLiteral("###"),
                             QStringLiteral("Une description bien trop longue pour sa cellule"),
                             QStringLiteral("R&D"), QStringLiteral("deux\nlignes"), QStringLiteral("trois\nlignes\r\nici"),
                             QStringLiteral("une\ttabulation"), QStringLiteral("\u05e9\u05dc\u05d5\u05dd abc"),
                             QStringLiteral("Un texte qui passe \u00e0 la ligne dans sa cellule, puis encore une fois")};
    const int horizontal[] = {0, Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft | Qt::TextWordWrap,
                              Qt::AlignRight | Qt::TextWordWrap, Qt::AlignHCenter | Qt::TextWordWrap};
    const int vertical[] = {0, Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    const QRectF rects[] = {{3, 2, 200, 16},       {3.25, 2.4, 80.3, 16.6}, {10.73, 7.5, 30, 12},
                            {0.5, 0.5, 120.5, 30.2}, {2.2, 1.6, 90.4, 55.3}};
    std::vector<QFont> fonts;
    for (const int pixels : {11, 13, 16}) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(pixels);
        fonts.push_back(font);
    }
    // Sizes in points give fractional metrics: lines placed on whole pixels.
    for (const double points : {8.7, 10.3}) {
        QFont font(QStringLiteral("Times New Roman"));
        font.setPointSizeF(points);
        fonts.push_back(font);
    }
    fonts.push_back(fonts[1]);
    fonts.back().setBold(true);
    fonts.push_back(fonts[1]);
    fonts.back().setItalic(true);
    fonts.push_back(fonts[1]);
    fonts.back().setUnderline(true);
    TextLayoutCache cache;
    int compared = 0;
    for (const QFont &font : fonts)
        for (const QString &text : texts)
            for (const int h : horizontal)
                for (const int v : vertical)
                    for (const QRectF &rect : rects) {
                        const auto paint = [&](bool cached) {
                            return painted([&](QPainter &painter) {
                                // A widget's painter is set left to right; an image's takes the text's.
                                if (compared % 2)
                                    painter.setLayoutDirection(Qt::LeftToRight);
                                painter.setFont(font);
                                painter.setPen(QColor(0x20, 0x40, 0x80));
                                if (cached)
                                    cache.drawText(painter, rect, h | v, text);
                                else
                                    painter.drawText(rect, h | v, text);
                            });
                        };
                        // Twice through the cache: laid out, then found again.
                        const QImage expected = paint(false);
                        ASSERT_EQ(paint(true), expected) << text.toStdString() << " flags " << (h | v) << " at "
                                                         << rect.x() << "," << rect.y() << " " << rect.width() << "x"
                                                         << rect.height() << " font " << font.toString().toStdString();
                        ASSERT_EQ(paint(true), expected) << text.toStdString();
                        ++compared;
                    }
    EXPECT_GT(compared, 0);
    EXPECT_GT(cache.size(), 0);
}

// A width measured through the cache is the painter's font metrics' own,
// found again for the same font, text and device, and measured again for a
// device of another resolution or another font.
TEST(TextLayoutCache, MeasuresAsThePaintersFontMetrics)
{
    const QString texts[] = {QStringLiteral("0250"), QStringLiteral("1,25"), QStringLiteral("-1 234,5678"),
                             QStringLiteral("#"), QStringLiteral("1,0000"), QStringLiteral("\u00e9t\u00e9"),
                             QString()};
    std::vector<QFont> fonts;
    for (const int pixels : {11, 16}) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(pixels);
        fonts.push_back(font);
    }
    fonts.push_back(fonts[0]);
    fonts.back().setBold(true);
    // A size in points measures by the device's resolution.
    QFont points(QStringLiteral("Times New Roman"));
    points.setPointSizeF(10.3);
    fonts.push_back(points);
    QImage screen(40, 20, QImage::Format_ARGB32_Premultiplied);
    QImage fine(40, 20, QImage::Format_ARGB32_Premultiplied);
    fine.setDotsPerMeterX(screen.dotsPerMeterX() * 3);
    fine.setDotsPerMeterY(screen.dotsPerMeterY() * 3);
    TextLayoutCache cache;
    bool resolutionTells = false;
    for (int round = 0; round < 2; ++round)
        for (QImage *device : {&screen, &fine})
            for (const QFont &font : fonts)
                for (const QString &text : texts) {
                    QPainter painter(device);
                    painter.setFont(font);
                    const int expected = painter.fontMetrics().horizontalAdvance(text);
                    ASSERT_EQ(cache.horizontalAdvance(painter, text), expected)
                        << text.toStdString() << " font " << font.toString().toStdString() << " round " << round;
                    if (device == &fine) {
                        QPainter other(&screen);
                        other.setFont(font);
                        resolutionTells = resolutionTells || other.fontMetrics().horizontalAdvance(text) != expected;
                    }
                }
    EXPECT_TRUE(resolutionTells); // the table holds a width the resolution changes
    EXPECT_EQ(cache.widthsKept(), qsizetype(2 * std::size(fonts) * std::size(texts)));
}

} // namespace
} // namespace kz::sheet
