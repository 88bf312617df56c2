// ZUGANG_WND, the user administration ("Zugangs-Verwaltung"): the list of the users of the login
// with their names, rights and passwords, kept in the user table ZUGANG (Login_Benutzer.h).
//
// A user is loaded for editing by a double click on the list; one click only selects an entry
// and drops what was loaded (or the new user given up), so "&Speichern" and "&Löschen" always
// act on the loaded record (or on the new user after "&Neu") and never on a record that was only
// selected. The list's mark, the fields, "Satz" and the buttons show one user at every step: the
// user selected, locked until a double click loads it, with "&Neu" at hand; the loaded user; or
// nobody marked while a new user is typed and after opening, a save or a deletion ("Satz" empty
// then). A save with no right ticked asks before the user gets capture and lists only. Stored
// passwords are never shown: the two password fields start empty; typing the same text into both
// sets a new password, leaving both empty keeps the stored one. An empty password is never saved.
// The first user of an empty table is the administrator "LEITR"; record 1 always keeps the
// administrator right and cannot be deleted. When record 1 has no password (a table taken over
// from the older layout with an empty one), the window opens on it, so that it gets one.
//
// The window is modal; "Ab&brechen", Esc and the close box end it with the result 2. Typed input
// (a name, a password, rights that differ from what was put into the form) is never dropped
// without a question: closing, another entry of the list, a reload and "&Neu" ask first, and
// the answer that keeps the input leaves everything as it was: the list marks the user the fields
// show again (none while a new user is typed), and the question is asked once. Return presses a
// focused button, saves from the second password field when "&Speichern" is ready, and elsewhere
// moves to the next field.
#pragma once

#include "common/foundation/UnsavedInput.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidgetItem;

namespace edk
{
class RunContext;
}

namespace Ui
{
class ZUGANG_WND;
}

namespace edk::shell
{

class ZUGANG_WND : public QDialog
{
    Q_OBJECT
  public:
    ZUGANG_WND(edk::RunContext& context, QWidget* owner);
    ~ZUGANG_WND() override;

    // Creates the table when missing (after a tone), brings an older table up to date, fills
    // the list and resets the form; offers the first user when the table is empty. Always true.
    bool SETUP();

    // One click (or the arrow keys) on an entry of the list.
    void LISTBOXSELECT();
    // Double click on an entry: loads it for editing.
    void LISTBOXCLICK();
    // The enable rules of the edits and of "&Speichern" after a change of `edit` (1 to 3).
    void EDITCHANGE(int edit);
    // Check box `box` (1 to 4) was clicked.
    void BUTTONCLICK(int box);
    void PSHNEU(bool firstUser = false);
    void PSHRECHTE();
    void PSHSAVE();
    void PSHDEL();
    void PSHCANCEL();

    // What the form shows, for callers and tests.
    Ui::ZUGANG_WND& form() const { return *ui_; }
    QCheckBox* box(int n) const;
    // Record number of the user loaded for editing (0: none, or a new user).
    uint32_t loadedRecord() const { return loaded_; }
    bool enteringNewUser() const { return LNEU_; }
    // Selects the list entry of record `record` (as one click would) and, with `load`, loads it
    // (as a double click would). False when the list has no such entry.
    bool selectRecord(uint32_t record, bool load);

    void reject() override; // Esc and the close box
    // True while the form holds typed input that is not saved.
    bool eingabeOffen() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    edk::RunContext& context_;
    void loadRecord(uint32_t record, bool bypassProtection);
    void updateSave();
    void setBoxes(bool enabled, bool uncheck);
    QString rechteAngezeigt() const;
    // Before a save with no right ticked (which gives the user capture and lists): asks, and
    // true on "Ja" or when the record is the administrator's anyway.
    bool rechteBestaetigt(uint32_t target, const bool boxes[4]);
    // Takes what the form shows now as its unchanged state.
    void merken();
    // The question before an action that drops typed input; true when there is none or the
    // user drops it.
    bool verwerfenGefragt(const QString& danach = QString());
    // Puts the list's current entry and selection on the user the fields show (none while a new
    // user is typed): after "&Neu", and after a "Nein" that keeps the input.
    void zeigeGeladenen();
    // Marks `item` in the list (while the question before it is open).
    void markieren(QListWidgetItem* item);

    std::unique_ptr<Ui::ZUGANG_WND> ui_;
    QString CNAME1_;   // name of the loaded user
    QString CRECHTE1_; // rights of the loaded user
    bool LNEU_ = false;
    uint32_t loaded_ = 0;
    bool loadedHasPassword_ = false;
    bool filling_ = false;
    QString gemerkterName_;
    QString gemerkteRechte_;
    UnsavedInput eingabe_;
};

} // namespace edk::shell
