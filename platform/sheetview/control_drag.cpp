#include "control_drag.h"

#include <QMimeData>
#include <QPointer>
#include <QWidget>

namespace kz::sheet {

namespace {

const QString kFormat = QStringLiteral("application/x-vazuziv-control-drag");

// Only one drag runs at a time; the data names it by address, checked
// against the widget still alive here.
QPointer<QWidget> &currentSource()
{
    static QPointer<QWidget> source;
    return source;
}

} // namespace

QMimeData *controlDragData(QWidget *source)
{
    currentSource() = source;
    auto *data = new QMimeData;
    data->setData(kFormat, QByteArray::number(quintptr(source)));
    return data;
}

QWidget *controlDragSource(const QMimeData *data)
{
    if (!data || !data->hasFormat(kFormat) || !currentSource())
        return nullptr;
    return data->data(kFormat).toULongLong() == quintptr(currentSource().data()) ? currentSource().data() : nullptr;
}

} // namespace kz::sheet
