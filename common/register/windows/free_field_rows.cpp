/*
 * Builds the three cells of one row, with flags and fill set before the table takes ownership, and
 * lays a drop-down over the value cell where a list applies. The table must already have the row,
 * as nothing here inserts one.
 */
#include "free_field_rows.h"

#include <QColor>
#include <QComboBox>
#include <QTableWidget>

namespace kz {

void showFreeFieldRow(QTableWidget *table, int index, const RecordGrid::Row &row, const QString &value, bool editable,
                      bool computedLit, const std::function<void(int dataRow, const QString &text)> &picked)
{
    auto *caption = new QTableWidgetItem(row.caption);
    // The data row travels with the caption, since it can differ from the table row.
    caption->setData(Qt::UserRole, row.row);
    auto *kind = new QTableWidgetItem(row.kind);
    auto *cell = new QTableWidgetItem(value);
    const Qt::ItemFlags readOnly = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    caption->setFlags(readOnly);
    kind->setFlags(readOnly);
    if (!row.typed || !editable) {
        cell->setFlags(readOnly);
        const QColor fill = row.computed && computedLit ? QColor(255, 224, 192) : QColor(204, 204, 204);
        for (QTableWidgetItem *item : {caption, kind, cell})
            item->setBackground(fill);
    }
    table->setItem(index, 0, caption);
    table->setItem(index, 1, kind);
    table->setItem(index, 2, cell);
    if (row.typed && editable && !row.valueList.isEmpty()) {
        auto *list = new QComboBox(table);
        list->setObjectName(QStringLiteral("ExtendCombo%1").arg(row.number));
        list->addItems(row.valueList);
        // A value missing from the list gives -1, so the box shows no choice.
        list->setCurrentIndex(list->findText(row.value.trimmed()));
        const int dataRow = row.row;
        // Only a choice by the user fires this signal, so the preselection above reports nothing.
        QObject::connect(list, &QComboBox::textActivated, table,
                         [picked, dataRow](const QString &text) { picked(dataRow, text.trimmed()); });
        table->setCellWidget(index, 2, list);
    }
}

} // namespace kz
