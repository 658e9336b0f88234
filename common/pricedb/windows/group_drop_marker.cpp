// Where a drop on a group's lines goes, shown while the user drags: a thin
// line between two rows of the lines grid, under the row pointed at (above
// it near the top of the grid), and the pointer pictures of the browser:
// marking and unmarking over the list's mark column, a marked group, and a
// drag that can or cannot be dropped here.

#include "list_group_matrix.h"
#include "group_list_columns.h"

#include <QFrame>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kz {

namespace {

constexpr int kTwipsPerPixel = 15;
// Near the top of the grid (in twips from its top edge, headings included)
// a drop goes before the row pointed at.
constexpr int kBeforeZone = 600;
constexpr int kMarkerHeight = 30; // twips

// An arrow pointer with a small sign beside its tip.
QCursor signedPointer(const QString &sign, const QColor &colour)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 17);
    arrow.lineTo(5, 13);
    arrow.lineTo(8, 20);
    arrow.lineTo(10, 19);
    arrow.lineTo(7, 12);
    arrow.lineTo(12, 12);
    arrow.closeSubpath();
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::black);
    painter.drawPath(arrow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRect(15, 15, 16, 16));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(QRect(15, 15, 16, 16), Qt::AlignCenter, sign);
    painter.end();
    return QCursor(picture, 1, 1);
}

// The marker paints itself: style sheets of the grid do not reach it.
class DropLine : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 160));
    }
};

} // namespace

const QCursor &groupBrowserCursor(int index)
{
    static const QCursor cursors[] = {
        signedPointer(QStringLiteral("−"), QColor(160, 40, 40)), // 0: unmark (mark column of a marked group)
        signedPointer(QStringLiteral("+"), QColor(40, 120, 40)), // 1: mark (mark column of a free group)
        signedPointer(QStringLiteral("✓"), QColor(90, 90, 90)),  // 2: a marked group
        QCursor(Qt::ArrowCursor),                                // 3: unused
        signedPointer(QStringLiteral("+"), QColor(30, 90, 170)), // 4: a drop is possible here
        signedPointer(QStringLiteral("×"), QColor(160, 40, 40)), // 5: no drop here
    };
    return cursors[std::clamp(index, 0, 5)];
}

QWidget &ListGroupMatrix::dropMarker()
{
    if (!m_dropMarker) {
        m_dropMarker = new DropLine(m_lines->viewport());
        m_dropMarker->setObjectName(QStringLiteral("Frame2"));
        m_dropMarker->setFrameShape(QFrame::NoFrame);
        m_dropMarker->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_dropMarker->hide();
    }
    return *m_dropMarker;
}

int ListGroupMatrix::linesDragOver(const QPoint &at, bool groups)
{
    ReinitTimer10();
    // Groups are no lines of a price library's groups: nothing shows there.
    if (groups && m_database.hasBatiPrix()) {
        hideDropMarker();
        return -1;
    }
    const int lines = m_lines->rowCount() - 1; // an empty row follows the lines
    int row = m_lines->rowAt(at.y());
    if (lines < 0 || m_shownGroupIndex <= 0) {
        hideDropMarker();
        return -1;
    }
    // Below the rows: after the last line.
    if (row < 0)
        row = lines;
    // The zone reaches at least into the first line's upper third, so that
    // tall headings leave the user room to point there.
    const int header = m_lines->horizontalHeader()->height();
    const int zone = std::max(kBeforeZone / kTwipsPerPixel, header + m_lines->rowHeight(0) / 3);
    m_dropRow = at.y() + header < zone ? row : std::min(row + 1, lines);
    // The marker on the border the lines will open at.
    const int y = m_dropRow == 0 ? m_lines->visualRect(m_lines->model()->index(0, 0)).top()
                                 : m_lines->visualRect(m_lines->model()->index(m_dropRow - 1, 0)).bottom() + 1;
    QWidget &marker = dropMarker();
    const int height = std::max(3, kMarkerHeight / kTwipsPerPixel);
    marker.setGeometry(0, std::max(0, y - height / 2), m_lines->viewport()->width(), height);
    marker.show();
    marker.raise();
    return m_dropRow;
}

void ListGroupMatrix::hideDropMarker()
{
    m_dropRow = -1;
    if (m_dropMarker)
        m_dropMarker->hide();
}

void ListGroupMatrix::showListPointer(const QPoint &at)
{
    const int row = m_list->rowAt(at.y());
    const QCursor *pointer = nullptr;
    if (row >= 0 && row < m_groups.size()) {
        const bool marked = !listText(row + 1, kMark + 1).trimmed().isEmpty();
        const bool inMarkColumn = !m_list->isColumnHidden(kMark) && m_list->columnAt(at.x()) == kMark;
        if (inMarkColumn)
            pointer = &groupBrowserCursor(marked ? 0 : 1);
        else if (marked && SharedModeEdit != 1)
            pointer = &groupBrowserCursor(2);
    }
    if (pointer)
        m_list->viewport()->setCursor(*pointer);
    else
        m_list->viewport()->unsetCursor();
}

} // namespace kz
