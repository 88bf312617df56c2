/*
 * Ties the widgets of a dialog to a VorlagenModell. A user action runs one way: a signal or the
 * event filter changes the model, then zeigen() copies the model's state back into the widgets.
 * What may be edited, saved or closed is therefore decided in the model. SETUP() has to run before
 * the window is shown, because the constructor fills in the trade names but does not call
 * zeigen().
 */
#include "certdesk/Window_VORLAGEN.h"

#include "common/foundation/Icons.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "platform/ui/ui.h"
#include "ui_Vorl_wnd.h"

#include <QEvent>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QMouseEvent>

namespace edk::certdesk
{

VORL_WND::VORL_WND(edk::RunContext& context, QWidget* owner, const QString& datenpfad,
                   const QStringList& berufe)
    : QDialog(owner), context_(context), ui_(new Ui::Vorl_wnd), m_(context)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("Vorl_wnd"));
    edk::setHelpTopic(this, QStringLiteral("Vorlagen"));
    m_.owner = this;
    m_.datenpfad = datenpfad;
    m_.berufe = berufe;
    m_.oeffnen = [this](const QString& file) { context_.mainWindow().callExplorer(this, file); };
    ui_->PSHNEU->setIcon(icons::NEU());
    ui_->PSHDEL->setIcon(icons::DELETE());
    ui_->PSHSAVE->setIcon(icons::SAFE());
    ui_->PSHCANCEL->setIcon(icons::RAUS());
    auto* list = ui_->LISTVIEW1;
    list->setHeaderLabels({QStringLiteral("Beschreibung"), QStringLiteral("Datei"),
                           QStringLiteral("Fachb"), QStringLiteral("Art"), QStringLiteral("Pos"),
                           QString()});
    const int ch = fontMetrics().averageCharWidth();
    for (auto [col, width] : {std::pair{0, 30}, {1, 20}, {2, 4}, {3, 4}, {4, 4}})
        list->setColumnWidth(col, width * ch);
    list->setColumnHidden(5, true); // ID: the record number
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Mouse presses on rows are delivered to the viewport, not to the tree widget, so a filter on
    // the list itself would miss them.
    list->viewport()->installEventFilter(this);
    ui_->CB1->addItems(berufe);
    for (QLineEdit* e : {ui_->SLE1, ui_->SLE2, ui_->SLE3})
        e->installEventFilter(this);
    ui_->SLE3->setValidator(new QIntValidator(0, 99, ui_->SLE3));

    // textEdited comes only from typing, never from setText(), so the text zeigen() writes is not
    // taken for an edit by the user.
    auto edit = [this](QString VorlagenModell::*field, QLineEdit* e) {
        connect(e, &QLineEdit::textEdited, this, [this, field, e] {
            m_.*field = e->text();
            m_.feldGeaendert();
            zeigen();
        });
    };
    edit(&VorlagenModell::beschreibung, ui_->SLE1);
    edit(&VorlagenModell::datei, ui_->SLE2);
    edit(&VorlagenModell::position, ui_->SLE3);
    // clicked is not emitted by setChecked(), so zeigen() can set the marks without a round trip.
    // The button has already switched when the handler reads isChecked().
    auto knopf = [this](QAbstractButton* b, VorlagenModell::Knopf k) {
        connect(b, &QAbstractButton::clicked, this, [this, b, k] {
            m_.BUTTONCLICK(k, b->isChecked());
            zeigen();
        });
    };
    knopf(ui_->RDB1, VorlagenModell::Teil1);
    knopf(ui_->RDB2, VorlagenModell::Teil2);
    knopf(ui_->RDB3, VorlagenModell::Niederschrift);
    knopf(ui_->RDB4, VorlagenModell::Zeugnis);
    knopf(ui_->CHK1, VorlagenModell::NichtBestanden);
    knopf(ui_->CHK2, VorlagenModell::AlleAnzeigen);
    knopf(ui_->CHK3, VorlagenModell::Textuebernahme);
    connect(ui_->CB1, &QComboBox::activated, this, [this](int i) {
        m_.LISTBOXSELECT(i);
        zeigen();
    });
    auto aktion = [this](QAbstractButton* b, void (VorlagenModell::*f)()) {
        connect(b, &QAbstractButton::clicked, this, [this, f] {
            (m_.*f)();
            zeigen();
        });
    };
    aktion(ui_->PSHNEU, &VorlagenModell::PSHNEU);
    aktion(ui_->PSHSAVE, &VorlagenModell::PSHSAVE);
    aktion(ui_->PSHDEL, &VorlagenModell::PSHDEL);
    aktion(ui_->PSHOK, &VorlagenModell::PSHOK);
    connect(ui_->PSHWAHL, &QPushButton::clicked, this, [this] { PSHWAHL(); });
    connect(ui_->PSHCANCEL, &QToolButton::clicked, this, &VORL_WND::reject);
}

// Defined here because the header only declares Ui::Vorl_wnd, and unique_ptr needs the complete
// type to delete it.
VORL_WND::~VORL_WND() = default;

bool VORL_WND::SETUP(const QString& beruf, bool docx)
{
    docx_ = docx;
    const bool ok = m_.SETUP(beruf);
    zeigen();
    return ok;
}

void VORL_WND::PSHWAHL()
{
    const QString dotx = QStringLiteral("*.DOTX (*.dotx *.DOTX)");
    const QString dot = QStringLiteral("*.DOT (*.dot *.DOT)");
    const QString all = QStringLiteral("Alle DOT Dateien (*.dot? *.DOT? *.dot *.DOT)");
    // The file dialog starts with the first filter; docx_ only changes the order, and all three
    // stay on offer.
    const QString filter = docx_ ? dotx + QStringLiteral(";;") + dot + QStringLiteral(";;") + all
                                 : dot + QStringLiteral(";;") + dotx + QStringLiteral(";;") + all;
    m_.PSHWAHL(context_.ui().openFileName(this, QStringLiteral("Vorlagen-Pfad auswählen"),
                                          m_.datenpfad + QStringLiteral("Formular"), filter));
    zeigen();
}

// The model is asked first. When it declines, the window stays open and zeigen() shows whatever
// the model changed while deciding.
void VORL_WND::reject()
{
    if (m_.PSHCANCEL())
        QDialog::reject();
    else
        zeigen();
}

bool VORL_WND::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->LISTVIEW1->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        QTreeWidgetItem* item = ui_->LISTVIEW1->itemAt(me->position().toPoint());
        // A press beside the rows gives no item and row -1. The row is worked out before the model
        // is told, since the zeigen() that follows may delete the item.
        const int row = item ? ui_->LISTVIEW1->indexOfTopLevelItem(item) : -1;
        ui_->LISTVIEW1->setCurrentItem(item);
        m_.LISTVIEWMOUSEBUTTONDOWN(row);
        zeigen();
        return true;
    }
    if (watched == ui_->SLE1 && event->type() == QEvent::FocusOut) {
        m_.beschreibungVerlassen();
        zeigen();
    }
    if (event->type() == QEvent::KeyPress && m_.bearbeitbar &&
        (watched == ui_->SLE1 || watched == ui_->SLE2 || watched == ui_->SLE3)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild(); // Enter acts as Tab while the fields are editable
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void VORL_WND::zeigen()
{
    const VorlagenModell& m = m_;
    auto* list = ui_->LISTVIEW1;
    // The list follows ALIST_; rebuilt only when its rows changed.
    QStringList want;
    // Each row becomes one text, record number first. The loop over the widget must join its
    // columns in the same order, which is why it begins with column 5; otherwise the two would
    // differ and each refresh would rebuild the tree.
    for (const VorlagenZeile& z : m.ALIST_)
        want << QString::number(z.recno) + z.begriff + z.datei + z.fachb + z.art + z.pos;
    QStringList have;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = list->topLevelItem(i);
        have << it->text(5) + it->text(0) + it->text(1) + it->text(2) + it->text(3) + it->text(4);
    }
    // clear() also loses the current row and the scroll position, which a refresh after a mere
    // keystroke must not cost.
    if (want != have) {
        list->clear();
        for (const VorlagenZeile& z : m.ALIST_)
            list->addTopLevelItem(new QTreeWidgetItem(
                {z.begriff, z.datei, z.fachb, z.art, z.pos, QString::number(z.recno)}));
    }
    list->setEnabled(m.listeAktiv);
    // A picked row whose edits were kept stays the marked one.
    if (m.LEDIT_)
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(5).toUInt() == m.NRECNO_)
                list->setCurrentItem(list->topLevelItem(i));
    const QSignalBlocker b1(ui_->SLE1), b2(ui_->SLE2), b3(ui_->SLE3);
    // setText() puts the cursor at the end. As zeigen() runs after each keystroke, writing an
    // unchanged text would throw the cursor out of the middle of a word.
    if (ui_->SLE1->text() != m.beschreibung)
        ui_->SLE1->setText(m.beschreibung);
    if (ui_->SLE2->text() != m.datei)
        ui_->SLE2->setText(m.datei);
    if (ui_->SLE3->text() != m.position)
        ui_->SLE3->setText(m.position);
    for (QLineEdit* e : {ui_->SLE1, ui_->SLE2, ui_->SLE3}) {
        e->setReadOnly(!m.bearbeitbar);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, m.bearbeitbar ? QColor(Qt::white) : QColor(198, 198, 198));
        e->setPalette(p);
    }
    ui_->TXT11->setText(m.kennung);
    ui_->PSHOK->setEnabled(m.okAktiv);
    ui_->PSHWAHL->setEnabled(m.wahlAktiv);
    ui_->PSHNEU->setEnabled(m.neuAktiv);
    ui_->PSHDEL->setEnabled(m.delAktiv);
    ui_->PSHSAVE->setEnabled(m.saveAktiv);
    ui_->CHK3->setEnabled(m.textuebernahmeAktiv);
    ui_->CHK3->setChecked(m.textuebernahme);
    ui_->CHK1->setEnabled(m.nichtBestandenAktiv);
    ui_->CHK1->setChecked(m.nichtBestanden);
    ui_->CHK2->setChecked(m.alleAnzeigen);
    // One flag drives each pair. Qt does not let the checked button of an exclusive group be
    // unchecked, so it is the setChecked(true) on the partner that switches it off.
    ui_->RDB1->setChecked(!m.teil2);
    ui_->RDB2->setChecked(m.teil2);
    ui_->RDB3->setChecked(!m.zeugnis);
    ui_->RDB4->setChecked(m.zeugnis);
    const QSignalBlocker b4(ui_->CB1);
    ui_->CB1->setCurrentIndex(m.berufIndex);
    // A focus wish is served once and then cleared; left standing, it would pull the cursor back
    // at the next refresh.
    if (m_.fokus != VorlagenModell::Fokus::Keiner) {
        (m_.fokus == VorlagenModell::Fokus::Beschreibung ? ui_->SLE1 : ui_->SLE2)->setFocus();
        m_.fokus = VorlagenModell::Fokus::Keiner;
    }
}

// The window lives on the stack: it is gone when the call returns, before `owner` could delete it
// as a child.
void PSHFORM(edk::RunContext& context, QWidget* owner, const QString& datenpfad,
             const QStringList& berufe, const QString& beruf, bool docx)
{
    VORL_WND w(context, owner, datenpfad, berufe);
    if (w.SETUP(beruf, docx))
        context.ui().exec(w);
}

} // namespace edk::certdesk
