#pragma once
// What a drag out of an article browser's grid carries. The grid is dragged
// as itself: the data names the browser (its slot in ArticleWindowRegistry),
// and the drop target asks that browser to transfer its own selection.
// Drop targets (the estimate window, a group browser, another article
// browser) recognise the drag by this one format and nothing else.

#include <QByteArray>
#include <QMimeData>
#include <QString>

namespace kz {

// MIME type of the drag: its data is the browser's slot as decimal text.
inline const QString kArticleBrowserDragFormat = QStringLiteral("application/x-vazuziv-article-browser");

// Names the browser in the data of a drag (which may carry other formats too,
// such as the grid's own as a dragged control).
inline void markArticleBrowserDrag(QMimeData &data, int browserSlot)
{
    data.setData(kArticleBrowserDragFormat, QByteArray::number(browserSlot));
}

inline QMimeData *articleBrowserDragData(int browserSlot)
{
    auto *data = new QMimeData;
    markArticleBrowserDrag(*data, browserSlot);
    return data;
}

// The source browser's slot, or -1 when the drag does not come from a browser.
inline int articleBrowserOfDrag(const QMimeData *data)
{
    if (!data || !data->hasFormat(kArticleBrowserDragFormat))
        return -1;
    bool ok = false;
    const int slot = data->data(kArticleBrowserDragFormat).toInt(&ok);
    return ok && slot >= 0 ? slot : -1;
}

} // namespace kz
