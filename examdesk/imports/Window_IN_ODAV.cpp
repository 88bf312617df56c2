/*
 * Runs the dialog that picks an ODAV export, takes numbers and periods, and starts the import. The
 * controls are copied into the model before a step that depends on them, and anzeigen() paints the
 * model back afterwards. During a run laeuft_ blocks the OK button and turns the cancel button
 * into a stop request, which can arrive because the progress callback lets window events through.
 */
#include "examdesk/imports/Window_IN_ODAV.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/help/HelpKey.h"
#include "examdesk/imports/Importfelder.h"
#include "examdesk/imports/Listenansicht.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_odaIn_wnd.h"

#include <QFileInfo>
#include <QIntValidator>

namespace edk::imports
{

namespace
{

// Opens a file only if it exists, so an empty path or a file deleted in the meantime does nothing.
void oeffnen(RunContext& context, QWidget* owner, const QString& datei)
{
    if (!datei.isEmpty() && QFileInfo(datei).isFile())
        context.mainWindow().callExplorer(owner, datei);
}

} // namespace

ODAIN_WND::ODAIN_WND(RunContext& context, QWidget* owner)
    : RunWindow(context, owner), ui_(std::make_unique<Ui::odaIn_wnd>()), m_(context)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("ODAV_In"));
    setModal(true);
    ui_->PSHDATEI->setIcon(shell::icons::DATEI());
    ui_->PSHOK->setIcon(shell::icons::OK());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    ui_->SLE1->setValidator(new QIntValidator(0, 99999, ui_->SLE1));
    ui_->SLE5->setValidator(new QIntValidator(0, 99, ui_->SLE5));
    weissHinterlegen({ui_->MLE1, ui_->TXT102, ui_->TXT103, ui_->TXT104});
    connect(ui_->PSHDATEI, &QPushButton::clicked, this, &ODAIN_WND::PSHDATEI);
    connect(ui_->PSHVIEW, &QPushButton::clicked, this, &ODAIN_WND::PSHVIEW);
    connect(ui_->PSHOK, &QPushButton::clicked, this, &ODAIN_WND::PSHOK);
    connect(ui_->PSHPROT, &QPushButton::clicked, this, &ODAIN_WND::PSHPROT);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &ODAIN_WND::PSHCANCEL);
    // clicked() and textEdited() report the user's actions only, so the redraw at the end of these
    // steps does not start them again.
    connect(ui_->CHK1, &QCheckBox::clicked, this, [this](bool an) {
        formNachModell();
        m_.setAutomatisch(an);
        anzeigen();
    });
    felder().jahreszeitenKoppeln();
    connect(ui_->SLE1, &QLineEdit::textEdited, this, [this](const QString& t) {
        formNachModell();
        m_.startNummerGeaendert(t);
        anzeigen();
    });
}

ODAIN_WND::~ODAIN_WND() = default;

bool ODAIN_WND::SETUP()
{
    m_.setup();
    anzeigen();
    return true;
}

// Has to cover the editable controls that anzeigen() sets; one left out would lose the user's
// entry at the next redraw.
void ODAIN_WND::formNachModell()
{
    m_.drehen = ui_->CHK2->isChecked();
    m_.gleicheNr = ui_->CHK5->isChecked();
    felder().lesen(m_);
}

// The order is positional, and controls of the same type swapped here would compile but exchange
// their values.
Importfelder ODAIN_WND::felder() const
{
    return {ui_->CHK1, ui_->SLE1, ui_->SLE5, ui_->SLE2, ui_->DTP3, ui_->CHK3, ui_->DTP4, ui_->CHK4};
}

void ODAIN_WND::anzeigen()
{
    ui_->MLE1->setPlainText(m_.datei);
    setzeTexte({ui_->TXT102, ui_->TXT103, ui_->TXT104}, {m_.txt102, m_.txt103, m_.txt104});
    ui_->CHK2->setChecked(m_.drehen);
    ui_->CHK5->setChecked(m_.gleicheNr);
    felder().zeigen(m_);
    // OK needs both the model's consent and no active run, so a redraw in the middle of a run
    // cannot release it.
    ui_->PSHOK->setEnabled(m_.okAktiv && !laeuft_);
    ui_->PSHPROT->setEnabled(m_.protAktiv);
    ui_->PSHVIEW->setEnabled(m_.ansehenAktiv);
}

void ODAIN_WND::PSHDATEI()
{
    formNachModell();
    const QString pfad =
        context_.ui().openFileName(this, QStringLiteral("ODAV-Datei im Import-Pfad auswählen"),
                                   context_.settings().ImExportPath, QStringLiteral("AZUBI-*.TXT"));
    m_.dateiLesen(this, pfad);
    anzeigen();
}

void ODAIN_WND::PSHVIEW()
{
    oeffnen(context_, this, m_.datei);
}

void ODAIN_WND::PSHOK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    formNachModell();
    laeuft_ = true;
    // Greys out OK before the work starts. The callback below processes events, and a second click
    // would otherwise start a run inside the run.
    anzeigen();
    // The callback refreshes just the progress text and not the whole form. Its event processing
    // is also what lets a click on the cancel button reach PSHCANCEL() while lauf() is still
    // working.
    const OdavErgebnis r = m_.lauf(this, [this] {
        setzeTexte({ui_->TXT104}, {m_.txt104});
        context_.ui().processEvents();
    });
    // The flag falls before the redraw, which would otherwise keep OK disabled.
    laeuft_ = false;
    anzeigen();
    if (r.protokoll)
        PSHPROT();
}

void ODAIN_WND::PSHPROT()
{
    oeffnen(context_, this, m_.cdatei);
}

void ODAIN_WND::PSHCANCEL()
{
    // While the run works the window stays open: the button only asks the run to stop.
    if (laeuft_) {
        m_.abbruch.request();
        return;
    }
    // Clears a request left from an earlier run, then closes with result 2.
    m_.abbruch.reset();
    done(2);
}

void ODAVIMPORT(RunContext& context, QWidget* owner)
{
    importFenster<ODAIN_WND>(context, owner, 28777);
}

} // namespace edk::imports
