#include "common/foundation/Datumsfeld.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QToolTip>

#include <algorithm>

namespace edk
{

namespace
{

enum class Teil { Tag, Monat, Jahr };

// The parts of a display format in their order ("dd.MM.yyyy": day, month, year); empty for a
// format this field does not read.
QList<Teil> teileDes(const QString& format)
{
    QList<Teil> teile;
    for (const QString& s : format.split(QLatin1Char('.'))) {
        if (s == QLatin1String("d") || s == QLatin1String("dd"))
            teile << Teil::Tag;
        else if (s == QLatin1String("M") || s == QLatin1String("MM"))
            teile << Teil::Monat;
        else if (s == QLatin1String("yyyy"))
            teile << Teil::Jahr;
        else
            return {};
    }
    return teile;
}

int breite(Teil t)
{
    return t == Teil::Jahr ? 4 : 2;
}

// The digits of each part of `text`: with dots, one to two digits for day and month and four
// for the year; without, the parts at their full widths. Empty when the text has another form.
QStringList ziffernDer(const QString& text, const QList<Teil>& teile)
{
    QStringList teil;
    if (text.contains(QLatin1Char('.'))) {
        teil = text.split(QLatin1Char('.'));
        if (teil.size() != teile.size())
            return {};
        for (qsizetype i = 0; i < teil.size(); ++i) {
            const int n = static_cast<int>(teil[i].size());
            const bool passt = teile[i] == Teil::Jahr ? n == 4 : n >= 1 && n <= 2;
            if (!passt)
                return {};
        }
    } else {
        int summe = 0;
        for (Teil t : teile)
            summe += breite(t);
        if (text.size() != summe)
            return {};
        int von = 0;
        for (Teil t : teile) {
            teil << text.mid(von, breite(t));
            von += breite(t);
        }
    }
    for (const QString& t : teil)
        for (QChar c : t)
            if (!c.isDigit() || c.unicode() > 127)
                return {};
    return teil;
}

// Whether `text` may still become a date of the format as more is typed.
bool angefangen(const QString& text, const QList<Teil>& teile)
{
    QStringList mitPunkten;
    int summe = 0;
    for (Teil t : teile) {
        mitPunkten << QStringLiteral("\\d{0,%1}").arg(breite(t));
        summe += breite(t);
    }
    // With dots: the parts typed so far; without: digits up to the full width.
    QString rest;
    for (qsizetype i = mitPunkten.size() - 1; i >= 1; --i)
        rest = QStringLiteral("(?:\\.") + mitPunkten[i] + rest + QStringLiteral(")?");
    const QString geschachtelt = mitPunkten.first() + rest;
    const QRegularExpression form(QStringLiteral("^(?:") + geschachtelt +
                                  QStringLiteral("|\\d{0,%1})$").arg(summe));
    return form.match(text).hasMatch();
}

} // namespace

Datumsfeld::Datumsfeld(QWidget* parent) : QDateEdit(parent)
{
    // Another date taken in any other way (arrow keys, calendar, set by the program) ends a
    // refusal: the field shows a date that counts again.
    connect(this, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (d != vorher_)
            ablehnungAufheben();
    });
}

void Datumsfeld::setDate(QDate d)
{
    tippt_ = false;
    ablehnungAufheben();
    QDateEdit::setDate(d);
}

void datumSetzen(QDateEdit& feld, const QDate& d)
{
    if (auto* f = qobject_cast<Datumsfeld*>(&feld))
        f->setDate(d);
    else
        feld.setDate(d);
}

QString Datumsfeld::bezeichnung() const
{
    return accessibleName().isEmpty() ? objectName() : accessibleName();
}

QString Datumsfeld::grenzen() const
{
    const QDateEdit ohneGrenzen;
    if (minimumDate() == ohneGrenzen.minimumDate() && maximumDate() == ohneGrenzen.maximumDate())
        return {};
    // The lowest date of a field that shows blank for it stands for "no date".
    const QDate von = specialValueText().isEmpty() ? minimumDate() : minimumDate().addDays(1);
    return QStringLiteral("erlaubt: ") + von.toString(displayFormat()) + QStringLiteral(" bis ") +
           maximumDate().toString(displayFormat());
}

void gespeichertZeigen(QDateEdit& feld, const QDate& d, const QDate& von, const QDate& bis)
{
    // The earliest day a date field shows, and one more for the blank that stands for none.
    const QDate zeigbar(100, 1, 2);
    const bool zeigen = d.isValid() && d >= zeigbar;
    const QDate unten = zeigen ? std::min(von, d) : von;
    const QDate oben = zeigen ? std::max(bis, d) : bis;
    feld.setSpecialValueText(QStringLiteral(" "));
    feld.setDateRange(unten.addDays(-1), oben);
    datumSetzen(feld, zeigen ? d : feld.minimumDate());
}

bool zeigtKeinDatum(const QDateEdit& feld)
{
    return !feld.specialValueText().isEmpty() && feld.date() == feld.minimumDate();
}

void plausibelBegrenzen(QDateEdit& feld, const Settings& s)
{
    int jahr = 0;
    for (const QString& zeitraum : {s.ZeitGP1, s.ZeitGP2}) {
        bool ok = false;
        const int j = zeitraum.left(4).toInt(&ok);
        if (ok && j > 0 && (jahr == 0 || j < jahr))
            jahr = j;
    }
    feld.setDateRange(QDate(jahr > 0 ? jahr : 1990, 1, 1), heute().addYears(1));
}

void zeitraumBegrenzen(QDateEdit& feld, int jahr, bool winter, const QDate& vorschlag)
{
    auto [von, bis] = zeitraumTage(jahr, winter);
    if (vorschlag.isValid()) {
        von = std::min(von, vorschlag);
        bis = std::max(bis, vorschlag);
    }
    feld.setDateRange(von, bis);
}

QDate Datumsfeld::datumAusText(const QString& text, const QString& format, const QDate& current)
{
    const QList<Teil> teile = teileDes(format);
    if (teile.isEmpty())
        return {};
    const QStringList ziffern = ziffernDer(text.trimmed(), teile);
    if (ziffern.isEmpty())
        return {};
    int tag = current.isValid() ? current.day() : 1;
    int monat = current.isValid() ? current.month() : 1;
    int jahr = current.isValid() ? current.year() : 2000;
    const bool mitTag = teile.contains(Teil::Tag);
    for (qsizetype i = 0; i < teile.size(); ++i) {
        const int wert = ziffern[i].toInt();
        switch (teile[i]) {
        case Teil::Tag:
            tag = wert;
            break;
        case Teil::Monat:
            monat = wert;
            break;
        case Teil::Jahr:
            jahr = wert;
            break;
        }
    }
    // A field without a day keeps the day it had, as far as the new month has it.
    if (!mitTag && monat >= 1 && monat <= 12)
        tag = std::min(tag, QDate(jahr, monat, 1).daysInMonth());
    return QDate(jahr, monat, tag);
}

QDate Datumsfeld::getippt(const QString& text) const
{
    const QDate d = datumAusText(text, displayFormat(), date());
    if (!d.isValid() || d < minimumDate() || d > maximumDate())
        return {};
    // The date that stands for "no date" is none to type.
    if (!specialValueText().isEmpty() && d == minimumDate())
        return {};
    return d;
}

QDateTime Datumsfeld::dateTimeFromText(const QString& text) const
{
    // While the user types, the field reads its text as this field reads dates: a whole date
    // without dots is a date, not the failed parse of the display format (which the date edit
    // turns into its initial date, 01.01.2000).
    if (tippt_)
        if (const QDate d = getippt(text); d.isValid())
            return QDateTime(d, time());
    return QDateEdit::dateTimeFromText(text);
}

QValidator::State Datumsfeld::validate(QString& input, int& pos) const
{
    if (!tippt_)
        return QDateEdit::validate(input, pos);
    if (getippt(input).isValid())
        return QValidator::Acceptable;
    const QList<Teil> teile = teileDes(displayFormat());
    return !teile.isEmpty() && angefangen(input.trimmed(), teile) ? QValidator::Intermediate
                                                                  : QValidator::Invalid;
}

void Datumsfeld::beginnen()
{
    tippt_ = true;
    vorher_ = date();
    ablehnungAufheben();
    const QSignalBlocker still(lineEdit());
    lineEdit()->selectAll();
}

void Datumsfeld::uebernehmen()
{
    if (!tippt_)
        return;
    tippt_ = false;
    const QString text = lineEdit()->text().trimmed();
    const QDate d = getippt(text);
    if (!d.isValid()) {
        ablehnen(text);
        return;
    }
    QDateEdit::setDate(d);
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void Datumsfeld::ablehnen(const QString& text)
{
    QDateEdit::setDate(vorher_.isValid() ? vorher_ : date());
    lineEdit()->setText(textFromDateTime(dateTime()));
    // Nothing typed (all of it deleted) is no date to refuse: the previous one stays.
    if (text.isEmpty())
        return;
    abgelehnt_ = text;
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor(255, 190, 190));
    setPalette(p);
    // A field with limits of its own names them; any other shows an example of the format.
    const QString hilfe = grenzen().isEmpty() ? QStringLiteral("Beispiel: ") +
                                                    QDate(2004, 6, 10).toString(displayFormat())
                                              : grenzen();
    const QString tipp = QStringLiteral("„") + text +
                         QStringLiteral("“ ist kein gültiges Datum (") + hilfe +
                         QStringLiteral("). Das bisherige Datum bleibt.");
    setToolTip(tipp);
    if (isVisible())
        QToolTip::showText(mapToGlobal(rect().bottomLeft()), tipp, this);
}

void Datumsfeld::ablehnungAufheben()
{
    if (abgelehnt_.isEmpty())
        return;
    abgelehnt_.clear();
    setPalette(QPalette());
    setToolTip(QString());
    QToolTip::hideText();
}

void Datumsfeld::keyPressEvent(QKeyEvent* event)
{
    // A display format of another form is typed into as in any date field.
    if (teileDes(displayFormat()).isEmpty()) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        beginnen();
        {
            const QSignalBlocker still(lineEdit());
            lineEdit()->setText(QApplication::clipboard()->text().trimmed());
        }
        uebernehmen();
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool zeichen = !text.isEmpty() && text.at(0).isPrint() &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool bearbeiten = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
                            event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
                            event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    if (zeichen || (tippt_ && bearbeiten)) {
        if (!tippt_)
            beginnen();
        // The typed text goes to the line alone: the sections of the format are not consulted
        // until the date is taken.
        {
            const QSignalBlocker still(lineEdit());
            QAbstractSpinBox::keyPressEvent(event);
        }
        ganzesDatumNehmen();
        return;
    }
    // A modifier pressed on its own (Shift before Tab, AltGr before a character) is part of the
    // next key: typing goes on.
    const bool nurUmschalter = event->key() == Qt::Key_Shift || event->key() == Qt::Key_Control ||
                               event->key() == Qt::Key_Alt || event->key() == Qt::Key_AltGr ||
                               event->key() == Qt::Key_Meta || event->key() == Qt::Key_CapsLock;
    if (tippt_ && nurUmschalter) {
        event->ignore();
        return;
    }
    // Return takes the date (or refuses the text) and does nothing else: a dialog would press
    // its first button with it (the one Qt makes the default when the form names none), which
    // starts a run, opens a chooser or closes the window the user only typed a date into.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        uebernehmen();
        Q_EMIT editingFinished();
        event->accept();
        return;
    }
    if (tippt_ && event->key() == Qt::Key_Escape) {
        tippt_ = false;
        QDateEdit::setDate(vorher_);
        lineEdit()->setText(textFromDateTime(dateTime()));
        event->accept();
        return;
    }
    uebernehmen();
    QDateEdit::keyPressEvent(event);
}

void Datumsfeld::ganzesDatumNehmen()
{
    const QString text = lineEdit()->text();
    const QDate d = getippt(text.trimmed());
    if (!d.isValid() || d == date())
        return;
    const int pos = lineEdit()->cursorPosition();
    QDateEdit::setDate(d);
    const QSignalBlocker still(lineEdit());
    lineEdit()->setText(text);
    lineEdit()->setCursorPosition(pos);
}

void Datumsfeld::focusOutEvent(QFocusEvent* event)
{
    uebernehmen();
    QDateEdit::focusOutEvent(event);
}

bool Datumsfeld::focusNextPrevChild(bool next)
{
    // Tab after a typed date leaves the field: the typed text bypassed the sections, so the date
    // edit would step to a section it still thinks current and fix the text up there, turning a
    // day the month has not into its last day instead of refusing it.
    if (!tippt_)
        return QDateEdit::focusNextPrevChild(next);
    uebernehmen();
    return QWidget::focusNextPrevChild(next);
}

bool datumsfelderGenommen(QWidget& fenster, ui::Ui& ui)
{
    Datumsfeld* abgelehnt = nullptr;
    for (Datumsfeld* feld : fenster.findChildren<Datumsfeld*>()) {
        feld->eingabeAbschliessen();
        if (!abgelehnt && feld->isEnabled() && !feld->abgelehnt().isEmpty())
            abgelehnt = feld;
    }
    if (!abgelehnt)
        return true;
    const QString text = abgelehnt->abgelehnt();
    const QString name = abgelehnt->bezeichnung();
    const QString grenzen = abgelehnt->grenzen().isEmpty()
                                ? QString()
                                : QStringLiteral(" (") + abgelehnt->grenzen() + QLatin1Char(')');
    ui.information(&fenster, QStringLiteral("Hinweis"),
                   QStringLiteral("Im Feld -") + name +
                       QStringLiteral("- steht kein gültiges Datum: ") + text + grenzen +
                       QStringLiteral("\r\n\r\nBitte korrigieren Sie das Datum. "
                                      "Der Vorgang wurde nicht gestartet."));
    abgelehnt->setFocus();
    return false;
}

} // namespace edk
