#pragma once
// The small windows of the chooser's commands: the kind of a new database
// (AnyDatafile), the name and date of a web database (NameAWebBase) and the
// header of a database (Informations).

#include "platform/sheet/workbook.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

namespace kz {

namespace sheet {
class SheetView;
}

// The kinds of a new database, in list order (their entry texts are these messages).
inline constexpr int kNewDatabaseKinds[] = {1951, 1893, 1892, 1894, 7251, 7252, 7253};

// Answers the chosen entry's text in DialogText (empty when cancelled).
class AnyDatafile : public QDialog
{
    Q_OBJECT
public:
    // `preselected`: the row chosen when the dialog opens (an article
    // database unless the chooser shows another kind).
    explicit AnyDatafile(QWidget *owner = nullptr, int preselected = 1);
    // The kinds `kinds` (their messages) in that order, and with
    // `familyOption` the box asking for a family table built with the database.
    AnyDatafile(QWidget *owner, const QList<int> &kinds, int preselected, bool familyOption);
    QListWidget &kinds() { return *m_list; }
    QCheckBox *familyBox() { return m_family; }
    // Whether the family box was ticked when the dialog was confirmed.
    bool familyTableChosen() const { return m_familyChosen; }
    void accept() override;

private:
    QListWidget *m_list = nullptr;
    QCheckBox *m_family = nullptr;
    bool m_familyChosen = false;
};

// Composes a dated name "NAME [MMYY].KZB": reads DialogAnswer at load; OK
// answers the file name in DialogAnswer and the month and year in
// DialogAnswer2; Cancel leaves both as they were.
class NameAWebBase : public QDialog
{
    Q_OBJECT
public:
    explicit NameAWebBase(QWidget *owner = nullptr);
    QLineEdit &name() { return *m_name; }
    QComboBox &month() { return *m_month; }
    QComboBox &year() { return *m_year; }
    void accept() override;

private:
    QLineEdit *m_name = nullptr;
    QComboBox *m_month = nullptr;
    QComboBox *m_year = nullptr;
};

// Writes `name` (trimmed, upper case) into DatabaseName of the first Header
// record of the database `fileName` of folder 9; a beep when it cannot.
void StampDatabaseName(const QString &fileName);

// The header record of a database, read only, as a two-column sheet.
class Informations : public QDialog
{
    Q_OBJECT
public:
    Informations(const QString &location, QWidget *owner = nullptr);
    sheet::SheetView &grid() { return *m_grid; }
    // The value of sheet row `row` (1 to 17).
    QString valueOfRow(int row) const;

private:
    void fill(const QString &location);
    sheet::Workbook m_book;
    sheet::SheetView *m_grid = nullptr;
};

} // namespace kz
