/*
 * Turns amounts into words for a spreadsheet and builds the formula that asks for it. Requests
 * come as eight command arguments or, in a session, as one JSON array a line; both parsers end in
 * requestFrom, which yields one LettersRequest, and amountInWordsFor passes that to the converter.
 * Failures travel back as message texts, written on the error stream or as an "error" answer line.
 * The dialog fills the same structure from its boxes, without an amount, and lettersFormula prints
 * it with the arguments in the order the parsers expect.
 */
#include "toolbox/helper/letters_command.h"

#include "common/amount_in_words.h"
#include "common/message_table.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFileDevice>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace kz::toolbox {

namespace {

// The list's languages and the converter's names for them. The list says
// "Allemand" and "Français (Belge)" where the converter knows "Deutsch" and
// "Français (Belgique)": without this table those formulas gave English.
struct ListedLanguage
{
    const char16_t *listed;
    const char16_t *converter;
};

// The order here is the order of the dialog's combo box. Entries whose two names are equal are
// needed too, because the box is filled from this table.
constexpr ListedLanguage kLanguages[] = {
    {u"Allemand", u"Deutsch"},
    {u"Anglais", u"English"},
    {u"Français (Belge)", u"Français (Belgique)"},
    {u"Français (Standard)", u"Français (Standard)"},
    {u"Français (Suisse)", u"Français (Suisse)"},
};

// Messages of the subcommands' failures.
constexpr int kEightArguments = 9766;
constexpr int kAmountNotNumber = 9767;
constexpr int kAmountUnusable = 9768;
constexpr int kUnreadableRequest = 9769;
constexpr int kArgumentNotText = 9770;
constexpr int kNoArguments = 9771;

// The widest text a box of the builder takes.
constexpr int kBoxLength = 15;
// Amounts beyond this are no amounts a cell means (the converter itself stops
// at 10^15 with its own text); NaN and infinities are refused outright.
constexpr double kLargestAmount = 1e300;

QString text(const char16_t *literal)
{
    return QString::fromUtf16(literal);
}

// The common end of both parsers. It expects exactly the seven texts after the amount, in the
// order language, currency singular, plural and gender, then cent singular, plural and gender; the
// callers check the number before they call.
std::optional<LettersRequest> requestFrom(double amount, const QStringList &words, QString *error)
{
    if (!std::isfinite(amount) || std::fabs(amount) > kLargestAmount) {
        *error = msg(kAmountUnusable);
        return std::nullopt;
    }
    LettersRequest request;
    request.amount = amount;
    request.language = words.at(0);
    request.currencySingular = words.at(1);
    request.currencyPlural = words.at(2);
    request.currencyGender = words.at(3);
    request.centSingular = words.at(4);
    request.centPlural = words.at(5);
    request.centGender = words.at(6);
    return request;
}

// Compact JSON holds no raw line feed, and one inside the value is escaped, so the line feed added
// here is the only one and marks the end of the answer.
QByteArray answer(const char *key, const QString &value)
{
    QJsonObject object;
    object.insert(QLatin1String(key), value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QString quoted(const QString &value)
{
    return QLatin1Char('"') + value.trimmed() + QLatin1Char('"');
}

} // namespace

// Built at the first call and kept for the life of the program, so the returned reference stays
// valid.
const QStringList &listedLanguages()
{
    static const QStringList names = [] {
        QStringList list;
        for (const ListedLanguage &language : kLanguages)
            list << text(language.listed);
        return list;
    }();
    return names;
}

// Compares without outer blanks and without regard to case, so " allemand " gives "Deutsch". A
// name the table does not list is returned as it came, which lets the converter's own names, such
// as "Deutsch", pass through.
QString converterLanguage(const QString &language)
{
    const QString wanted = language.trimmed();
    for (const ListedLanguage &entry : kLanguages) {
        if (wanted.compare(text(entry.listed), Qt::CaseInsensitive) == 0)
            return text(entry.converter);
    }
    return language;
}

// The genders have to be exactly "F" or "M"; anything else, a small "f" included, gives an empty
// text before the converter is called. "F" sets its flag and "M" sets none, so "F" for the
// currency and "M" for the cent leave only CurrencyIsFeminine.
QString amountInWordsFor(const LettersRequest &request)
{
    int gender = 0;
    if (request.currencyGender == QLatin1String("F"))
        gender |= CurrencyIsFeminine;
    else if (request.currencyGender != QLatin1String("M"))
        return {};
    if (request.centGender == QLatin1String("F"))
        gender |= CentIsFeminine;
    else if (request.centGender != QLatin1String("M"))
        return {};
    // The converter takes the plural of the currency before the gender flags and its singular
    // after them, unlike the order of the request; all of these names are texts, so the compiler
    // would not notice a swap.
    const QString written =
        AmountInWords(request.amount, converterLanguage(request.language), request.currencyPlural, gender,
                      request.currencySingular, request.centSingular, request.centPlural);
    // The converter's failure, "Error" (with its closing period when words
    // were given).
    if (written.toUpper() == QLatin1String("ERROR") || written.toUpper() == QLatin1String("ERROR."))
        return QStringLiteral("NA()");
    return written;
}

// The cell reference stays unquoted, so that the spreadsheet reads it as a cell; the seven texts
// are trimmed and quoted. For cell A1 and the dialog's first values the result is
// =KZ4XL_Letters(A1;"Français (Standard)";"euro";"euros";"M";"cent";"cents";"M"). The amount of
// the request is not used.
QString lettersFormula(const QString &cellReference, const LettersRequest &words)
{
    const QStringList arguments = {cellReference.trimmed(),
                                   quoted(words.language),
                                   quoted(words.currencySingular),
                                   quoted(words.currencyPlural),
                                   quoted(words.currencyGender),
                                   quoted(words.centSingular),
                                   quoted(words.centPlural),
                                   quoted(words.centGender)};
    return QStringLiteral("=KZ4XL_Letters(") + arguments.join(QLatin1Char(';')) + QLatin1Char(')');
}

std::optional<LettersRequest> parseLettersArguments(const QStringList &arguments, QString *error)
{
    // Checked first, because the accesses by index below and in requestFrom rely on eight entries.
    if (arguments.size() != 8) {
        *error = msg(kEightArguments);
        return std::nullopt;
    }
    // A plain decimal number, with "." or "," before its decimals: no
    // exponent, no thousands separator, no words.
    static const QRegularExpression number(QStringLiteral("^\\s*-?\\d{1,300}([.,]\\d+)?\\s*$"));
    QString amountText = arguments.at(0);
    if (!number.match(amountText).hasMatch()) {
        *error = msg(kAmountNotNumber).arg(amountText);
        return std::nullopt;
    }
    amountText.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double amount = amountText.trimmed().toDouble(&ok);
    // The message quotes the argument as it was typed, since amountText may have had its comma
    // replaced by now.
    if (!ok) {
        *error = msg(kAmountNotNumber).arg(arguments.at(0));
        return std::nullopt;
    }
    return requestFrom(amount, arguments.mid(1), error);
}

std::optional<LettersRequest> parseLettersLine(const QByteArray &line, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    // array() gives an empty array when the document is not one or could not be parsed, so it can
    // be taken before the checks that follow.
    const QJsonArray values = document.array();
    if (parseError.error != QJsonParseError::NoError || !document.isArray() || values.size() != 8) {
        *error = msg(kUnreadableRequest);
        return std::nullopt;
    }
    // The amount has to be a JSON number: 12.5 is accepted, the text "12.5" is not.
    if (!values.at(0).isDouble()) {
        *error = msg(kAmountNotNumber).arg(values.at(0).toVariant().toString());
        return std::nullopt;
    }
    QStringList words;
    // The message counts arguments from 1 with the amount as the first, so a language that is no
    // text (i = 1) is reported as argument 2.
    for (int i = 1; i < 8; ++i) {
        if (!values.at(i).isString()) {
            *error = msg(kArgumentNotText).arg(i + 1);
            return std::nullopt;
        }
        words << values.at(i).toString();
    }
    return requestFrom(values.at(0).toDouble(), words, error);
}

// Gives one line for one request, whether it succeeds or fails, so a bad request does not end the
// session. The key tells the outcome: "text" for the words, "error" for a message.
QByteArray lettersAnswerLine(const QByteArray &requestLine)
{
    QString error;
    const std::optional<LettersRequest> request = parseLettersLine(requestLine, &error);
    if (!request)
        return answer("error", error);
    return answer("text", amountInWordsFor(*request));
}

// Answers requests one by one, in the order they come, until the input ends; a failed write or
// flush ends the session with kFailed.
int serveLetters(QIODevice &in, QIODevice &out)
{
    // A request longer than this is no formula's: it is answered as
    // unreadable and the rest of its line skipped, so one cell cannot make
    // the helper hold unbounded memory.
    constexpr qint64 kLongestLine = 64 * 1024;
    for (;;) {
        QByteArray line = in.readLine(kLongestLine);
        if (line.isEmpty())
            break; // the session ended
        bool tooLong = false;
        // A piece without a line feed is either the start of a longer line or the unterminated end
        // of the input. In the second case nothing more is read, tooLong stays false and the
        // request is answered as it stands. Each further piece replaces the one before, so only
        // one is held at a time.
        while (!line.endsWith('\n')) {
            const QByteArray rest = in.readLine(kLongestLine);
            if (rest.isEmpty())
                break;
            tooLong = true;
            line = rest;
        }
        const QByteArray request = line.trimmed();
        if (request.isEmpty())
            continue;
        // A lone "!" is no JSON, so it takes the ordinary path through parseLettersLine and comes
        // back as the unreadable-request error.
        if (out.write(lettersAnswerLine(tooLong ? QByteArrayLiteral("!") : request)) < 0)
            return kFailed;
        // The spreadsheet waits for this answer before it asks again.
        if (auto *file = qobject_cast<QFileDevice *>(&out); file && !file->flush())
            return kFailed;
    }
    return kDone;
}

// "--lines" as the only argument starts a session on the two streams; anything else is read as one
// request. Only arguments that cannot be parsed give kUsage: an "NA()" or an empty text from
// amountInWordsFor is written as the answer with kDone.
int runLetters(const QStringList &arguments, HelperStreams &streams)
{
    if (arguments == QStringList{QStringLiteral("--lines")})
        return serveLetters(streams.in, streams.out);
    QString error;
    const std::optional<LettersRequest> request = parseLettersArguments(arguments, &error);
    if (!request) {
        writeFailure(streams, error);
        return kUsage;
    }
    writeAnswer(streams, amountInWordsFor(*request) + QLatin1Char('\n'));
    return kDone;
}

int runLettersShow(const QStringList &arguments, HelperStreams &streams)
{
    if (!arguments.isEmpty()) {
        writeFailure(streams, msg(kNoArguments));
        return kUsage;
    }
    LettersFormulaDialog dialog;
    // Only the copy button accepts the dialog. A cancelled one writes nothing and still ends with
    // kDone.
    if (dialog.exec() == QDialog::Accepted)
        writeAnswer(streams, dialog.formula() + QLatin1Char('\n'));
    return kDone;
}

// ---------------------------------------------------------------- the builder

LettersFormulaDialog::LettersFormulaDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(msg(6044));

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);

    auto lineEdit = [this](const char *name, const QString &value) {
        auto *edit = new QLineEdit(value, this);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(kBoxLength);
        connect(edit, &QLineEdit::textChanged, this, &LettersFormulaDialog::rebuild);
        return edit;
    };
    m_cell = lineEdit("Text2", msg(806));
    grid->addWidget(new QLabel(msg(5726), this), 0, 0);
    grid->addWidget(m_cell, 0, 1);

    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("Combo3"));
    m_language->addItems(listedLanguages());
    // Has to match an entry of the table to select it. It is done before the connection below, so
    // this first choice does not call rebuild().
    m_language->setCurrentText(QStringLiteral("Français (Standard)"));
    connect(m_language, &QComboBox::currentIndexChanged, this, &LettersFormulaDialog::rebuild);
    grid->addWidget(new QLabel(msg(3999), this), 1, 0);
    grid->addWidget(m_language, 1, 1);

    m_currencySingular = lineEdit("MonnaieSingulier", QStringLiteral("euro"));
    m_currencyPlural = lineEdit("MonnaiePluriel", QStringLiteral("euros"));
    m_centSingular = lineEdit("CentSingulier", QStringLiteral("cent"));
    m_centPlural = lineEdit("CentPluriel", QStringLiteral("cents"));
    grid->addWidget(new QLabel(msg(6026), this), 2, 0);
    grid->addWidget(m_currencySingular, 2, 1);
    grid->addWidget(new QLabel(msg(5321), this), 3, 0);
    grid->addWidget(m_currencyPlural, 3, 1);
    grid->addWidget(new QLabel(msg(6025), this), 4, 0);
    grid->addWidget(m_centSingular, 4, 1);
    grid->addWidget(new QLabel(msg(5320), this), 5, 0);
    grid->addWidget(m_centPlural, 5, 1);

    // Option 0 is feminine, option 1 masculine; masculine to start with.
    auto genderFrame = [this](int title, const char *name) {
        auto *frame = new QGroupBox(msg(title), this);
        auto *row = new QHBoxLayout(frame);
        auto *group = new QButtonGroup(frame);
        for (int option = 0; option < 2; ++option) {
            auto *button = new QRadioButton(msg(option == 0 ? 2782 : 4599), frame);
            button->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(option));
            group->addButton(button, option);
            row->addWidget(button);
        }
        // Checked before the connection is made, for the same reason as the language. The ids 0
        // and 1 are what rebuild() reads back through checkedId().
        group->button(1)->setChecked(true);
        // A change of choice toggles two buttons, one off and one on; acting only on the one
        // switched on gives a single rebuild.
        connect(group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
            if (checked)
                rebuild();
        });
        return std::pair{frame, group};
    };
    auto [currencyFrame, currencyGroup] = genderFrame(6605, "UnitOption");
    auto [centFrame, centGroup] = genderFrame(1374, "CentOption");
    m_currencyGender = currencyGroup;
    m_centGender = centGroup;
    auto *genders = new QHBoxLayout;
    genders->addWidget(currencyFrame);
    genders->addWidget(centFrame);
    layout->addLayout(genders);

    m_formula = new QPlainTextEdit(this);
    m_formula->setObjectName(QStringLiteral("Text1"));
    m_formula->setReadOnly(true);
    m_formula->setMaximumHeight(fontMetrics().lineSpacing() * 4);
    layout->addWidget(m_formula);

    auto *buttons = new QHBoxLayout;
    auto *copy = new QPushButton(msg(357), this);
    copy->setObjectName(QStringLiteral("Command1"));
    copy->setDefault(true);
    auto *cancel = new QPushButton(msg(143), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, &LettersFormulaDialog::copyFormula);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // rebuild() reads all the boxes and both groups and writes to m_formula, and these are
    // complete only now. The call that follows shows the formula of the first values.
    m_loading = false;
    rebuild();
}

// Reads the box itself, so the text copied and the text written by runLettersShow are the one the
// user sees.
QString LettersFormulaDialog::formula() const
{
    return m_formula->toPlainText();
}

void LettersFormulaDialog::rebuild()
{
    if (m_loading)
        return;
    LettersRequest words;
    words.language = m_language->currentText();
    words.currencySingular = m_currencySingular->text();
    words.currencyPlural = m_currencyPlural->text();
    // Id 0 is the feminine button; any other id counts as masculine.
    words.currencyGender = m_currencyGender->checkedId() == 0 ? QStringLiteral("F") : QStringLiteral("M");
    words.centSingular = m_centSingular->text();
    words.centPlural = m_centPlural->text();
    words.centGender = m_centGender->checkedId() == 0 ? QStringLiteral("F") : QStringLiteral("M");
    m_formula->setPlainText(lettersFormula(m_cell->text(), words));
}

void LettersFormulaDialog::copyFormula()
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    QApplication::processEvents();
    clipboard->setText(formula());
    QApplication::processEvents();
    // Comes last, as it ends exec() with Accepted, upon which runLettersShow also writes the
    // formula to the answer stream.
    accept();
}

} // namespace kz::toolbox
