#include "picture_import.h"

#include "object_painter.h"
#include "platform/sheet/picture_objects.h"
#include "sheet_geometry.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kz::sheet;

namespace {

QImage sample(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, QColor(200, 20, 20));
    return image;
}

} // namespace

// The picture formats are told by content: a PNG named ".jpg" is a picture,
// a GIF or a text is not; a missing file cannot be read; an image larger
// than the cap is scaled down keeping its shape.
TEST(PictureImport, PngJpegAndBmpAreReadByContentOthersAreRefused)
{
    QTemporaryDir folder;
    const struct
    {
        const char *name;
        const char *format;   // nullptr: the raw bytes; "": no file
        QSize size;
        PictureFault fault;
        QSize read;
        QByteArray raw = {};
    } cases[] = {
        {"logo.png", "PNG", {120, 60}, PictureFault::None, {120, 60}},
        {"photo.JPG", "JPEG", {80, 40}, PictureFault::None, {80, 40}},
        {"plan.bmp", "BMP", {30, 90}, PictureFault::None, {30, 90}},
        {"misnamed.jpg", "PNG", {10, 10}, PictureFault::None, {10, 10}},
        {"huge.png", "PNG", {4096, 1024}, PictureFault::None, {kMaxPicturePixels, kMaxPicturePixels / 4}},
        {"anim.gif", nullptr, {}, PictureFault::NotAPicture, {},
         QByteArray::fromHex("47494638396101000100800000ffffff0000002c00000000010001000002024401003b")},
        {"notes.png", nullptr, {}, PictureFault::NotAPicture, {}, QByteArray("Devis 2024-017\n")},
        {"absent.png", "", {}, PictureFault::Unreadable, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        if (!c.format) {
            QFile text(path);
            ASSERT_TRUE(text.open(QIODevice::WriteOnly));
            text.write(c.raw);
        } else if (*c.format) {
            if (!sample(c.size.width(), c.size.height()).save(path, c.format))
                GTEST_SKIP() << c.format << " cannot be written here";
        }
        QImage image;
        EXPECT_EQ(readPictureFile(path, image), c.fault);
        if (c.fault == PictureFault::None) {
            EXPECT_EQ(image.size(), c.read);
        }
    }
}

// A picture is placed at its size on screen from the corner of its cell,
// across columns and rows of any size, hidden ones passed over; a large one
// is brought within the cap keeping its shape. Its image is PNG and paints.
TEST(PictureImport, APictureCoversTheCellsItsSizeReachesFromItsCorner)
{
    Workbook book;
    book.setColumnWidth(1, 2, 2, columnWidthFromTwips(1500));
    book.setColumnWidth(1, 3, 3, columnWidthFromTwips(3000));
    book.setColumnsHidden(1, 4, 4, true);
    book.setColumnWidth(1, 5, 5, columnWidthFromTwips(9000));
    book.setRowHeight(1, 7, 7, 300);
    book.setRowHeight(1, 8, 8, 900);

    // 200 x 40 pixels: 3,000 x 600 twips.
    DrawnObject object = pictureObject(sample(200, 40), book, 1, 7, 2);
    EXPECT_TRUE(isPicture(object));
    EXPECT_DOUBLE_EQ(object.column1, 2);
    EXPECT_DOUBLE_EQ(object.row1, 7);
    EXPECT_NEAR(object.column2, 3.5, 0.01);   // 1,500 in B, 1,500 of C's 3,000
    EXPECT_NEAR(object.row2, 8 + 300 / 900.0, 0.01);   // 300 in row 7, 300 of row 8's 900
    const QImage stored = QImage::fromData(pictureImage(object), "PNG");
    EXPECT_EQ(stored.size(), QSize(200, 40));

    // 1,000 x 100 pixels would be 15,000 twips wide: brought to 10,000 x 1,000.
    object = pictureObject(sample(1000, 100), book, 1, 7, 3);
    EXPECT_NEAR(object.column2, 5 + (10000 - 3000) / 9000.0, 0.01) << "column D is hidden";
    EXPECT_NEAR(object.row2, 8 + 700 / 900.0, 0.01);

    QImage canvas(100, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        paintDrawnObject(painter, pictureObject(sample(200, 40), book, 1, 7, 2), QRectF(10, 10, 80, 40), book, 1,
                         pixelsPerTwip(96, 100));
    }
    EXPECT_EQ(canvas.pixelColor(20, 30), QColor(200, 20, 20));
    EXPECT_EQ(canvas.pixelColor(80, 30), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(95, 95), QColor(Qt::white));
}
