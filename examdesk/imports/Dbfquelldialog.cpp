/*
 * Wires the list, the check box and the three buttons of a dialog for picking rows of a DBF
 * source, and turns mouse releases in the list into a selection. The widgets come from outside
 * through einrichten, which must run before scrollen or auswahl, as both work on the stored list.
 * A release passes through eventFilter, which hands the marked rows to klick and then has the
 * display renewed by anzeigen.
 */
#include "examdesk/imports/Dbfquelldialog.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "examdesk/imports/Listenansicht.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace edk::imports
{

DbfQuelldialog::DbfQuelldialog(RunContext& context, QWidget* owner, groups::Services& gruppen)
    : QDialog(owner), context_(context), gruppen_(gruppen)
{
}

void DbfQuelldialog::einrichten(QTreeWidget* liste, QCheckBox* ansEnde, QPushButton* datei,
                                QPushButton* ok, QPushButton* abbruch)
{
    liste_ = liste;
    ansEnde_ = ansEnde;
    datei->setIcon(shell::icons::DATEI());
    ok->setIcon(shell::icons::OK());
    abbruch->setIcon(shell::icons::RAUS());
    liste->header()->setSectionsMovable(false);
    liste->header()->setSectionsClickable(true);
    // Mouse events of a tree widget arrive at its viewport; a filter on the list itself would miss
    // the releases.
    liste->viewport()->installEventFilter(this);
    connect(datei, &QPushButton::clicked, this, [this] { PSHDATEI(); });
    connect(ok, &QPushButton::clicked, this, [this] { PSHOK(); });
    connect(abbruch, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
    connect(ansEnde, &QCheckBox::clicked, this, [this] { scrollen(); });
}

QString DbfQuelldialog::dateiWaehlen(const QString& titel)
{
    return context_.ui().openFileName(this, titel, context_.settings().SichPath,
                                      QStringLiteral("*.DBF *.dbf"));
}

void DbfQuelldialog::scrollen()
{
    const int n = liste_->topLevelItemCount();
    if (n == 0)
        return;
    // Checked shows the last row, unchecked the first; the return above keeps n - 1 from becoming
    // -1 for an empty list.
    liste_->scrollToItem(liste_->topLevelItem(ansEnde_->isChecked() ? n - 1 : 0),
                         QAbstractItemView::EnsureVisible);
}

std::vector<bool> DbfQuelldialog::auswahl() const
{
    return gewaehlteZeilen(liste_, zeilenzahl());
}

bool DbfQuelldialog::eventFilter(QObject* obj, QEvent* e)
{
    if (liste_ && obj == liste_->viewport() && e->type() == QEvent::MouseButtonRelease &&
        zeilenzahl() > 0) {
        // The list settles its selection after this filter; read it once it has.
        QTimer::singleShot(0, this, [this] {
            // The question appears only when klick answers false; the display is renewed in either
            // case.
            if (!klick(auswahl()))
                context_.ui().information(this, QStringLiteral("Hinweis"),
                                          QStringLiteral("Warum klicken Sie in ein leeres Feld ?"));
            anzeigen();
        });
    }
    // The release is passed on and not swallowed, because the list still needs it to settle its
    // selection.
    return QDialog::eventFilter(obj, e);
}

} // namespace edk::imports
