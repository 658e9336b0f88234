#pragma once
// Small modal questions of the price database windows: the fields an
// article replaces in nomenclature lines (NomArt), the filter help
// (HelpOnFilter), the missing management database (NoBaseFound), the
// overwrite question (OverWriteArticles), and the record panel of long
// commands over lines and articles (ShowRecord).

#include <QDialog>
#include <QString>
#include <array>

class QCheckBox;
class QLabel;

namespace kz {

// The question NomArt asks (ExchangeText), and its answer "OK" in HandOverText.
extern QString ExchangeText;

class NomArt : public QDialog
{
    Q_OBJECT
public:
    explicit NomArt(QWidget *owner = nullptr);
    QCheckBox &box(int bit) { return *m_boxes[bit]; }
    void accept() override;

private:
    std::array<QCheckBox *, 15> m_boxes{};
    int m_hiddenBit = 0;
};

// The pattern characters; "TRASH" in DialogAnswer asks the browser to
// throw its saved filters away.
class HelpOnFilter : public QDialog
{
    Q_OBJECT
public:
    explicit HelpOnFilter(QWidget *owner = nullptr);
};

// What to do without the management database: DialogAnswer holds its path
// on entry, "LOOKAHEAD", "OPENANYWAY" or empty on return.
class NoBaseFound : public QDialog
{
    Q_OBJECT
public:
    explicit NoBaseFound(QWidget *owner = nullptr);
    QString path() const { return m_path; }

private:
    QString m_path;
};

// Whether an existing article is replaced: the article's description,
// reference, family, supplier and user field on entry (DialogAnswer,
// DialogAnswer2 to DialogAnswer4, DialogMode); DialogAnswer "0" replace,
// "1" skip, "2" replace all, "3" skip all (also when closed).
extern QString DialogAnswer4;
extern QString DialogMode;
class OverWriteArticles : public QDialog
{
    Q_OBJECT
public:
    // `userFieldCaption`: the estimate's caption of its user-defined column.
    explicit OverWriteArticles(const QString &userFieldCaption, QWidget *owner = nullptr);
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_closing = false;
};

// The record being processed; its owner fills the values and closes it.
// The user cannot close it.
class ShowRecord : public QDialog
{
    Q_OBJECT
public:
    explicit ShowRecord(const QString &userFieldCaption, QWidget *owner = nullptr);
    void setTitle(const QString &title);
    void showRecord(const QString &description, const QString &reference, const QString &family,
                    const QString &supplier, const QString &userField, int line, const QString &databaseName,
                    const QString &databaseFolder);
    void setOrigin(const QString &origin);
    void hideLineNumber();
    QString valueText(int label) const; // 7 to 11, 13, 16, 17, 18
    // Closes the panel (the command's end).
    void finish();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QLabel *m_title = nullptr;
    std::array<QLabel *, 19> m_values{};
    QLabel *m_lineCaption = nullptr;
    bool m_finishing = false;
};

} // namespace kz
