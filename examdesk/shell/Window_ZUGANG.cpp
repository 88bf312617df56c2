#include "examdesk/shell/Window_ZUGANG.h"

#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "examdesk/shell/Icons.h"
#include "examdesk/shell/Login_Benutzer.h"
#include "platform/ui/ui.h"
#include "ui_ZUGANG_WND.h"

#include <QKeyEvent>
#include <algorithm>

namespace edk::shell
{

namespace
{
const QString kAlleRechte = QStringLiteral("&alle Rechte");
const QString kKeineRechte = QStringLiteral("&keine Rechte");
const QString kLeitr = QStringLiteral("LEITR");
// The stored rights of a list entry's user, shown while the entry is selected.
constexpr int kRechteRolle = Qt::UserRole + 1;

QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}
} // namespace

ZUGANG_WND::ZUGANG_WND(edk::RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(std::make_unique<Ui::ZUGANG_WND>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("ZUGANG_WND"));
    setProperty("helpContext", QStringLiteral("Zugang"));
    setModal(true);
    setFixedSize(size());
    setWindowTitle(QStringLiteral("Zugangs-Verwaltung"));
    ui_->PSHCANCEL->setIcon(icons::RAUS());
    ui_->PSHSAVE->setIcon(icons::SAFE());
    ui_->PSHDEL->setIcon(icons::DELETE());
    ui_->PSHNEU->setIcon(icons::NEU());
    ui_->SLE1->setMaxLength(zugang::kNameWidth);
    ui_->SLE2->setMaxLength(zugang::kPasswordMaxLength);
    ui_->SLE3->setMaxLength(zugang::kPasswordMaxLength);
    for (QPushButton* b : {ui_->PSHCANCEL, ui_->PSHSAVE, ui_->PSHDEL, ui_->PSHNEU, ui_->PSHRECHTE})
        b->setAutoDefault(false);

    connect(ui_->LST1, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* neu, QListWidgetItem*) {
                if (filling_)
                    return;
                // Another entry drops what was typed: asked first, and kept on "Nein". While
                // the question is open the list marks the entry it asks about.
                markieren(neu);
                if (!verwerfenGefragt(QStringLiteral("einen anderen Benutzer wählen"))) {
                    zeigeGeladenen();
                    // The click goes on to select the entry after this: the list is put back
                    // once it is done. The input keeps the focus, so that the list, taking it
                    // back when the question closes, does not pick its first entry and ask
                    // again.
                    QMetaObject::invokeMethod(this, &ZUGANG_WND::zeigeGeladenen,
                                              Qt::QueuedConnection);
                    ui_->SLE1->setFocus();
                    return;
                }
                if (neu)
                    LISTBOXSELECT();
            });
    // A press on the entry that is current already changes no entry, but it selects a user the
    // fields do not show (the one marked before "&Neu"): asked like another entry.
    connect(ui_->LST1, &QListWidget::itemPressed, this, [this](QListWidgetItem* item) {
        if (filling_ || item != ui_->LST1->currentItem() ||
            (!LNEU_ && item->data(Qt::UserRole).toUInt() == loaded_))
            return;
        markieren(item);
        if (!verwerfenGefragt(QStringLiteral("einen anderen Benutzer wählen"))) {
            zeigeGeladenen();
            QMetaObject::invokeMethod(this, &ZUGANG_WND::zeigeGeladenen, Qt::QueuedConnection);
            ui_->SLE1->setFocus();
            return;
        }
        LISTBOXSELECT();
    });
    ui_->LST1->installEventFilter(this);
    connect(ui_->LST1, &QListWidget::itemDoubleClicked, this, [this] {
        if (verwerfenGefragt(QStringLiteral("den Benutzer neu laden")))
            LISTBOXCLICK();
    });
    connect(ui_->SLE1, &QLineEdit::textChanged, this, [this] { EDITCHANGE(1); });
    connect(ui_->SLE2, &QLineEdit::textChanged, this, [this] { EDITCHANGE(2); });
    connect(ui_->SLE3, &QLineEdit::textChanged, this, [this] { EDITCHANGE(3); });
    for (int n = 1; n <= 4; ++n)
        connect(box(n), &QCheckBox::clicked, this, [this, n] { BUTTONCLICK(n); });
    connect(ui_->PSHNEU, &QPushButton::clicked, this, [this] {
        if (verwerfenGefragt(QStringLiteral("einen neuen Benutzer anlegen")))
            PSHNEU();
    });
    connect(ui_->PSHRECHTE, &QPushButton::clicked, this, &ZUGANG_WND::PSHRECHTE);
    connect(ui_->PSHSAVE, &QPushButton::clicked, this, &ZUGANG_WND::PSHSAVE);
    connect(ui_->PSHDEL, &QPushButton::clicked, this, &ZUGANG_WND::PSHDEL);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &ZUGANG_WND::PSHCANCEL);
}

ZUGANG_WND::~ZUGANG_WND() = default;

QCheckBox* ZUGANG_WND::box(int n) const
{
    switch (n) {
    case 1:
        return ui_->CHK1;
    case 2:
        return ui_->CHK2;
    case 3:
        return ui_->CHK3;
    case 4:
        return ui_->CHK4;
    }
    return nullptr;
}

void ZUGANG_WND::setBoxes(bool enabled, bool uncheck)
{
    for (int n = 1; n <= 4; ++n) {
        box(n)->setEnabled(enabled);
        if (uncheck)
            box(n)->setChecked(false);
    }
}

bool ZUGANG_WND::SETUP()
{
    if (!zugang::tableExists(context_)) {
        context_.ui().tone(600, 200);
        tables::DAT_CREATE(context_, this, tables::dataPath(context_) + QStringLiteral("ZUGANG"),
                           false, true);
        context_.ui().wait(500);
    } else {
        zugang::ensureCurrent(context_, this);
    }

    bool read = false;
    std::vector<zugang::User> users = zugang::readUsers(context_, &read);
    if (!read) {
        // Held by another workstation: an unread table is never shown as one without users.
        if (zugang::tableExists(context_))
            zugang::tellTableInUse(context_, this);
        return false;
    }
    // Read in record order: the first one is record 1, the administrator, unless it is gone.
    const bool adminOhnePasswort =
        !users.empty() && users.front().record == 1 && !users.front().hasPassword;
    std::stable_sort(users.begin(), users.end(),
                     [](const zugang::User& a, const zugang::User& b) { return a.name < b.name; });
    filling_ = true;
    ui_->LST1->clear();
    for (const zugang::User& u : users) {
        auto* item = new QListWidgetItem(u.name, ui_->LST1);
        item->setData(Qt::UserRole, u.record);
        item->setData(kRechteRolle, u.rights.trimmed());
    }
    ui_->LST1->setCurrentRow(-1);
    filling_ = false;

    LNEU_ = false;
    loaded_ = 0;
    loadedHasPassword_ = false;
    CNAME1_.clear();
    CRECHTE1_.clear();
    // The list marks nobody: "Satz" names no record (after a deletion it would name one gone).
    ui_->TXT4->clear();
    ui_->SLE1->clear();
    ui_->SLE2->clear();
    ui_->SLE3->clear();
    ui_->SLE1->setEnabled(false);
    ui_->SLE2->setEnabled(false);
    ui_->SLE3->setEnabled(false);
    ui_->LST1->setEnabled(true);
    ui_->PSHNEU->setEnabled(true);
    ui_->PSHSAVE->setEnabled(false);
    ui_->PSHDEL->setEnabled(false);
    setBoxes(false, true);
    ui_->PSHRECHTE->setEnabled(false);
    ui_->PSHCANCEL->setFocus();

    if (users.empty()) {
        PSHNEU(true);
    } else if (adminOhnePasswort && selectRecord(1, false)) {
        // The first administrator has no password yet: open on it so that it gets one.
        loadRecord(1, true);
    }
    merken();
    return true;
}

QString ZUGANG_WND::rechteAngezeigt() const
{
    QString r;
    for (int n = 1; n <= 4; ++n)
        r += box(n)->isChecked() ? QLatin1Char('J') : QLatin1Char('N');
    return r;
}

void ZUGANG_WND::merken()
{
    gemerkterName_ = ui_->SLE1->text();
    gemerkteRechte_ = rechteAngezeigt();
    eingabe_.clear();
}

bool ZUGANG_WND::eingabeOffen() const
{
    // Only a user loaded for editing or a new one takes input.
    if (!LNEU_ && loaded_ == 0)
        return false;
    return ui_->SLE1->text() != gemerkterName_ || !ui_->SLE2->text().isEmpty() ||
           !ui_->SLE3->text().isEmpty() || rechteAngezeigt() != gemerkteRechte_;
}

bool ZUGANG_WND::verwerfenGefragt(const QString& danach)
{
    eingabe_.set(eingabeOffen());
    return eingabe_.dropAsked(context_, this, danach);
}

void ZUGANG_WND::zeigeGeladenen()
{
    QListWidgetItem* geladen = nullptr;
    if (!LNEU_ && loaded_ > 0)
        for (int i = 0; i < ui_->LST1->count() && !geladen; ++i)
            if (ui_->LST1->item(i)->data(Qt::UserRole).toUInt() == loaded_)
                geladen = ui_->LST1->item(i);
    filling_ = true;
    if (geladen) {
        ui_->LST1->setCurrentItem(geladen, QItemSelectionModel::ClearAndSelect);
    } else {
        ui_->LST1->clearSelection();
        ui_->LST1->setCurrentItem(nullptr);
    }
    filling_ = false;
}

bool ZUGANG_WND::eventFilter(QObject* watched, QEvent* event)
{
    // The list, taking the focus without a current entry (by Tab, back from a box, or passed on
    // by a button that a save or "&Neu" disables), makes its first entry current: a user nobody
    // chose, whose selection would drop a new user's input. The list takes the focus and stays
    // without a current entry; a click or an arrow key chooses.
    if (watched == ui_->LST1 && event->type() == QEvent::FocusIn && !ui_->LST1->currentItem()) {
        filling_ = true;
        static_cast<QObject*>(ui_->LST1)->event(event);
        filling_ = false;
        zeigeGeladenen();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ZUGANG_WND::markieren(QListWidgetItem* item)
{
    if (!item)
        return;
    filling_ = true;
    ui_->LST1->selectionModel()->select(ui_->LST1->indexFromItem(item),
                                        QItemSelectionModel::ClearAndSelect);
    filling_ = false;
}

bool ZUGANG_WND::selectRecord(uint32_t record, bool load)
{
    for (int i = 0; i < ui_->LST1->count(); ++i) {
        if (ui_->LST1->item(i)->data(Qt::UserRole).toUInt() != record)
            continue;
        if (ui_->LST1->currentRow() != i)
            ui_->LST1->setCurrentRow(i);
        else
            LISTBOXSELECT();
        if (load)
            LISTBOXCLICK();
        return true;
    }
    return false;
}

void ZUGANG_WND::LISTBOXSELECT()
{
    QListWidgetItem* item = ui_->LST1->currentItem();
    if (!item)
        return;
    // A selection drops the loaded user and a new one given up: nothing that acts on a record
    // may act on one that was only selected. The fields show the user selected, locked until a
    // double click loads it; "&Neu" starts another.
    LNEU_ = false;
    loaded_ = 0;
    loadedHasPassword_ = false;
    CNAME1_.clear();
    CRECHTE1_.clear();
    ui_->TXT4->setText(QString::number(item->data(Qt::UserRole).toUInt()));
    ui_->SLE1->setText(item->text());
    ui_->SLE2->clear();
    ui_->SLE3->clear();
    for (QLineEdit* e : {ui_->SLE1, ui_->SLE2, ui_->SLE3})
        e->setEnabled(false);
    const QString rechte = item->data(kRechteRolle).toString();
    for (int n = 1; n <= 4; ++n) {
        box(n)->setEnabled(false);
        box(n)->setChecked(rechte.size() >= n && rechte.at(n - 1) == QLatin1Char('J'));
    }
    ui_->PSHRECHTE->setEnabled(false);
    ui_->PSHNEU->setEnabled(true);
    ui_->PSHDEL->setEnabled(false);
    ui_->PSHSAVE->setEnabled(false);
    merken();
}

void ZUGANG_WND::LISTBOXCLICK()
{
    QListWidgetItem* item = ui_->LST1->currentItem();
    if (!item)
        return;
    loadRecord(item->data(Qt::UserRole).toUInt(), false);
}

void ZUGANG_WND::loadRecord(uint32_t record, bool bypassProtection)
{
    QListWidgetItem* item = ui_->LST1->currentItem();
    if (!bypassProtection && item && item->text() == kLeitr && context_.BENUTZERNAME != kLeitr) {
        // The reserved administrator loads only for itself; the user is told why nothing loads.
        ui_->SLE1->setEnabled(false);
        context_.ui().information(
            this, QStringLiteral("Zugangs-Verwaltung"),
            QStringLiteral("Der Benutzer „LEITR“ kann nur bearbeitet werden, wenn er selbst "
                           "angemeldet ist."));
        return;
    }
    const zugang::User u = zugang::readUser(context_, record);
    if (u.record == 0) {
        context_.ui().information(
            this, QStringLiteral("Zugangs-Verwaltung"),
            QStringLiteral("Der Benutzer wurde inzwischen an einem anderen Arbeitsplatz "
                           "geändert oder gelöscht.\r\nDie Liste wird neu geladen."));
        SETUP();
        return;
    }
    LNEU_ = false;
    loaded_ = record;
    loadedHasPassword_ = u.hasPassword;
    CNAME1_ = u.name;
    CRECHTE1_ = u.rights.trimmed();
    ui_->PSHNEU->setEnabled(true);
    ui_->SLE1->setEnabled(true);
    ui_->SLE2->setEnabled(true);
    ui_->TXT4->setText(QString::number(record));
    ui_->SLE1->setText(CNAME1_);
    // Stored passwords are never shown; the fields take a new one.
    ui_->SLE2->clear();
    ui_->SLE3->clear();
    for (int n = 1; n <= 4; ++n)
        box(n)->setChecked(CRECHTE1_.size() >= n && CRECHTE1_.at(n - 1) == QLatin1Char('J'));
    const bool others = record > 1;
    for (int n = 1; n <= 4; ++n)
        box(n)->setEnabled(others);
    ui_->PSHRECHTE->setEnabled(others);
    ui_->PSHDEL->setEnabled(others);
    ui_->PSHSAVE->setEnabled(false);
    if (u.hasPassword)
        ui_->SLE1->setFocus();
    else
        ui_->SLE2->setFocus();
    merken();
}

void ZUGANG_WND::EDITCHANGE(int edit)
{
    if (edit == 1) {
        if (ui_->SLE1->text().isEmpty()) {
            ui_->SLE2->setEnabled(false);
            ui_->SLE3->setEnabled(false);
        } else {
            ui_->SLE2->setEnabled(true);
        }
    } else if (edit == 2) {
        ui_->SLE3->setEnabled(!ui_->SLE2->text().isEmpty() && !ui_->SLE1->text().isEmpty());
    }
    updateSave();
}

void ZUGANG_WND::updateSave()
{
    const bool target = LNEU_ || loaded_ > 0;
    const QString p2 = rtrim(ui_->SLE2->text());
    const QString p3 = rtrim(ui_->SLE3->text());
    // Equal password fields set a new password; both empty keep the stored one, which only a
    // loaded user with a password has.
    const bool passwordOk = p2 == p3 && (!p2.isEmpty() || (!LNEU_ && loadedHasPassword_));
    ui_->PSHSAVE->setEnabled(target && passwordOk && !ui_->SLE1->text().trimmed().isEmpty());
}

void ZUGANG_WND::BUTTONCLICK(int n)
{
    if (n == 1) {
        for (int k = 2; k <= 4; ++k) {
            box(k)->setEnabled(true);
            box(k)->setChecked(false);
        }
    } else if (n >= 2 && n <= 4) {
        box(1)->setChecked(false);
    }
    updateSave();
}

void ZUGANG_WND::PSHRECHTE()
{
    if (ui_->PSHRECHTE->text() == kAlleRechte) {
        box(1)->setChecked(false);
        for (int k = 2; k <= 4; ++k)
            box(k)->setChecked(true);
        ui_->PSHRECHTE->setText(kKeineRechte);
    } else {
        setBoxes(true, true);
        box(1)->setChecked(true);
        ui_->PSHRECHTE->setText(kAlleRechte);
    }
    updateSave();
}

void ZUGANG_WND::PSHNEU(bool firstUser)
{
    ui_->TXT4->clear();
    LNEU_ = true;
    loaded_ = 0;
    // The new user is in no entry of the list: none is marked while it is typed.
    zeigeGeladenen();
    loadedHasPassword_ = false;
    CNAME1_.clear();
    CRECHTE1_.clear();
    ui_->SLE1->clear();
    ui_->SLE2->clear();
    ui_->SLE3->clear();
    ui_->SLE1->setEnabled(true);
    ui_->SLE2->setEnabled(false);
    ui_->SLE3->setEnabled(false);
    setBoxes(true, true);
    ui_->PSHRECHTE->setEnabled(true);
    ui_->PSHNEU->setEnabled(false);
    ui_->PSHDEL->setEnabled(false);
    ui_->PSHSAVE->setEnabled(false);
    if (firstUser) {
        ui_->SLE1->setText(kLeitr);
        box(1)->setChecked(true);
        ui_->SLE2->setFocus();
    } else {
        box(2)->setChecked(true);
        ui_->SLE1->setFocus();
    }
    updateSave();
    merken();
}

void ZUGANG_WND::PSHSAVE()
{
    if (!LNEU_ && loaded_ == 0)
        return;
    if (rtrim(ui_->SLE2->text()) != rtrim(ui_->SLE3->text())) {
        context_.ui().information(this, QStringLiteral("Zugangs-Verwaltung"),
                                  QStringLiteral("Passwort und Pw Check stimmen nicht überein !"));
        return;
    }
    bool boxes[4];
    for (int n = 1; n <= 4; ++n)
        boxes[n - 1] = box(n)->isChecked();
    const uint32_t target = LNEU_ ? 0 : loaded_;
    if (!rechteBestaetigt(target, boxes))
        return;
    if (zugang::saveUser(context_, this, target, CNAME1_, ui_->SLE1->text(), ui_->SLE2->text(),
                         boxes)) {
        SETUP();
        return;
    }
    // The loaded record no longer holds the user: start again from the table.
    if (target != 0 && zugang::readUser(context_, target).name != CNAME1_)
        SETUP();
}

bool ZUGANG_WND::rechteBestaetigt(uint32_t target, const bool boxes[4])
{
    // Record 1 is the administrator whatever is ticked; so is the first user of an empty table.
    const bool ersterSatz = target == 1 || (target == 0 && ui_->LST1->count() == 0);
    if (ersterSatz || std::any_of(boxes, boxes + 4, [](bool b) { return b; }))
        return true;
    // No right ticked: the save gives the user capture and lists. Asked, so that a right
    // forgotten can still be ticked before the password is bound to the rights; "Nein" keeps
    // everything typed.
    return context_.ui().askYesNo(
        this, QStringLiteral("Zugangs-Verwaltung"),
        QStringLiteral("Für den Benutzer „") + ui_->SLE1->text().trimmed().toUpper() +
            QStringLiteral("“ ist kein Recht angekreuzt.\r\nEr erhält nur das Recht „2. nur "
                           "Punkte erfassen“.\r\n\r\nSoll er so gespeichert werden ?"),
        ui::Reply::No);
}

void ZUGANG_WND::PSHDEL()
{
    if (LNEU_ || loaded_ == 0)
        return;
    if (loaded_ == 1) {
        zugang::deleteUser(context_, this, loaded_, CNAME1_); // refuses the first administrator
        return;
    }
    if (!context_.ui().askYesNo(this, QStringLiteral("Benutzer löschen"),
                                QStringLiteral("Soll der Benutzer „") + CNAME1_.trimmed() +
                                    QStringLiteral("“ wirklich gelöscht werden ?"),
                                ui::Reply::No))
        return;
    zugang::deleteUser(context_, this, loaded_, CNAME1_);
    ui_->PSHSAVE->setEnabled(false);
    ui_->PSHDEL->setEnabled(false);
    SETUP();
}

void ZUGANG_WND::PSHCANCEL()
{
    if (!verwerfenGefragt())
        return;
    done(2);
}

void ZUGANG_WND::reject()
{
    PSHCANCEL();
}

void ZUGANG_WND::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* knopf = qobject_cast<QPushButton*>(focusWidget())) {
            knopf->click();
            return;
        }
        if (focusWidget() == ui_->SLE3 && ui_->PSHSAVE->isEnabled()) {
            PSHSAVE();
            return;
        }
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace edk::shell
