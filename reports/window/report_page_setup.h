#pragma once
// The page set-up of a report: header and footer with their fields,
// alignment and margins, the page margins, orientation, centring, black and
// white, the printer of this run and the paper. What is chosen is written
// into the settings sheet of the profile when the user confirms.

#include "platform/sheet/cell_format.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

class ConfigPrinter : public QDialog
{
    Q_OBJECT
public:
    // `printer`: the printer of this run, empty for the default one.
    ConfigPrinter(sheet::Workbook &profile, const QString &printer, QWidget *parent = nullptr);

    // The printer chosen (empty: the default one).
    QString printerName() const;
    void accept() override;
    // The header's or footer's font chosen in the grid's font page.
    void ChooseHeaderFooterFont();

private:
    void insertField(const QString &field);
    void align(int alignment);
    QLineEdit *target() const;
    // The box shows its text in the font the header or footer prints in.
    void showFont(QLineEdit *box, const sheet::CellFormat &look);

    sheet::Workbook &m_profile;
    QLineEdit *m_header = nullptr, *m_footer = nullptr;
    QLineEdit *m_headerMargin = nullptr, *m_footerMargin = nullptr;
    QLineEdit *m_margins[4] = {};
    QRadioButton *m_portrait = nullptr, *m_landscape = nullptr;
    QCheckBox *m_horizontal = nullptr, *m_vertical = nullptr, *m_blackWhite = nullptr;
    QComboBox *m_printers = nullptr, *m_papers = nullptr;
    // The box the field and alignment tools act on: the footer at first,
    // then the box that last had the focus.
    bool m_onHeader = false;
    int m_alignment[2] = {3, 3};
    // The fonts of the header and the footer (only the font fields count).
    sheet::CellFormat m_fonts[2];
};

} // namespace kz::report
