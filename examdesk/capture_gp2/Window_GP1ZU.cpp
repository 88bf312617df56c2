/*
 * Typing, saving and leaving all work on the one input field. Each edit rechecks its text and
 * switches the save button. Saving opens PRUEFUNG shared, goes to the record number held in the
 * caller's geladen_ and leaves the write to gp1WertSpeichern, whose result decides whether the
 * dialog closes. Every way of cancelling ends in PSHCANCEL.
 */
#include "examdesk/capture_gp2/Window_GP1ZU.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/UnsavedInput.h"
#include "common/foundation/help/HelpKey.h"
#include "common/grading/Zahl.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/capture/Steuerspiegel.h"
#include "examdesk/capture_gp2/GP1Zuwert.h"
#include "examdesk/shell/Icons.h"
#include "ui_GP1ZU_WND.h"

namespace edk::gp2
{

GP1ZU_WND::GP1ZU_WND(RunContext& context, QWidget* owner, tables::Satzstand& geladen)
    : QDialog(owner), context_(context), ui_(new Ui::GP1ZU_WND), geladen_(geladen)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("GP1ZU_WND"));
    setModal(true);
    edk::setHelpTopic(this, QStringLiteral("GP1zu"));
    ui_->PSHSAVE->setIcon(shell::icons::SAFE());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    // Shows the same setting that EDITCHANGE uses as its limit.
    ui_->TXT3->setText(formatPlain(context_.settings().WichtungT1));
    setzeHintergrund(context_, ui_->SLE1, Pinsel::Eingabe);
    setzeHintergrund(context_, ui_->TXT3, Pinsel::Tuerkis);
    connect(ui_->SLE1, &QLineEdit::textChanged, this, [this] { EDITCHANGE(); });
    connect(ui_->PSHSAVE, &QPushButton::clicked, this, [this] { PSHSAVE(); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
}

GP1ZU_WND::~GP1ZU_WND() = default;

void GP1ZU_WND::EDITCHANGE()
{
    ui_->PSHSAVE->setEnabled(wertZulaessig(ui_->SLE1->text(), context_.settings().WichtungT1));
}

void GP1ZU_WND::PSHSAVE()
{
    std::unique_ptr<tables::Db> db = context_.engine().open(
        tables::tableFile(context_, QStringLiteral("PRUEFUNG")), tables::Share::Shared);
    // Stays Abgelehnt when the table does not open, the record number is 0 or goTo fails, so the
    // dialog then closes without a write.
    GP1Speicherung r = GP1Speicherung::Abgelehnt;
    if (db && db->isOpen() && geladen_.recno() > 0 && db->goTo(geladen_.recno()))
        r = gp1WertSpeichern(context_, this, *db, ui_->SLE1->text(), geladen_);
    if (db)
        db->closeUnchanged();
    // A failed write keeps the dialog and its value for another try.
    if (r != GP1Speicherung::Fehler)
        accept();
}

void GP1ZU_WND::PSHCANCEL()
{
    // Judged afresh from the field: blanks alone count as nothing typed, while text that cannot be
    // saved still raises the question.
    UnsavedInput getippt;
    getippt.set(!ui_->SLE1->text().trimmed().isEmpty());
    // Must name the base class, since the override below would call PSHCANCEL again without end.
    if (getippt.dropAsked(context_, this))
        QDialog::reject();
}

void GP1ZU_WND::reject()
{
    PSHCANCEL();
}

} // namespace edk::gp2
