/*
 * Connects the Teil-1 capture model with its Qt dialog. User input goes from the widgets through
 * the slots made in verbinden() to the model; the model answers through its control state, which
 * spiegel_ mirrors to the widgets, and through the call-backs handed over in the constructor.
 * Names that belong to no widget, such as the window title, end up in pseudo(). Closing is decided
 * by the model's PSHCANCEL, whichever way the user asks for it. GP1ERFASSEN creates the window,
 * sets it up and shows it.
 */
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "common/foundation/Datumsfeld.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/dialogs/SPOT_WND.h"
#include "common/foundation/help/HelpKey.h"
#include "examdesk/capture/Kandidatensuche.h"
#include "examdesk/capture_gp1/Window_TC1_PAGE.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "examdesk/shell/Standard_Shell.h"
#include "platform/ui/ui.h"
#include "ui_ERFGP1_WND.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace edk::gp1
{

// The order matters: the form comes first, then the model with its call-backs, then the pages,
// which hold references to the model's pages, then the mirror, and the signal connections last.
// Nothing done to the widgets while building can thus reach the model as user input.
ERFGP1_WND::ERFGP1_WND(RunContext& context, shell::Merkwerte& merkwerte,
                       groups::Services& groupServices, candidates::Services& candidateServices,
                       QWidget* owner)
    : QDialog(owner), context_(context), groups_(groupServices), candidates_(candidateServices),
      ui_(new Ui::ERFGP1_WND), spiegel_(context, this)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("ERFGP1_WND"));
    setModal(false);
    setWindowFlag(Qt::Window);
    edk::setHelpTopic(this, QStringLiteral("ErfassungGP1"));
    for (QWidget* b : {ui_->PSHCANCEL, ui_->PSHDRUCK, ui_->PSHSAVE})
        edk::setHelpTopic(b, QStringLiteral("Haupt"));

    Gp1Services d;
    d.besitzer = this;
    d.merkwerte = &merkwerte;
    d.suchFenster = [this](const QString& period) {
        candidates_.pickCandidate(this, 3, period, false);
    };
    d.auswahl = auswahlFenster(context_, this);
    d.setListe = [this]() { candidates_.openExaminerSets(this); };
    d.notiz = [this](int recno) { candidates_.openNote(this, recno); };
    d.erfassmodus = [this]() { groups_.chooseEntryMode(this); };
    d.drucken = [this](int recno, const QString& period) {
        context_.mainWindow().printResultList(recno, period, false);
    };
    d.hinweis = [this](const QString& c, const QString& t) { zeigeHinweis(context_, this, c, t); };
    d.anmelden = [this](bool on) {
        if (on)
            context_.mainWindow().registerChild(this);
        else
            context_.mainWindow().unregisterChild(this);
    };
    d.menue = [this](bool on) { context_.mainWindow().enableMainMenu(on); };
    // The flag lets closeEvent() pass. When the call comes from within closeEvent(), a second
    // close() is left out, because the running event goes on to close the window by itself.
    d.schliessen = [this]() {
        schliessen_ = true;
        if (!imClose_)
            close();
    };
    d.ereignisse = [this]() { context_.ui().processEvents(); };
    d.tabellenSchluessel = [this](const QString& name, const QString& avnr) {
        return groups_.taskTableKey(name, avnr);
    };
    m_ = std::make_unique<ErfassungGP1>(context_, std::move(d));

    // Tab page n shows page n of the model, which stays the model's property; only the widget
    // belongs to this window.
    for (int n = 1; n <= 5; ++n) {
        Gruppenseite& g = m_->seite(n);
        TC1_PAGE1* page = nullptr;
        switch (n) {
        case 1:
            page = new TC1_PAGE1(context_, this, g);
            break;
        case 2:
            page = new TC1_PAGE2(context_, this, g);
            break;
        case 3:
            page = new TC1_PAGE3(context_, this, g);
            break;
        case 4:
            page = new TC1_PAGE4(context_, this, g);
            break;
        default:
            page = new TC1_PAGE5(context_, this, g);
        }
        seiten_[static_cast<size_t>(n - 1)] = page;
        ui_->TC1->addTab(page, seitenTitel(n));
        // The task table opens only if PRUEFCBEX() returns false. Afterwards the focus goes to the
        // field it was called for, looked up by name on that page.
        page->aufgabentabelle = [this](TC1_PAGE1& p, const QString& field) {
            if (m_->PRUEFCBEX())
                return;
            groups_.openTaskTable(&p, field);
            if (QWidget* f = p.findChild<QWidget*>(field))
                f->setFocus();
        };
    }
    // Adding and selecting tabs emits currentChanged, which is harmless here because TABSELECT is
    // connected only later in verbinden().
    ui_->TC1->setCurrentIndex(0);
    // The five tabs share the control's width; the check box "immer Rechnen" sits beside them.
    ui_->TC1->setUsesScrollButtons(false);
    ui_->TC1->setElideMode(Qt::ElideRight);
    ui_->CHK1->raise();
    // The boxes carry their text left of the box within the form's narrow cells.
    for (QWidget* box : {static_cast<QWidget*>(ui_->CHK1), static_cast<QWidget*>(ui_->CHK2)}) {
        QFont f = box->font();
        f.setPointSize(7);
        box->setFont(f);
    }

    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    ui_->PSHSUCH->setIcon(shell::icons::SUCHE());
    ui_->PSHDRUCK->setIcon(shell::icons::DRUCKEN());
    ui_->PSHSAVE->setIcon(shell::icons::SAFE());
    erfassungsKopfStil(context_, this);
    for (int n : {25, 26, 100, 300, 301, 50, 51, 52, 1,  2,  3,  4,  5,  8,  9,  10, 11, 12, 14, 15,
                  16, 17, 18,  20,  21,  22, 23, 24, 30, 31, 32, 33, 34, 40, 41, 42, 43, 44, 45})
        setzeHintergrund(context_, findChild<QWidget*>(QStringLiteral("TXT%1").arg(n)),
                         Pinsel::Weiss);
    // Total points, total maximum, percentage and grade stand out in green; the credited points in
    // TXT7 get a colour of their own.
    for (int n : {19, 35, 6, 13})
        setzeHintergrund(context_, findChild<QWidget*>(QStringLiteral("TXT%1").arg(n)),
                         Pinsel::Gruen);
    setzeHintergrund(context_, ui_->TXT7, Pinsel::Tuerkis);

    // The handler for names without a widget must be in place before the replay, or a title or tab
    // image set by the model so far would be lost. The replay shows the present state; from
    // setBeobachter() on, changes arrive one by one.
    spiegel_.sonst = [this](const QString& name, const QString& text) { pseudo(name, text); };
    m_->z().wiedergeben(spiegel_);
    m_->z().setBeobachter(&spiegel_);
    verbinden();
}

ERFGP1_WND::~ERFGP1_WND()
{
    // Stops the mirroring first, so that nothing the model does during the teardown is written to
    // widgets being destroyed.
    m_->z().setBeobachter(nullptr);
    // The pages hand focus events to the model: they go before the model does, while it lives.
    for (TC1_PAGE1*& seite : seiten_) {
        // Deleting a page also removes it from its parent, so the dialog doesn't delete it a
        // second time.
        delete seite;
        seite = nullptr;
    }
}

// Takes the model's texts for things that are not widgets of that name. Unknown names are ignored.
void ERFGP1_WND::pseudo(const QString& name, const QString& text)
{
    if (name == QLatin1String("FENSTERTITEL")) {
        setWindowTitle(text);
    } else if (name.startsWith(QLatin1String("TABBILD"))) {
        // The page number follows the seven letters of the prefix: "TABBILD3" is page 3 and
        // therefore tab index 2. Text "1" gives the green icon, anything else the red one.
        const int page = name.mid(7).toInt();
        ui_->TC1->setTabIcon(page - 1, text == QLatin1String("1") ? shell::icons::GRUEN8()
                                                                  : shell::icons::ROT8());
    } else if (name == QLatin1String("DTP2BEREICH")) {
        // A new range can move the date into its limits and emit dateChanged, which would look to
        // the model like a year chosen by the user. "2015-2024" allows 1 January 2015 to 31
        // December 2024.
        const QSignalBlocker still(ui_->DTP2);
        ui_->DTP2->setDateRange(QDate(text.section('-', 0, 0).toInt(), 1, 1),
                                QDate(text.section('-', 1, 1).toInt(), 12, 31));
    }
}

// Connects signals that Qt emits for user actions where it can: clicked, textEdited and activated
// stay silent when the model sets a box or text through the mirror, so its own writes don't come
// back as input.
void ERFGP1_WND::verbinden()
{
    ErfassungGP1* m = m_.get();
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [m]() { m->PSHCANCEL(); });
    connect(ui_->PSHSUCH, &QPushButton::clicked, this, [this, m]() {
        // Search, save, print and Enter go ahead only if the date fields were accepted; otherwise
        // the click has no effect on the model.
        if (datumsfelderGenommen(*this, context_.ui()))
            m->PSHSUCH();
    });
    connect(ui_->PSHSAVE, &QPushButton::clicked, this, [this, m]() {
        if (datumsfelderGenommen(*this, context_.ui()))
            m->PSHSAVE();
    });
    connect(ui_->PSHCLEAR, &QPushButton::clicked, this, [m]() { m->PSHCLEAR(); });
    connect(ui_->PSHRECHNE, &QPushButton::clicked, this, [m]() { m->PSHRECHNE(); });
    connect(ui_->PSHJAHR, &QPushButton::clicked, this, [m]() { m->PSHJAHR(); });
    connect(ui_->PSHDRUCK, &QPushButton::clicked, this, [this, m]() {
        if (datumsfelderGenommen(*this, context_.ui()))
            m->PSHDRUCK();
    });
    connect(ui_->PSHNOTIZ, &QPushButton::clicked, this, [m]() { m->PSHNOTIZ(); });
    connect(ui_->PSHERFMODUS, &QPushButton::clicked, this, [m]() { m->PSHERFMODUS(); });
    connect(ui_->PSHSET, &QPushButton::clicked, this, [m]() { m->PSHSET(); });
    connect(ui_->CHK1, &QCheckBox::clicked, this, [m](bool on) { m->immerRechnenGeklickt(on); });
    connect(ui_->CHK2, &QCheckBox::clicked, this, [m](bool on) { m->saisonGeklickt(on); });
    // Only the year of the date counts; day and month are dropped.
    connect(ui_->DTP2, &QDateEdit::dateChanged, this,
            [m](const QDate& d) { m->jahrGewaehlt(d.year()); });
    // Qt counts tabs from 0, the model counts pages from 1.
    connect(ui_->TC1, &QTabWidget::currentChanged, this, [m](int i) { m->TABSELECT(i + 1); });
    for (QLineEdit* e : {ui_->SLE1, ui_->SLE2})
        connect(e, &QLineEdit::textEdited, this,
                [m, e](const QString& t) { m->EDITCHANGE(e->objectName(), t); });
    prueferSetFeld(
        ui_->SLE3, [m](const QString& key) { m->EDITCHANGE(QStringLiteral("SLE3"), key); },
        [m]() { m->PSHSET(true); });
    // An editable combo box needs two connections: textEdited reports typing, while a pick from
    // the list arrives only through activated. Both send the resulting text under the box's name.
    for (QComboBox* c : {ui_->CBEX1, ui_->CBEX2, ui_->CBEX3}) {
        connect(c->lineEdit(), &QLineEdit::textEdited, this,
                [m, c](const QString& t) { m->EDITCHANGE(c->objectName(), t); });
        connect(c, &QComboBox::activated, this,
                [m, c](int) { m->EDITCHANGE(c->objectName(), c->currentText()); });
    }
}

QTabWidget* ERFGP1_WND::TAB() const
{
    return ui_->TC1;
}

void ERFGP1_WND::ICONIZECHILD()
{
    showMinimized();
}

void ERFGP1_WND::RESIZECHILD()
{
    showNormal();
}

// Esc and Enter are kept from QDialog, which would reject the dialog or press its default button.
// Enter counts as handled even when a date field is refused.
void ERFGP1_WND::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        m_->taste_Esc();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (datumsfelderGenommen(*this, context_.ui()))
            m_->taste_Enter();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void ERFGP1_WND::closeEvent(QCloseEvent* e)
{
    // The close box runs "Ende" with its rules; a close decided by "Ende" itself passes.
    if (!schliessen_) {
        // Marks that PSHCANCEL runs inside a close event, so that the model's call-back only sets
        // schliessen_ and doesn't start another close.
        imClose_ = true;
        m_->PSHCANCEL();
        imClose_ = false;
    }
    // PSHCANCEL ran without asking for the close, so the window stays open.
    if (!schliessen_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Returns the window already shown, or nullptr if SETUP failed. The window deletes itself when
// closed, so a pointer kept by the caller is invalid after that.
ERFGP1_WND* GP1ERFASSEN(RunContext& context, shell::Merkwerte& merkwerte,
                        shell::STANDARDSHELLWINDOW& shell, groups::Services& groupServices,
                        candidates::Services& candidateServices)
{
    auto* w = new ERFGP1_WND(context, merkwerte, groupServices, candidateServices, &shell);
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (!w->SETUP()) {
        // Deleted by hand, because WA_DeleteOnClose works only through a close and this window was
        // never shown.
        delete w;
        return nullptr;
    }
    w->show();
    return w;
}

} // namespace edk::gp1
