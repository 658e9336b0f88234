#include "colour_palette.h"

#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

namespace kz::sheet {

namespace {

// The palette is laid out in twips; a pixel is fifteen of them on a screen
// of 96 dots an inch.
constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

constexpr int kWidth = 705, kHeight = 1905;
constexpr int kCurrentWidth = 675, kSwatchHeight = 205;
constexpr int kSwatchWidth = 400, kSwatchStep = 240;
constexpr int kColumnWidth = 465, kColumnHeight = 3855, kColumnTop = 240;
constexpr int kScrollLeft = 480, kScrollWidth = 205, kScrollHeight = 1665;
constexpr int kScrollMaximum = 2200, kScrollStep = 100, kScrollPage = 500;
constexpr int kColumnTopAtZero = 250;

QPointer<ColourPalette> &shownPalette()
{
    static QPointer<ColourPalette> palette;
    return palette;
}

QFrame *swatch(QWidget *parent, QRgb colour, QRect place)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(place);
    frame->setAutoFillBackground(true);
    QPalette look = frame->palette();
    look.setColor(QPalette::Window, QColor(colour));
    frame->setPalette(look);
    frame->setCursor(Qt::PointingHandCursor);
    return frame;
}

} // namespace

const std::array<QRgb, 16> &paletteColours()
{
    static const std::array<QRgb, 16> colours = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
        qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    return colours;
}

int windowsColourValue(QRgb colour)
{
    return qRed(colour) + 256 * qGreen(colour) + 65536 * qBlue(colour);
}

QRgb colourOfWindowsValue(int value)
{
    value = std::abs(value);
    return qRgb(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

ColourPalette::ColourPalette(QRgb current, QPoint topLeft, QWidget *owner)
    : QDialog(owner, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("colourPalette"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(px(kWidth), px(kHeight));
    m_current = swatch(this, current, QRect(0, 0, px(kCurrentWidth), px(kSwatchHeight)));
    m_current->setObjectName(QStringLiteral("currentColour"));
    m_current->installEventFilter(this);

    // The column slides under a window of the palette's height.
    auto *clip = new QWidget(this);
    clip->setGeometry(0, px(kColumnTop), px(kColumnWidth), px(kHeight - kColumnTop));
    m_column = new QWidget(clip);
    m_column->setGeometry(0, 0, px(kColumnWidth), px(kColumnHeight));
    for (int i = 0; i < 16; ++i) {
        QFrame *frame = swatch(m_column, paletteColours()[size_t(i)],
                               QRect(0, px(kSwatchStep * i), px(kSwatchWidth), px(kSwatchHeight)));
        frame->setObjectName(QStringLiteral("swatch%1").arg(i));
        frame->installEventFilter(this);
        m_swatches[size_t(i)] = frame;
    }
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setGeometry(px(kScrollLeft), px(kColumnTop), px(kScrollWidth), px(kScrollHeight));
    m_scroll->setRange(0, kScrollMaximum);
    m_scroll->setSingleStep(kScrollStep);
    m_scroll->setPageStep(kScrollPage);
    connect(m_scroll, &QScrollBar::valueChanged, this, &ColourPalette::scrollTo);
    scrollTo(0);
    move(topLeft);
}

void ColourPalette::scrollTo(int value)
{
    value = std::clamp(value, 0, kScrollMaximum);
    if (m_scroll->value() != value)
        m_scroll->setValue(value); // comes back here through the signal
    // The column's top in the clip, which itself starts at kColumnTop.
    m_column->move(0, px(kColumnTopAtZero - value - kColumnTop));
}

int ColourPalette::columnTop() const
{
    return kColumnTopAtZero - m_scroll->value();
}

void ColourPalette::choose(int swatch)
{
    if (swatch < 0 || swatch > 15)
        return;
    m_chosen = paletteColours()[size_t(swatch)];
    emit colourChosen(*m_chosen);
    accept();
}

bool ColourPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QDialog::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (watched == m_current || mouse->button() == Qt::RightButton) {
        reject();
        return true;
    }
    for (int i = 0; i < 16; ++i)
        if (watched == m_swatches[size_t(i)] && mouse->button() == Qt::LeftButton) {
            choose(i);
            return true;
        }
    return QDialog::eventFilter(watched, event);
}

void ColourPalette::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: reject(); return;
    default: QDialog::keyPressEvent(event);
    }
}

bool ColourPalette::event(QEvent *event)
{
    // A click elsewhere takes the activation away: the palette goes.
    if (event->type() == QEvent::WindowDeactivate && isVisible() && !isModal())
        reject();
    return QDialog::event(event);
}

ColourPalette *ColourPalette::showApplying(QRgb current, QPoint topLeft, QWidget *owner,
                                           std::function<void(QRgb)> apply)
{
    if (ColourPalette *shown = shownPalette())
        shown->reject();
    auto *palette = new ColourPalette(current, topLeft, owner);
    palette->setAttribute(Qt::WA_DeleteOnClose);
    connect(palette, &ColourPalette::colourChosen, palette, [apply](QRgb colour) {
        if (apply)
            apply(colour);
    });
    shownPalette() = palette;
    palette->show();
    palette->activateWindow();
    return palette;
}

std::optional<QRgb> ColourPalette::pick(QRgb current, QPoint topLeft, QWidget *owner)
{
    if (ColourPalette *shown = shownPalette())
        shown->reject();
    ColourPalette palette(current, topLeft, owner);
    shownPalette() = &palette;
    palette.exec();
    return palette.chosenColour();
}

QPoint ColourPalette::underPointer()
{
    // Under the tool the user clicked: 20 twips right, 320 down.
    return QCursor::pos() + QPoint(px(20), px(320));
}

} // namespace kz::sheet
