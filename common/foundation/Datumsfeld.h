// The date field of every form of both programs (the forms name it in place of QDateEdit). It
// takes a date as people type it: with its dots ("10.06.2004", "10.6.2004", "1.6.2004") or
// without ("10062004"), typed over the whole field or pasted. The sections of the display format
// and their arrow keys, the calendar and dates set by the program work as in any date field.
//
// Typing begins with the first character and replaces the whole date; it is taken as soon as the
// text names a whole date of the field's format (a year of four digits; in a year field only the
// year) within the field's limits, while the user still types. A text that names none when the
// field is left, Return is pressed or a text is pasted is refused where the user sees it: the field
// keeps its previous date, turns red and says in its tool tip what was refused, until the next date
// is taken or the program sets one (also the date shown). Escape while typing puts the previous
// date back; Tab or Shift+Tab after typing leaves the field, taking or refusing the text as leaving
// it does. Return takes the date and does nothing else: it presses no button of the window.
//
// A window asks its date fields before a save, run, print or OK (datumsfelderGenommen): a field
// that refuses its text stops the command with a box that names the field by its accessible name,
// so that nothing goes on with the previous date the field went back to.
#pragma once

#include <QDate>
#include <QDateEdit>
#include <QString>

class QWidget;

namespace ui
{
class Ui;
}

namespace edk
{

struct Settings;

class Datumsfeld : public QDateEdit
{
    Q_OBJECT
  public:
    explicit Datumsfeld(QWidget* parent = nullptr);

    // The date `text` names for a field of the display format `format` ("dd.MM.yyyy" or any
    // other order of day, month and four-digit year with dots; "yyyy" for a year field, where
    // the day and month of `current` stay); invalid when it names none.
    static QDate datumAusText(const QString& text, const QString& format, const QDate& current);

    // The program sets the field's date: a refusal ends, also when the date is the one shown
    // (the field's content is replaced). Every setter of the program goes through here or
    // datumSetzen.
    void setDate(QDate d);

    // The text of the last refusal, empty while the field shows a date taken.
    QString abgelehnt() const { return abgelehnt_; }
    // Ends typing as leaving the field does: takes the text typed or refuses it.
    void eingabeAbschliessen() { uebernehmen(); }
    // The field's name for the user: its accessible name, else its object name.
    QString bezeichnung() const;
    // The limits of a field that has its own, for the user ("erlaubt: 01.01.2018 bis
    // 17.12.2027"); empty for a field without.
    QString grenzen() const;

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    // The date the text typed or pasted names, or invalid (also out of the field's limits).
    QDate getippt(const QString& text) const;
    // Starts typing over the whole field.
    void beginnen();
    // While typing: a text that names a whole date makes it the field's date at once (the field
    // tells its change, so a window enables its save), and the text stays as typed.
    void ganzesDatumNehmen();
    // Ends typing: takes the date typed, or refuses the text and keeps the previous date.
    void uebernehmen();
    void ablehnen(const QString& text);
    void ablehnungAufheben();

    bool tippt_ = false;
    QDate vorher_;
    QString abgelehnt_;
};

// Sets the date of a date field the program holds as a QDateEdit, as Datumsfeld::setDate does for
// a Datumsfeld (a refusal ends).
void datumSetzen(QDateEdit& feld, const QDate& d);

// Shows a stored date `d` in a form field whose own limits are `von` to `bis`, as it is: a date
// outside those limits widens them to take it (what the user enters is held to the rule by the
// window's save), so the field never shows another day than the one stored. A null date, or one
// before the earliest day a date field can show (01.01.0100), shows the field blank: the field's
// lowest date, one day before the limits, stands for "no date" (zeigtKeinDatum) and is refused
// when typed. The field's signals are the caller's to block.
void gespeichertZeigen(QDateEdit& feld, const QDate& d, const QDate& von, const QDate& bis);
// True while `feld` shows blank for "no date" (its lowest date with a blank special text).
bool zeigtKeinDatum(const QDateEdit& feld);

// Limits a date field whose date goes onto paper or into an export (a print date, the day of
// the examination) to the days such a date plausibly names, as the period fields limit their
// years: from 1 January of the year of the oldest period the windows offer (the earlier of the
// earliest Teil-1 and Teil-2 periods of `s`, 1990 when neither names a year) to one year after
// today. Any other day typed is refused as a text that names no date is, and stops the print or
// run (datumsfelderGenommen) before anything is printed.
void plausibelBegrenzen(QDateEdit& feld, const Settings& s);

// Limits the examination day of an export for the period of year `jahr` (`winter`) to the
// period's own days (zeitraumTage), widened to take the day the window proposes for it
// (`vorschlag`), so that a proposal is never moved: an old period's earlier days are taken, a
// day years after it is refused.
void zeitraumBegrenzen(QDateEdit& feld, int jahr, bool winter, const QDate& vorschlag);

// Before a save, run, print or OK of `fenster`: ends typing in each of its date fields and
// answers true when every enabled one shows a date taken. Otherwise the first that refuses its
// text is named in the box "Hinweis" (through `ui`) with its limits when it has its own, gets
// the focus, and the answer is false: the command does not start.
bool datumsfelderGenommen(QWidget& fenster, ui::Ui& ui);

} // namespace edk
