#include "task_labels.h"

#include "platform/tree/tree_model.h"

namespace kz {

QString NewTaskText = QStringLiteral("A");
QString NewSubTaskText = QStringLiteral(".1");

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "A9" -> "A10", "99" -> "100", "Item 19" -> "Item 20".
QString incrementTrailingNumber(QString label)
{
    int leftmostZero = -1;
    for (int i = label.size() - 1; i >= 0; --i) {
        const QChar c = label.at(i);
        if (!isAsciiDigit(c))
            break;
        if (c != QLatin1Char('9')) {
            label[i] = QChar(c.unicode() + 1);
            return label;
        }
        label[i] = QLatin1Char('0');
        leftmostZero = i;
    }
    if (leftmostZero >= 0)
        label.replace(leftmostZero, 1, QStringLiteral("10"));
    return label;
}

bool isLetterToCount(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// "B" -> "C", "Z" -> "AA", "AZ" -> "BA", "B-Z" -> "B-AA", "A)" -> "B)".
// Characters other than letters are passed over until a carry is pending.
QString incrementTrailingLetters(QString label)
{
    int leftmostWrapped = -1;
    for (int i = label.size() - 1; i >= 0; --i) {
        const QChar c = label.at(i);
        if (!isLetterToCount(c)) {
            if (leftmostWrapped >= 0)
                break;
            continue;
        }
        if (c == QLatin1Char('Z') || c == QLatin1Char('z')) {
            label[i] = c == QLatin1Char('Z') ? QLatin1Char('A') : QLatin1Char('a');
            leftmostWrapped = i;
            continue;
        }
        label[i] = QChar(c.unicode() + 1);
        return label;
    }
    if (leftmostWrapped >= 0) {
        const QChar wrapped = label.at(leftmostWrapped);
        label.replace(leftmostWrapped, 1, QString(2, wrapped));
    }
    return label;
}

} // namespace

QString Intelligence_key(QString &label, bool NouvelleSousTache, const QString &subTaskSuffix)
{
    if (label.isEmpty())
        label = QStringLiteral(" ");
    QString next;
    if (NouvelleSousTache)
        next = label + subTaskSuffix;
    else if (isAsciiDigit(label.back()))
        next = incrementTrailingNumber(label);
    else
        next = incrementTrailingLetters(label);
    return next.left(kMaxTaskLabelLength);
}

QString subTaskSuffix()
{
    const QString suffix = NewSubTaskText.trimmed();
    return suffix.isEmpty() ? kDefaultSubTaskSuffix : suffix;
}

QString firstTaskLabel()
{
    const QString text = NewTaskText.trimmed();
    return text.isEmpty() ? QStringLiteral("A") : text.left(kMaxTaskLabelLength);
}

QString NextFreeNodeKey(const tree::TreeModel &catalog)
{
    int largest = 0;
    for (int index = 1; index <= catalog.count(); ++index) {
        const QString key = catalog.key(catalog.node(index));
        int digits = 0;
        while (digits < key.size() && isAsciiDigit(key.at(digits)))
            ++digits;
        const int value = key.left(digits).toInt();
        if (digits > 5 || value > 32767)
            return QStringLiteral("1_");
        largest = std::max(largest, value);
    }
    if (largest + 1 > 32767)
        return QStringLiteral("1_");
    return QString::number(largest + 1) + QLatin1Char('_');
}

} // namespace kz
