#pragma once
// The amount in words for spreadsheets: the subcommands "letters" and
// "lettersshow" of the toolbox helper.
//
// "letters" writes one amount in words with the suite's converter, following
// the worksheet function's rules: the gender of each word is "F" or "M"
// exactly (anything else gives an empty text), a failure of the converter
// gives "NA()", and every language of the formula builder's list is handed to
// the converter under the name it knows ("Allemand" is German, "Français
// (Belge)" Belgian French). Called with "--lines" it serves a whole
// spreadsheet session: one request a line on standard input, one answer a
// line on standard output, until the input ends. Nothing of a request is ever
// run: its texts are only words to write.
//
// "lettersshow" shows the formula builder; its formula goes to the clipboard
// and to standard output when the user copies it.

#include "toolbox/helper/subcommands.h"

#include <QString>
#include <QStringList>

#include <optional>


namespace kz::toolbox {

// The eight arguments of the worksheet function, in its order.
struct LettersRequest
{
    double amount = 0;
    QString language;
    QString currencySingular;
    QString currencyPlural;
    QString currencyGender; // "F" or "M"
    QString centSingular;
    QString centPlural;
    QString centGender;     // "F" or "M"
};

// The languages of the formula builder's list, in its sorted order.
const QStringList &listedLanguages();

// The converter's name of a language as the list or a cell spells it
// (case and surrounding blanks ignored); a name the list does not hold is
// handed on unchanged.
QString converterLanguage(const QString &language);

// The worksheet function's text for one request.
QString amountInWordsFor(const LettersRequest &request);

// The formula the builder shows, "=KZ4XL_Letters(B2;"Français (Standard)";...)".
QString lettersFormula(const QString &cellReference, const LettersRequest &words);

// Reads the eight command-line arguments (amount written with "." or ",").
// Returns nothing and sets `error` (a French sentence) when they do not fit.
std::optional<LettersRequest> parseLettersArguments(const QStringList &arguments, QString *error);

// Reads one line of the session protocol: a JSON array of the eight
// arguments, the amount a number, the others texts.
std::optional<LettersRequest> parseLettersLine(const QByteArray &line, QString *error);

// One answer line of the session protocol (ends with a line feed):
// {"text": "..."} or {"error": "..."}.
QByteArray lettersAnswerLine(const QByteArray &requestLine);

// Serves requests from `in` to `out` until `in` ends; returns the exit status.
int serveLetters(QIODevice &in, QIODevice &out);

// The subcommands "letters" and "lettersshow".
int runLetters(const QStringList &arguments, HelperStreams &streams);
int runLettersShow(const QStringList &arguments, HelperStreams &streams);

} // namespace kz::toolbox

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace kz::toolbox {

// The formula builder: the user types a cell reference, picks a language and
// the currency and cent words with their genders, and sees the worksheet
// formula that asks for them. Copy puts the formula on the clipboard and
// accepts; Cancel rejects. Each opening starts from the same defaults.
class LettersFormulaDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LettersFormulaDialog(QWidget *parent = nullptr);

    QString formula() const;

private:
    void rebuild();
    void copyFormula();

    QLineEdit *m_cell = nullptr;
    QComboBox *m_language = nullptr;
    QLineEdit *m_currencySingular = nullptr;
    QLineEdit *m_currencyPlural = nullptr;
    QLineEdit *m_centSingular = nullptr;
    QLineEdit *m_centPlural = nullptr;
    QButtonGroup *m_currencyGender = nullptr;
    QButtonGroup *m_centGender = nullptr;
    QPlainTextEdit *m_formula = nullptr;
    bool m_loading = true;
};

} // namespace kz::toolbox
