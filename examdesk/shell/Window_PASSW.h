// PASSW_WND, the login ("Zugangsdaten Torvex"): asks for a user name and a password and checks
// them against the user table (Login_Benutzer.h). Enter runs the check; there is no OK button.
//
// On success the rights of the run (RECHTESTRING) become the user's ten rights characters
// followed by the record number, the current user (BENUTZERNAME) the upper-cased name, which is
// also remembered in the setting `Benutzer`; the dialog ends with the result 0. Nothing else
// sets the current user: the name typed into the field counts only after the password check.
// After three failed checks both fields are disabled, a box and the line under the fields say
// why and what now, Enter does nothing more, and only "A&bbrechen" leaves.
// "A&bbrechen", Esc and the close box end the dialog with the result 2 (after a question when a
// name and a password were typed). The line under the fields says what Return opens: the
// program at the start, the command's window otherwise. A refused check whose password is the
// user name shown says that only the password belongs into the password field (a user who does
// not see the name filled in types it there).
//
// A user table without users cannot be logged into: the dialog says so, opens the user
// administration to create the first administrator, and stays open for the login.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace edk
{
class RunContext;
}

namespace Ui
{
class PASSW_WND;
}

namespace edk::shell
{

class PASSW_WND : public QDialog
{
    Q_OBJECT
  public:
    enum class Use { Start, Command };
    // `openAdministration` opens the user administration for an empty table (the main window's
    // user-administration command in the program; tests hand in their own).
    PASSW_WND(edk::RunContext& context, QWidget* owner, Use use,
              std::function<void(QWidget*)> openAdministration = {});
    ~PASSW_WND() override;

    // Caption, counter and the last user's name (setting `Benutzer`). Always true.
    bool SETUP();
    // The name of the command whose window the login opens (Use::Command), for the line under
    // the fields.
    void setBefehl(const QString& name);
    // The check; true when name and password are right (the rights are then set).
    bool PWPRUEF();
    // After a successful check: stores the current user and ends with the result 0.
    void PSHOK();
    void PSHCANCEL();

    Ui::PASSW_WND& form() const { return *ui_; }
    int failedChecks() const { return NVERSUCHE_; }
    // Three checks failed: both fields are locked and the window says why and what now.
    bool gesperrt() const { return NVERSUCHE_ >= 3; }
    // True once a user passed the check in this dialog (the result 0 alone does not tell it:
    // it is also what a dialog ended any other way would give).
    bool loggedIn() const { return loggedIn_; }

    void reject() override; // Esc and the close box

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    edk::RunContext& context_;
    std::unique_ptr<Ui::PASSW_WND> ui_;
    Use use_;
    std::function<void(QWidget*)> openAdministration_;
    QString befehl_;
    int NVERSUCHE_ = 0;
    bool loggedIn_ = false;
};

} // namespace edk::shell
