/*
 * Gathers an export order from the controls and hands it to XHW_Export, which calls back into this
 * window through ExportFenster. A change of period, part or group runs HOLEDATEN, whose record
 * numbers wait in ALIST_ until PSHOK copies them into the order. The OK button follows that list:
 * it is locked while the list is empty and during a run. A stop request travels through the token
 * abbruch_, which the run polls while ereignisse keeps input flowing. Examination place and export
 * folder are written back to the settings and the registry.
 */
#include "examdesk/xhandwerk/Window_OUT_XHW.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_API.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Berufe.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_BUE_WND.h"

#include <QFileInfo>
#include <QKeyEvent>

namespace edk::xhw
{

namespace
{
const QString kHkcu = QStringLiteral("HKCU");
} // namespace

// The check boxes are connected through clicked and the line edits through textEdited, which fire
// for user input only, so SETUP can fill them without starting a search. DTP1 has only
// dateChanged, which also fires for setDate, hence the laden_ guard in its slot.
BUE_WND::BUE_WND(RunContext& context, QWidget* owner)
    : RunWindow(context, owner), ui_(std::make_unique<Ui::BUE_WND>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("BUE_WND"));
    setProperty("helpContext", QStringLiteral("xHW_Out"));
    setModal(true);
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    for (QWidget* w : {static_cast<QWidget*>(ui_->SLE1), static_cast<QWidget*>(ui_->SLE2),
                       static_cast<QWidget*>(ui_->TXT102), static_cast<QWidget*>(ui_->TXT103),
                       static_cast<QWidget*>(ui_->TXT104), static_cast<QWidget*>(ui_->TXT105)}) {
        QPalette p = w->palette();
        p.setBrush(QPalette::Base, context_.PINSEL_EINGABE);
        p.setBrush(QPalette::Window, context_.PINSEL_EINGABE);
        w->setPalette(p);
    }
    // The filter lets eventFilter store the examination place when the field loses the focus.
    ui_->SLE2->installEventFilter(this);

    connect(ui_->CHK1, &QCheckBox::clicked, this, [this] {
        captions();
        HOLEDATEN();
        WECHSLEGRUPPE(zeitraum(), ui_->CHK2->isChecked());
        datumsVorschlag();
    });
    // The part has no influence on the proposed examination day, so this switch leaves DTP2 as the
    // user set it, unlike CHK1 and DTP1.
    connect(ui_->CHK2, &QCheckBox::clicked, this, [this] {
        captions();
        HOLEDATEN();
        WECHSLEGRUPPE(zeitraum(), ui_->CHK2->isChecked());
    });
    connect(ui_->DTP1, &QDateEdit::dateChanged, this, [this] {
        if (laden_)
            return;
        HOLEDATEN();
        datumsVorschlag();
    });
    connect(ui_->SLE1, &QLineEdit::textEdited, this, [this] { HOLEDATEN(); });
    // TXT102 holds the candidate count as text, and an empty field converts to 0, so typing a
    // place cannot unlock OK after a failed or empty search.
    connect(ui_->SLE2, &QLineEdit::textEdited, this, [this] {
        if (!ui_->SLE2->text().isEmpty() && ui_->TXT102->text().toInt() > 0)
            ui_->PSHOK->setEnabled(true);
    });
    connect(ui_->PSHPFAD, &QPushButton::clicked, this, &BUE_WND::PSHPFAD);
    connect(ui_->PSHEXPLORER, &QPushButton::clicked, this, &BUE_WND::PSHEXPLORER);
    connect(ui_->PSHPROT, &QPushButton::clicked, this, &BUE_WND::PSHPROT);
    connect(ui_->PSHOK, &QPushButton::clicked, this, &BUE_WND::PSHOK);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &BUE_WND::PSHCANCEL);
}

BUE_WND::~BUE_WND() = default;

// Builds the six-character key that the searches compare with the stored period: year 2024 with
// CHK1 checked gives "2024WI", unchecked "2024SO".
QString BUE_WND::zeitraum() const
{
    return QString::number(ui_->DTP1->date().year()) +
           (ui_->CHK1->isChecked() ? QStringLiteral("WI") : QStringLiteral("SO"));
}

// Each caption names the current state, while the letter or digit in brackets belongs to the other
// one. It has to be called after every change of the boxes, also after setChecked, which does not
// trigger the clicked slots.
void BUE_WND::captions()
{
    ui_->CHK1->setText(ui_->CHK1->isChecked() ? QStringLiteral("WINTER [S]")
                                              : QStringLiteral("SOMMER [W]"));
    ui_->CHK2->setText(ui_->CHK2->isChecked() ? QStringLiteral("Gesellenprüfung Teil 2  [1]")
                                              : QStringLiteral("Gesellenprüfung Teil 1  [2]"));
}

bool BUE_WND::SETUP()
{
    // While laden_ is set, the date slot returns at once; the single HOLEDATEN after it is cleared
    // then searches with all controls filled.
    laden_ = true;
    const QString z = ZEITRAUM().left(6);
    // The period reaches as far ahead as the other windows' period fields; its proposed
    // examination day widens the examination day's range, so the period must not go further.
    ui_->DTP1->setMaximumDate(jetzt().date().addDays(3650));
    // Only the year of DTP1 counts, so January 1 stands for it: "2024WI" gives 2024-01-01 here and
    // a checked CHK1 in the next line.
    ui_->DTP1->setDate(QDate(z.left(4).toInt(), 1, 1));
    ui_->CHK1->setChecked(z.mid(4, 2) == QLatin1String("WI"));
    ui_->CHK2->setChecked(false);
    plausibelBegrenzen(*ui_->DTP2, context_.settings());
    ui_->DTP2->setDate(heute());
    captions();
    ui_->TXT104->setText(context_.settings().ImExportPath);
    abbruch_.reset();
    laden_ = false;
    HOLEDATEN();
    // The trade code counts from 1, the list from 0: code 3 shows entry 2. Text that is not a
    // number converts to 0 and leaves the field blank.
    const int code = context_.settings().Beruf.trimmed().toInt();
    ui_->TXT105->setText(code >= 1 && code <= context_.runTables().BERUFSLISTE.size()
                             ? context_.runTables().BERUFSLISTE.at(code - 1)
                             : QString());
    ui_->SLE2->setText(context_.settings().PruefOrt);
    return true;
}

// Locks OK first and releases it only for a list with entries. The count field tells two cases
// apart: "0" means that the search found nobody, blank that it could not be made.
void BUE_WND::HOLEDATEN()
{
    ui_->PSHOK->setEnabled(false);
    std::vector<int> liste;
    // A period whose list could not be made leaves no list of another period behind.
    const bool gelesen = kandidatenSuche(context_, zeitraum(), ui_->CHK2->isChecked(),
                                         ui_->SLE1->text(), context_.settings().Beruf, liste);
    ALIST_ = std::move(liste);
    ui_->TXT102->setText(gelesen ? QString::number(ALIST_.size()) : QString());
    if (!ALIST_.empty())
        ui_->PSHOK->setEnabled(true);
}

bool BUE_WND::WECHSLEGRUPPE(const QString& z, bool teil2)
{
    Tabellenadapter db(context_, this);
    bool abbruch = false;
    const bool ok =
        xhw::WECHSLEGRUPPE(context_, db, gradingSettings(context_), z, teil2, AGRP_, abbruch);
    // The group query reports a stop through a plain flag; it is passed to the token so that there
    // is one place to ask.
    abbruch_.requestIf(abbruch);
    return ok;
}

void BUE_WND::datumsVorschlag()
{
    const QDate vorschlag = xhw::datumsVorschlag(ui_->DTP1->date().year(), ui_->CHK1->isChecked());
    // The range is set before the date, because a date edit does not take a day outside its range.
    zeitraumBegrenzen(*ui_->DTP2, ui_->DTP1->date().year(), ui_->CHK1->isChecked(), vorschlag);
    ui_->DTP2->setDate(vorschlag);
}

void BUE_WND::SETCONTROLS(bool frei)
{
    const QList<QWidget*> controls = findChildren<QWidget*>();
    CLEARCONTROL(context_, this, controls, 1, 2, QStringLiteral("CHK"), frei, frei, false);
    CLEARCONTROL(context_, this, controls, 1, 2, QStringLiteral("SLE"), frei, frei, false);
    // The pickers, the result switch and the folder buttons are locked too, so that nothing
    // starts a new search while the run walks the list.
    for (QWidget* w : {static_cast<QWidget*>(ui_->DTP1), static_cast<QWidget*>(ui_->DTP2),
                       static_cast<QWidget*>(ui_->CHK3), static_cast<QWidget*>(ui_->PSHPFAD),
                       static_cast<QWidget*>(ui_->PSHEXPLORER)})
        w->setEnabled(frei);
    ui_->PSHCANCEL->setEnabled(frei);
    // Releasing the controls leaves these two buttons alone: PSHOK decides about OK from the
    // outcome of the run, and protokollVorhanden unlocks the log button.
    if (!frei) {
        ui_->PSHOK->setEnabled(false);
        ui_->PSHPROT->setEnabled(false);
    }
}

void BUE_WND::zeigeGeschrieben(int n)
{
    ui_->TXT103->setText(QString::number(n));
}

void BUE_WND::protokollVorhanden()
{
    ui_->PSHPROT->setEnabled(true);
}

void BUE_WND::fokusOrt()
{
    ui_->SLE2->setFocus();
}

// The run calls this before each record, which gives a pending Esc the chance to set the stop
// token between two candidates.
void BUE_WND::ereignisse()
{
    context_.ui().processEvents();
}

void BUE_WND::oeffnen(const QString& file)
{
    context_.mainWindow().openThroughMainWindow(this, file);
}

// Returns the chosen folder with a closing slash, "D:/Export" becoming "D:/Export/", because file
// names are appended to it directly. If the dialog is cancelled, the start folder comes back and
// nothing is stored.
QString BUE_WND::FOLDER(const QString& startIn)
{
    const QString start = startIn.isEmpty() ? context_.settings().ImExportPath : startIn;
    QString f =
        context_.ui()
            .folder(this, QStringLiteral("Export-Pfad für die X-Handwerk-Dateien auswählen"), start)
            .trimmed();
    if (f.isEmpty())
        return start;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    context_.settings().ImExportPath = f;
    if (f != start)
        SAVEREG_EINZELWERT(context_, this, kHkcu, QString(), QStringLiteral("ImExportPath"), f);
    return f;
}

void BUE_WND::PSHPFAD()
{
    ui_->TXT104->setText(FOLDER(ui_->TXT104->text().trimmed()));
}

void BUE_WND::PSHEXPLORER()
{
    const QString target =
        ui_->TXT104->text().isEmpty() ? context_.PROGRAMMPFAD : ui_->TXT104->text();
    oeffnen(target);
}

void BUE_WND::PSHPROT()
{
    // The path is that of the last run, and the file may have been deleted since.
    if (!CPDATEI_.isEmpty() && QFileInfo::exists(CPDATEI_))
        oeffnen(CPDATEI_);
}

void BUE_WND::PSHOK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    // The order is a snapshot of the controls including a copy of the list, so the run does not
    // read the controls again.
    ExportAuftrag a;
    a.teil2 = ui_->CHK2->isChecked();
    a.zeitraum = zeitraum();
    a.gruppe = ui_->SLE1->text();
    a.pruefTag = ui_->DTP2->date();
    a.pruefTagText = ui_->DTP2->text();
    a.ort = ui_->SLE2->text();
    a.ergebnisZeigen = ui_->CHK3->isChecked();
    a.liste = ALIST_;
    Tabellenadapter db(context_, this);
    XHW_Export run(context_, this, db, gradingSettings(context_), *this);
    QString exportPfad = ui_->TXT104->text().trimmed();
    if (!exportPfad.isEmpty() && !exportPfad.endsWith(QLatin1Char('/')))
        exportPfad += QLatin1Char('/');
    const QString vorher = exportPfad;
    // Cleared before the run, because PSHCANCEL may set it while the run processes events. The
    // token could not serve here: the run resets it before it returns.
    schliessenNachLauf_ = false;
    run.PSHOK(a, exportPfad, context_.tempFolder());
    if (exportPfad != vorher)
        context_.settings().ImExportPath =
            exportPfad; // the temp folder for the rest of the run, not stored
    AGRP_ = run.AGRP;
    CDATEI_ = run.CDATEI;
    CPDATEI_ = run.CPDATEI;
    // A run that did not lay down its file is offered again (after the user mended the folder,
    // say); a complete one is not started twice by a second press.
    if (!run.fertig)
        ui_->PSHOK->setEnabled(!ALIST_.empty());
    if (schliessenNachLauf_)
        done(QDialog::Rejected);
}

void BUE_WND::PSHCANCEL()
{
    if (laeuft_) {
        // A first press asks the run to stop; a second one also closes the window once the
        // run has returned.
        schliessenNachLauf_ = abbruch_.requested();
        // The token was read before it is set here: on the first press it was still clear, so the
        // window stays open, and on the second it was already set.
        abbruch_.request();
        return;
    }
    abbruch_.reset();
    done(QDialog::Rejected);
}

bool BUE_WND::eventFilter(QObject* watched, QEvent* event)
{
    // Stores the place only when it differs from the setting, so moving through the field without
    // an edit writes nothing to the registry.
    if (watched == ui_->SLE2 && event->type() == QEvent::FocusOut &&
        ui_->SLE2->text() != context_.settings().PruefOrt) {
        context_.settings().PruefOrt = ui_->SLE2->text();
        SAVEREG_EINZELWERT(context_, this, kHkcu, QString(), QStringLiteral("PruefOrt"),
                           context_.settings().PruefOrt);
    }
    return QDialog::eventFilter(watched, event);
}

// Without the required right no window is built. SETUP runs before the dialog is shown, so it
// opens with the candidates already counted.
void BUEOUT(RunContext& context, QWidget* owner)
{
    if (!shell::requireRight(context, owner, 28783))
        return;
    BUE_WND w(context, owner);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::xhw
