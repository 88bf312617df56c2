/*
 * Builds the Teil-2 capture window around the model ErfassungGP2, which does the work while the
 * window only passes events on and shows state. Button clicks and typed text go to the model; its
 * state comes back through the observer `spiegel_`, which hands names it does not place itself to
 * a handler here. Dialogs and other windows reach the model as callbacks in Gp2Services. The model
 * must exist before the pages and connections are made, and must outlive the pages. Closing is
 * decided by the model's PSHCANCEL, and GP2ERFASSEN opens the window and ties it to the shell's
 * menu.
 */
#include "examdesk/capture_gp2/Window_ERFGP2.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/dialogs/SPOT_WND.h"
#include "common/foundation/help/HelpKey.h"
#include "examdesk/capture_gp2/Window_GP1ZU.h"
#include "examdesk/capture_gp2/Window_TC2_PAGE.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "examdesk/shell/Standard_Shell.h"
#include "platform/ui/ui.h"
#include "ui_ERFGP2_WND.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace edk::gp2
{

ERFGP2_WND::ERFGP2_WND(RunContext& context, shell::Merkwerte& merkwerte,
                       groups::Services& groupServices, candidates::Services& candidateServices,
                       QWidget* owner)
    : QDialog(owner), context_(context), groups_(groupServices), candidates_(candidateServices),
      ui_(new Ui::ERFGP2_WND), spiegel_(context, this)
{
    // Creates the widgets behind `ui_`; the lines below that use them depend on it.
    ui_->setupUi(this);
    setObjectName(QStringLiteral("ERFGP2_WND"));
    setModal(false);
    setWindowFlag(Qt::Window);
    edk::setHelpTopic(this, QStringLiteral("ErfassungGP2"));
    for (QWidget* b : {ui_->PSHCANCEL, ui_->PSHDRUCK, ui_->PSHSAVE})
        edk::setHelpTopic(b, QStringLiteral("Haupt"));
    edk::setHelpTopic(ui_->TC2, QStringLiteral("TC2"));
    Gp2Services d;
    d.besitzer = this;
    d.merkwerte = &merkwerte;
    d.hinweis = [this](const QString& c, const QString& t) { zeigeHinweis(context_, this, c, t); };
    // The dialog works on the model's own load state by reference: after a stored manual value
    // that state is renewed, so the window's next save does not take the value for a change made
    // elsewhere.
    d.gp1Wert = [this](tables::Satzstand& geladen) {
        GP1ZU_WND dlg(context_, this, geladen);
        context_.ui().exec(dlg);
    };
    d.ereignisse = [this]() { context_.ui().processEvents(); };
    // Reads `m_`, which is assigned only after this structure is handed over, so the callback must
    // not run during the model's construction.
    d.suchFenster = [this](const QString&) {
        candidates_.pickCandidate(this, 3, m_->ZEITRAUM(), true);
    };
    d.auswahl = auswahlFenster(context_, this);
    d.tabellenSchluessel = [this](const QString& name, const QString& avnr) {
        return groups_.taskTableKey(name, avnr);
    };
    d.drucken = [this](int recno, const QString& period) {
        context_.mainWindow().printResultList(recno, period, true);
    };
    d.notiz = [this](int recno) { candidates_.openNote(this, recno); };
    d.erfassmodus = [this]() { groups_.chooseEntryMode(this); };
    d.setListe = [this]() { candidates_.openExaminerSets(this); };
    m_ = std::make_unique<ErfassungGP2>(context_, std::move(d));
    // Areas count from 1, `seiten_` and the tabs from 0. Each page widget works on the model's
    // page m_->seite(a), so it must not outlive `m_`.
    for (int a = 1; a <= 4; ++a) {
        auto* page = new TC2_PAGE1(context_, this, m_->seite(a));
        seiten_[static_cast<size_t>(a - 1)] = page;
        ui_->TC2->addTab(page, bereichsTitel(a));
        // The task tables of a row, as in the Teil-1 window.
        page->aufgabentabelle = [this](TC2_PAGE1& p, const QString& field) {
            // A true result from PRUEFCBEX ends the request before the task table opens.
            if (m_->pruefer().PRUEFCBEX())
                return;
            groups_.openTaskTable(&p, field);
            if (QWidget* f = p.findChild<QWidget*>(field))
                f->setFocus();
        };
    }
    // "Suchen" and Enter after typing in the name or number field search what is typed; with
    // both empty the candidate window opens in pick mode and its pick comes back through
    // SUCHRECNO (the window tells the parts apart by FENSTER, "GP2").
    ui_->PSHSUCH->setIcon(shell::icons::SUCHE());
    connect(ui_->PSHSUCH, &QPushButton::clicked, this, [this]() {
        if (datumsfelderGenommen(*this, context_.ui()))
            m_->PSHSUCH();
    });
    // textEdited fires for the user's typing only, so text set by the program does not come back
    // as input.
    for (QLineEdit* e : {ui_->SLE1, ui_->SLE2})
        connect(e, &QLineEdit::textEdited, this,
                [this, e](const QString& t) { m_->EDITCHANGE(e->objectName(), t); });
    // The examiner set: a key and "Prüfer-Set" or Enter, or "?" for the list of sets.
    prueferSetFeld(
        ui_->SLE3, [this](const QString& key) { m_->EDITCHANGE(QStringLiteral("SLE3"), key); },
        [this]() { m_->pruefer().PSHSET(true); });
    connect(ui_->PSHSET, &QPushButton::clicked, this, [this]() { m_->pruefer().PSHSET(); });
    // clicked, unlike toggled, is not sent when the program sets the box, so only the user's
    // choice reaches the model.
    connect(ui_->CHK1, &QCheckBox::clicked, this,
            [this](bool on) { m_->immerRechnenGeklickt(on); });
    connect(ui_->PSHJAHR, &QPushButton::clicked, this, [this]() { m_->PSHJAHR(); });
    connect(ui_->CHK2, &QCheckBox::clicked, this, [this](bool on) { m_->saisonGeklickt(on); });
    connect(ui_->DTP2, &QDateEdit::dateChanged, this,
            [this](const QDate& d) { m_->jahrGewaehlt(d.year()); });
    connect(ui_->PSHERFMODUS, &QPushButton::clicked, this, [this]() { m_->PSHERFMODUS(); });
    connect(ui_->PSHCLEAR, &QPushButton::clicked, this, [this]() { m_->PSHCLEAR(); });
    connect(ui_->PSHTEST, &QPushButton::clicked, this, [this]() { m_->PSHTEST(); });
    ui_->PSHDRUCK->setIcon(shell::icons::DRUCKEN());
    connect(ui_->PSHDRUCK, &QPushButton::clicked, this, [this]() {
        if (datumsfelderGenommen(*this, context_.ui()))
            m_->PSHDRUCK();
    });
    connect(ui_->PSHNOTIZ, &QPushButton::clicked, this, [this]() { m_->PSHNOTIZ(); });
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    ui_->PSHSAVE->setIcon(shell::icons::SAFE());
    erfassungsKopfStil(context_, this);
    for (QWidget* w : {static_cast<QWidget*>(ui_->TXT26), static_cast<QWidget*>(ui_->TXT51),
                       static_cast<QWidget*>(ui_->TXT52), static_cast<QWidget*>(ui_->TXT53),
                       static_cast<QWidget*>(ui_->TXT300), static_cast<QWidget*>(ui_->TXT301)})
        setzeHintergrund(context_, w, Pinsel::Weiss);
    // Must be set before the state is replayed below, or the year range and tab icons in that
    // first replay would be lost.
    spiegel_.sonst = [this](const QString& name, const QString& text) {
        if (name == QLatin1String("DTP2BEREICH")) {
            // Narrowing the range can move the date into it and send dateChanged, which would
            // reach the model as a year chosen by the user. A text "2019-2025" allows 1 January
            // 2019 to 31 December 2025.
            const QSignalBlocker still(ui_->DTP2);
            ui_->DTP2->setDateRange(QDate(text.section('-', 0, 0).toInt(), 1, 1),
                                    QDate(text.section('-', 1, 1).toInt(), 12, 31));
        } else if (name.startsWith(QLatin1String("TABBILD"))) {
            // "TABBILD3" yields page 3, which is tab index 2; the text "1" gives the green icon,
            // anything else the red one.
            const int page = name.mid(7).toInt();
            ui_->TC2->setTabIcon(page - 1, text == QLatin1String("1") ? shell::icons::GRUEN8()
                                                                      : shell::icons::ROT8());
        }
    };
    // The state the model already holds is shown first; the observer then carries later changes.
    m_->z().wiedergeben(spiegel_);
    m_->z().setBeobachter(&spiegel_);
    for (int i = 1; i <= 3; ++i) {
        auto* box = findChild<QComboBox*>(QStringLiteral("CBEX%1").arg(i));
        // editTextChanged is also sent when the program changes the text. Connecting after the
        // replay keeps the initial values from being reported as input.
        connect(box, &QComboBox::editTextChanged, this, [this, i](const QString& t) {
            m_->EDITCHANGE(QStringLiteral("CBEX%1").arg(i), t);
        });
    }
    connect(ui_->PSHSAVE, &QPushButton::clicked, this, [this]() {
        if (datumsfelderGenommen(*this, context_.ui()))
            m_->PSHSAVE(true);
    });
    connect(ui_->PSHRECHNE, &QPushButton::clicked, this, [this]() { m_->PSHRECHNE(true); });
    connect(ui_->PSHWERT, &QPushButton::clicked, this, [this]() { m_->panel().PSHWERT(this); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &ERFGP2_WND::ende);
}

ERFGP2_WND::~ERFGP2_WND()
{
    // Detached first, so that nothing the model does while the pages go is written to widgets
    // being destroyed.
    m_->z().setBeobachter(nullptr);
    // The pages hand focus events to the model: they go before the model does.
    for (TC2_PAGE1*& seite : seiten_) {
        // Deleting a page also removes it from its parent, so Qt does not delete it a second time.
        delete seite;
        seite = nullptr;
    }
}

QTabWidget* ERFGP2_WND::TAB() const
{
    return ui_->TC2;
}

// Goes through close() so that closeEvent can still refuse.
void ERFGP2_WND::ende()
{
    close();
}

void ERFGP2_WND::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        // Escape is "Ende": unsaved input is asked about first.
        ende();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // No button of the window is pressed by Enter: it takes a typed examiner set over or
        // searches what was typed.
        if (datumsfelderGenommen(*this, context_.ui()))
            m_->taste_Enter();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

// The button, Escape and the title bar meet here. When PSHCANCEL returns false the event is
// ignored and the window stays open with its input.
void ERFGP2_WND::closeEvent(QCloseEvent* e)
{
    if (!m_->PSHCANCEL()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Returns null when SETUP fails. Otherwise the window deletes itself once a close is accepted, so
// the caller must not delete it or keep the pointer beyond that.
ERFGP2_WND* GP2ERFASSEN(RunContext& context, shell::Merkwerte& merkwerte,
                        shell::STANDARDSHELLWINDOW& shell, groups::Services& groupServices,
                        candidates::Services& candidateServices)
{
    auto* w = new ERFGP2_WND(context, merkwerte, groupServices, candidateServices, &shell);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The current period: the first six characters of ZEITRAUM.
    if (!w->SETUP(ZEITRAUM().left(6))) {
        // Not yet registered and the menu not yet switched, so there is nothing to undo.
        delete w;
        return nullptr;
    }
    shell.REGISTERCHILD(w);
    shell::HAUPTMENUE(shell, false);
    // Runs when the ERFGP2_WND part is already destroyed: `w` serves only as the address to
    // unregister and must not be used as a window. The main menu switched over above is switched
    // back here, whichever way the window ended.
    QObject::connect(w, &QObject::destroyed, &shell, [&shell, w]() {
        shell.UNREGISTERCHILD(w);
        shell::HAUPTMENUE(shell, true);
    });
    w->show();
    return w;
}

} // namespace edk::gp2
