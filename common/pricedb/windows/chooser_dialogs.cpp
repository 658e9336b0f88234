/*
 * Builds the chooser's modal dialogs and writes a database's file name into its header. The
 * dialogs talk to their callers through shared variables: the kind dialog leaves the chosen label
 * in DialogText, while the name dialog reads DialogAnswer when it is built and rewrites it, with
 * DialogAnswer2, when accepted. Callers must therefore set or empty these before building a dialog
 * and read them after it closes. The information dialog shows the first record of the Header table
 * in a protected sheet, and database errors met on the way are caught here.
 */
#include "chooser_dialogs.h"

#include "database_chooser.h"

#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QComboBox>
#include <iterator>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

// The short form offers the whole list of new database kinds, without the family check box.
AnyDatafile::AnyDatafile(QWidget *owner, int preselected)
    : AnyDatafile(owner, QList<int>(std::begin(kNewDatabaseKinds), std::end(kNewDatabaseKinds)), preselected, false)
{
}

AnyDatafile::AnyDatafile(QWidget *owner, const QList<int> &kinds, int preselected, bool familyOption) : QDialog(owner)
{
    setObjectName(QStringLiteral("AnyDatafile"));
    setWindowTitle(msg(1881));
    setModal(true);
    // Emptied on opening and written only by accept, so a rejected dialog leaves DialogText empty.
    DialogText.clear();
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("KindsList"));
    for (int message : kinds)
        m_list->addItem(msg(message));
    // A preselected row outside the list falls back to row 1, the second entry: 7 in a list of
    // four selects row 1.
    m_list->setCurrentRow(preselected >= 0 && preselected < m_list->count() ? preselected : 1);
    layout->addWidget(m_list);
    if (familyOption) {
        m_family = new QCheckBox(msg(1880), this);
        m_family->setObjectName(QStringLiteral("Check1"));
        layout->addWidget(m_family);
    }
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(msg(340), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &AnyDatafile::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AnyDatafile::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &AnyDatafile::accept);
}

void AnyDatafile::accept()
{
    // The label itself is the answer, so callers must compare it with the same messages that
    // filled the list.
    if (m_list->currentItem())
        DialogText = m_list->currentItem()->text();
    // The check box exists only when the family option was asked for, so the pointer is tested
    // before its state.
    m_familyChosen = m_family && m_family->isChecked();
    QDialog::accept();
}

// Lets the user give a name, a month and a year, which accept joins into a dated file name. The
// fields start from the name found in DialogAnswer, or from today's month and year when it has no
// "[".
NameAWebBase::NameAWebBase(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("NameAWebBase"));
    setWindowTitle(msg(7268));
    setModal(true);
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("WebBaseName"));
    // The limit is for the name alone. Accept adds 11 characters for the tag and extension, so a
    // full file name has at most 46.
    m_name->setMaxLength(35);
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("WebBaseMonth"));
    // Months are added in order, so the list index is the month less one; the code below and
    // accept both rely on this.
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(MonthNameOfTag(month));
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("WebBaseYear"));
    // The years a dated name can carry: 2000 to 2080 (years 81 to 99 read as 19yy).
    for (int year = 2000; year <= 2080; ++year)
        m_year->addItem(QString::number(year));
    auto *date = new QHBoxLayout;
    date->addWidget(m_month);
    date->addWidget(m_year);
    form->addRow(msg(4966), m_name);
    form->addRow(msg(1924), date);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(msg(340), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(msg(115).remove(QLatin1Char('&')), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &NameAWebBase::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NameAWebBase::reject);

    // The name given: its text before "[", and its tag's month and year.
    const QString given = DialogAnswer;
    const qsizetype open = given.indexOf(QLatin1Char('['));
    if (open < 0) {
        m_name->setText(given);
        m_year->setCurrentText(QString::number(QDate::currentDate().year()));
        m_month->setCurrentIndex(QDate::currentDate().month() - 1);
        return;
    }
    m_name->setText(given.left(open).trimmed());
    // The tag must be four characters closed by "]." to be read. For "Remises [0324].KZB" the
    // bracket is at 8, "03" at 9 gives list index 2, and "24" at 11 gives 2024. With a tag of
    // another shape the lists stay on their first entries, January and 2000.
    if (given.mid(open + 5, 2) == QLatin1String("].")) {
        const int yearIndex = m_year->findText(QStringLiteral("20") + given.mid(open + 3, 2));
        if (yearIndex >= 0)
            m_year->setCurrentIndex(yearIndex);
        bool ok = false;
        const int month = given.mid(open + 1, 2).toInt(&ok);
        if (ok && month >= 1 && month <= 12)
            m_month->setCurrentIndex(month - 1);
    }
}

// An empty name beeps and keeps the dialog open, so an accepted dialog always gives a name.
void NameAWebBase::accept()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        QApplication::beep();
        m_name->setFocus();
        return;
    }
    // The month is padded to two digits and the year cut to its last two: "Remises", March and
    // 2024 give "Remises [0324].KZB". The constructor reads this same layout back.
    DialogAnswer = QStringLiteral("%1 [%2%3].KZB")
                       .arg(name)
                       .arg(m_month->currentIndex() + 1, 2, 10, QLatin1Char('0'))
                       .arg(m_year->currentText().right(2));
    DialogAnswer2 = m_month->currentText() + QLatin1Char(' ') + m_year->currentText();
    QDialog::accept();
}

// Writes the file name, in upper case, into the first record of the Header table. The file is
// looked for in entry 9 of PathTable, whatever folder is shown. A missing file or an engine error
// only beeps, so callers do not learn that the stamp failed.
void StampDatabaseName(const QString &fileName)
{
    const QString location = db::databaseLocation(PathTable.value(9), fileName.trimmed());
    try {
        if (!db::databaseExists(location)) {
            QApplication::beep();
            return;
        }
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(location);
        db::Recordset header = database.openTable(QStringLiteral("Header"));
        header.moveFirst();
        header.edit();
        header.setValue(u"DatabaseName", fileName.trimmed().toUpper());
        header.update();
    } catch (const db::Error &) {
        QApplication::beep();
    }
}

namespace {

// The labels of the header sheet, by row (0: an empty row).
constexpr int kHeaderLabels[17] = {4977, 6445, 5958, 0, 4898, 1335, 5498, 0, 1924, 1922, 0, 4993, 868, 6259, 6257, 0, 1658};

// A null value is thrown as an engine error instead of read as empty text, so it ends the filling
// of the sheet in the same way as a missing field.
QString trimmedText(const db::Recordset &header, const char16_t *field)
{
    const db::Value value = header.value(field);
    if (value.isNull())
        throw db::Error(db::engine::kItemNotFound, QStringLiteral("no value"));
    return value.toString().trimmed();
}

// A stored date, as the user reads dates.
QString dateText(const db::Recordset &header, const char16_t *field)
{
    const db::Value value = header.value(field);
    if (value.isNull())
        throw db::Error(db::engine::kItemNotFound, QStringLiteral("no value"));
    return db::dateOfSerial(value.toDouble()).toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// Writes the labels, fills the values, then sizes the columns from both. The order matters: the
// widths can only be measured once fill has run, and protection is set after the texts and
// formats.
Informations::Informations(const QString &location, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Informations"));
    setWindowTitle(msg(3575));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_grid = new sheet::SheetView(this);
    m_grid->setObjectName(QStringLiteral("HeaderSheet"));
    m_grid->setWorkbook(&m_book);
    layout->addWidget(m_grid);
    for (int row = 1; row <= 17; ++row)
        if (kHeaderLabels[row - 1])
            m_book.setText(1, row, 1, msg(kHeaderLabels[row - 1]));
    m_book.setMaxRow(1, 17);
    m_book.setMaxColumn(1, 2);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(msg(340), QDialogButtonBox::AcceptRole)->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &Informations::accept);
    fill(location);
    // Column 2 as wide as its values; the sheet is read only.
    int widest = 12, labels = 12;
    // Both columns start from 12 characters and get 2 more as margin: a longest value of 30 gives
    // a width of 32, and short values give 14.
    for (int row = 1; row <= 17; ++row) {
        widest = std::max(widest, int(valueOfRow(row).size()));
        labels = std::max(labels, int(m_book.text(1, row, 1).size()));
    }
    m_book.setColumnWidth(1, 1, 1, labels + 2);
    m_book.setColumnWidth(1, 2, 2, widest + 2);
    m_book.changeFormat(1, sheet::Area{1, 1, 17, 1}, [](sheet::CellFormat &format) { format.bold = true; });
    m_book.setSheetProtected(1, true);
    resize(600, 460);
}

QString Informations::valueOfRow(int row) const
{
    return m_book.text(1, row, 2);
}

// The row numbers follow kHeaderLabels, where row n has label n - 1; rows 4, 8, 11 and 16 have
// none and separate the groups.
void Informations::fill(const QString &location)
{
    auto put = [this](int row, const QString &text) { m_book.setText(1, row, 2, text); };
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(location, {false, true, {}});
        db::Recordset header = database.openTable(QStringLiteral("Header"));
        header.moveFirst();
        if (header.eof())
            throw db::Error(db::engine::kNoCurrentRecord, QStringLiteral("no header"));
        put(1, trimmedText(header, u"DatabaseName"));
        const QString type = header.value(u"DatabaseType").toString();
        // Only the two discount code types get a text; for other types the value stays empty.
        put(2, type.contains(QLatin1String("CODE REMISE")) ? msg(7277)
               : type.contains(QLatin1String("DISCOUNT CODE")) ? msg(7289)
                                                               : QString());
        put(3, trimmedText(header, u"Origin"));
        put(5, trimmedText(header, u"NumTarif"));
        put(6, trimmedText(header, u"NumCatalogue"));
        put(7, dateText(header, u"ExpiryDate"));
        put(9, dateText(header, u"DataDate"));
        put(10, dateText(header, u"TransferDate"));
        put(12, trimmedText(header, u"SupplierName") + QStringLiteral(" - [") + trimmedText(header, u"SupplierCode")
                    + QLatin1Char(']'));
        put(13, trimmedText(header, u"Adresse"));
        put(14, trimmedText(header, u"Telephone"));
        put(15, trimmedText(header, u"Fax"));
        put(17, trimmedText(header, u"Comment"));
    } catch (const db::Error &) {
        // The failure text is spread over four rows, row 8 among them although it has no label.
        // Values written before the error stay, except those of rows 6, 7 and 10, which are
        // overwritten.
        put(6, msg(1403));
        put(7, msg(1669));
        put(8, msg(6149));
        put(10, msg(3201));
    }
}

} // namespace kz
