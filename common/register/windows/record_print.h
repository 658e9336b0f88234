#pragma once
// The print of a management record (PrintGestion): the record page (the
// quotation and its client), one page per version and the result page, drawn
// at fixed places in twips on A4 portrait, as one print job to a printer or
// to a PDF file. The pages are drawn from the record's values, which the
// record dialog stores into the estimate before it prints; the dialog itself
// is neither stepped nor changed by the print.

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

class QRadioButton;
class QPushButton;

namespace kz {

namespace sheet {
class TwipPagePrinter;
}

struct PrintedVersion
{
    QString letter; // A, B, ... AA
    QString price, currency;
    QString variantPrices[4], variantTexts[4];
    QString whoQuote, date, time, qualityNumber, comments;
};

// The record as the print shows it: texts as the record dialog shows them.
struct PrintedRecord
{
    QString quotationNumber, title, estimatedPrice, currency, projectKind;
    QString boundDate, boundTime, delayedDate, delayedTime; // "dd.mm.yyyy" and "hh:nn", masks when empty
    QString comments;
    QString clientNumber, company, civility, contactName, street, postCode, town, telephone, telefax, email;
    int state = 0;            // 0 not registered, 1..9998 the versions, 9999 closed
    double virtualNumber = 0; // the moment of its registration
    // The names the register gives its three lists: who quotes, who manages,
    // the project kind.
    QString whoQuoteName, whoManageName, projectKindName;
    std::vector<PrintedVersion> versions; // version 1 first
    int result = 0; // 0 waiting, 1 won, 2 lost
    QString winPrice, winCurrency, awardDate, resultComments;
    QString filePath; // the estimate's file
};

// What the user chose to print.
enum class RecordPrintChoice
{
    ShownPage,       // the page of the dialog's current tab
    RecordAndResult, // the record page, then the result page
    EarlierVersions, // the record page and the versions before the current one
    Everything,      // the record page, every version and the result page
};

enum class RecordPageKind { Record, Version, Result };

struct RecordPage
{
    RecordPageKind kind = RecordPageKind::Record;
    int version = 0; // from 1, a version page only
    bool operator==(const RecordPage &) const = default;
};

// Where the record dialog stands when the print is asked for.
struct RecordDialogPosition
{
    int tab = 0;          // 0 record, 1 versions, 2 result, 3 variables
    int versionShown = 1; // from 1
    int lastVersion = 0;  // the last version available
    // The result is recorded: a closed record prints it with the earlier versions.
    bool resultRecorded = false;
};

// The pages `choice` prints; nothing when it has nothing to print for a
// record that is not registered (the caller warns with 1167).
std::optional<std::vector<RecordPage>> recordPrintPages(RecordPrintChoice choice, int state,
                                                        const RecordDialogPosition &position);

// Draws the pages into a started job, one page after another; false when
// the device failed on the way.
bool drawRecordPages(sheet::TwipPagePrinter &printer, const PrintedRecord &record, const std::vector<RecordPage> &pages);

// Prints the pages to a PDF file in one job; false when it could not be written.
bool printRecordToPdf(const PrintedRecord &record, const std::vector<RecordPage> &pages, const QString &pdf);

// The dialog of the record dialog's print button.
class PrintGestion : public QDialog
{
    Q_OBJECT
public:
    PrintGestion(PrintedRecord record, const RecordDialogPosition &position, QWidget *owner = nullptr);

    // The print button: asks for the printer (or a PDF file), prints, closes.
    void print();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void enableControls(bool enabled);

    PrintedRecord m_record;
    RecordDialogPosition m_position;
    QRadioButton *m_options[4] = {};
    QPushButton *m_print = nullptr, *m_cancel = nullptr;
    bool m_printing = false;
};

} // namespace kz
