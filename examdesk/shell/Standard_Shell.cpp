#include "examdesk/shell/Standard_Shell.h"

#include "common/foundation/Fensterplatz.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/Systempruefung.h"
#include "common/foundation/print/Druckereinrichtung.h"
#include "common/tables/DataPathChecks.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/shell/ChildMenu.h"
#include "examdesk/shell/Datenuebernahme.h"
#include "examdesk/shell/Empty_Menu.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Gradientfill.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace edk::shell
{

namespace
{
const QString kClosingCaption = QStringLiteral("Programm-Ende");

QString programFileName(const QString& base)
{
#ifdef Q_OS_WIN
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

} // namespace

QString backgroundTitleText(edk::RunContext& context)
{
    // The association of the fifth line is an installation value ("Verband", the user's
    // settings before the machine's); without one the line names no organisation.
    QString association = edk::GETREG_EINZELWERT(context, nullptr, QStringLiteral("HKCU"),
                                                 QString(), QStringLiteral("Verband"), false);
    if (association.isEmpty())
        association = edk::GETREG_EINZELWERT(context, nullptr, QStringLiteral("HKLM"), QString(),
                                             QStringLiteral("Verband"), false);
    if (association.isEmpty())
        association = QString::fromLatin1(kDefaultAssociation);
    return QStringLiteral("\r\nGesellenprüfung Teil 1+2\r\nBewertungsprogramm\r\nfür\r\n"
                          "Elektroniker (") +
           association + QStringLiteral(")\r\nVO2021");
}

STANDARDSHELLWINDOW::STANDARDSHELLWINDOW(edk::RunContext& context, ShellOpener* opener,
                                         QWidget* owner)
    : QMainWindow(owner), context_(context)
{
    if (opener) {
        opener_ = opener;
    } else {
        ownOpener_ = std::make_unique<DesktopOpener>();
        opener_ = ownOpener_.get();
    }
    setObjectName(QStringLiteral("STANDARDSHELLWINDOW"));
    edk::setHelpTopic(this, edk::kHelpContentsTopic);
    help_ = std::make_unique<edk::HelpKey>(
        context_, QDir(programFolder()).filePath(edk::kHelpFolderName) + QLatin1Char('/'));
    setMinimumSize(820, 500);

    client_ = new ShellClientArea(this);
    setCentralWidget(client_);
    connect(client_, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* sub) { kindMenueZeigen(sub ? sub->widget() : nullptr); });
    SHELLWITHGRADIENT(backgroundTitleText(context_));

    clock_ = new QLabel(this);
    clock_->setObjectName(QStringLiteral("clock"));
    statusBar()->addPermanentWidget(clock_);
    clockTimer_ = new QTimer(this);
    connect(clockTimer_, &QTimer::timeout, this, &STANDARDSHELLWINDOW::updateClock);
    clockTimer_->start(1000);
    updateClock();

    menu_ = new EMPTYSHELLMENU(this);
    connect(menu_, &EMPTYSHELLMENU::triggered, this, &STANDARDSHELLWINDOW::runCommand);

    setWindowIcon(icons::programIcon());
    setWindowTitle(QString::fromUtf8(kProgramTitle) + QStringLiteral(" Version ") +
                   QString::fromUtf8(kVersionDate));
    tableOpenFolder_ = dataPath();
    wireCommands({});
    // The program's windows open on the client area, below the menu.
    new edk::WindowPlacer(*this);
    setServices(std::make_unique<ShellServices>(*this));
}

QString STANDARDSHELLWINDOW::programFolder() const
{
    return withSlash(context_.PROGRAMMPFAD);
}
QString STANDARDSHELLWINDOW::dataPath() const
{
    return tables::dataPath(context_);
}
QString STANDARDSHELLWINDOW::installPath() const
{
    return tables::installPath(context_);
}
QString STANDARDSHELLWINDOW::tempPath() const
{
    return withSlash(context_.tempFolder());
}
QString STANDARDSHELLWINDOW::readSetting(const QString& name) const
{
    return edk::GETREG_EINZELWERT(context_, nullptr, QStringLiteral("HKCU"), QString(), name,
                                  false);
}
void STANDARDSHELLWINDOW::writeSettings(const std::vector<std::pair<QString, QString>>& values)
{
    edk::RegWerte list;
    list.reserve(values.size());
    for (const auto& [name, value] : values)
        list.push_back({name, value});
    edk::SAVEREGISTRY(context_, nullptr, QStringLiteral("HKCU"), QString(), list, false);
}

STANDARDSHELLWINDOW::~STANDARDSHELLWINDOW()
{
    // Windows still registered end with this window's own widgets, after its members are gone:
    // what they would call here when they end must not reach it any more.
    for (const QPointer<QWidget>& child : childWindows_)
        if (child)
            QObject::disconnect(child, nullptr, this, nullptr);
    setServices(nullptr);
}

void STANDARDSHELLWINDOW::setServices(std::unique_ptr<edk::MainWindowServices> services)
{
    // Only the window's own services are taken off; another main window's stay. The run keeps
    // the flags the window ended with.
    if (services_ && &context_.mainWindow() == services_.get()) {
        context_.setMainWindow(nullptr);
        edk::MainWindowServices& run = context_.mainWindow();
        if (endWithoutQuestions_)
            run.endWithoutQuestions();
        else
            run.askClosingQuestions();
        if (dataSaved_)
            run.noteDataSaved();
        else
            run.forgetDataSaved();
    }
    services_ = std::move(services);
    if (services_)
        context_.setMainWindow(services_.get());
}

ShellServices::ShellServices(STANDARDSHELLWINDOW& shell)
    : edk::MainWindowServices(shell.context()), shell_(&shell)
{
    // The memory figures handed in to the services this window stands in for stay in force.
    setMemory(shell.context().mainWindow().handedInMemory());
}

bool ShellServices::callExplorer(QWidget* owner, const QString& file)
{
    return shell_ && shell_->CALLEXPLORER(owner, file) > 32;
}

void ShellServices::enableMainMenu(bool enable)
{
    if (shell_)
        HAUPTMENUE(*shell_, enable);
}

void ShellServices::sendToChildren(const QString& method)
{
    if (shell_)
        shell_->SENDTOCHILDREN(method);
}

bool ShellServices::addMdiChild(QWidget* child, int showState)
{
    return shell_ && shell_->addMdiChild(child, showState);
}

QWidget* ShellServices::window() const
{
    return shell_.data();
}

void ShellServices::registerChild(QWidget* child)
{
    if (shell_)
        shell_->REGISTERCHILD(child);
}

void ShellServices::unregisterChild(QWidget* child)
{
    if (shell_)
        shell_->UNREGISTERCHILD(child);
}

QList<QWidget*> ShellServices::childWindows() const
{
    return shell_ ? shell_->childWindows() : QList<QWidget*>{};
}

void ShellServices::setTitle(const QString& title)
{
    if (shell_)
        shell_->setWindowTitle(title);
}

void ShellServices::endProgram()
{
    if (!shell_)
        return;
    shell_->endWithoutQuestions();
    shell_->close();
}

bool ShellServices::startProgram(const QString& program, const QStringList& arguments,
                                 const QString& folder)
{
    return shell_ && shell_->opener().startDetached(program, arguments, folder);
}

bool ShellServices::hasCommand(int number) const
{
    return shell_ && shell_->hasHandler(number);
}

void ShellServices::runCommand(int number, QWidget* owner)
{
    if (shell_)
        shell_->runCommandFor(number, owner);
}

void ShellServices::printResultList(int record, const QString& period, bool part2)
{
    if (shell_)
        shell_->DRUCKEN(record, period, part2);
}

bool ShellServices::endsWithoutQuestions() const
{
    return shell_ ? shell_->endsWithoutQuestions() : MainWindowServices::endsWithoutQuestions();
}

void ShellServices::endWithoutQuestions()
{
    if (shell_)
        shell_->endWithoutQuestions();
    else
        MainWindowServices::endWithoutQuestions();
}

void ShellServices::askClosingQuestions()
{
    if (shell_)
        shell_->askClosingQuestions();
    else
        MainWindowServices::askClosingQuestions();
}

bool ShellServices::dataSaved() const
{
    return shell_ ? shell_->dataSaved() : MainWindowServices::dataSaved();
}

void ShellServices::noteDataSaved()
{
    // A save also records the candidate table's stamp as this workstation's own, so that a
    // session ending without its closing warns of nothing at the next start.
    if (shell_) {
        shell_->noteDataSaved();
        tables::recordUserDate(context_, tables::dataPath(context_));
    } else
        MainWindowServices::noteDataSaved();
}

void ShellServices::forgetDataSaved()
{
    if (shell_)
        shell_->forgetDataSaved();
    else
        MainWindowServices::forgetDataSaved();
}

void STANDARDSHELLWINDOW::updateClock()
{
    clock_->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

// ---- commands -------------------------------------------------------------------------------

void STANDARDSHELLWINDOW::runCommand(int number)
{
    const auto it = handlers_.find(number);
    if (it != handlers_.end() && it->second)
        it->second();
}

void STANDARDSHELLWINDOW::setHandler(int number, Handler handler)
{
    const bool present = static_cast<bool>(handler);
    handlers_[number] = std::move(handler);
    menu_->setAvailable(number, present);
}

bool STANDARDSHELLWINDOW::hasHandler(int number) const
{
    const auto it = handlers_.find(number);
    return it != handlers_.end() && it->second;
}

void STANDARDSHELLWINDOW::enableItem(int command)
{
    menu_->enable(command);
}

void STANDARDSHELLWINDOW::disableItem(int command)
{
    menu_->disable(command);
}

// ---- window ---------------------------------------------------------------------------------

void STANDARDSHELLWINDOW::SHELLWITHGRADIENT(const QString& text)
{
    client_->setGradient(text);
}

void STANDARDSHELLWINDOW::SHELLWITHBITMAP(const QPixmap& bitmap)
{
    client_->setTiledBitmap(bitmap);
}

QPrinter* STANDARDSHELLWINDOW::PRINTER() const
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return printer_.get();
}

void STANDARDSHELLWINDOW::FILEPRINTERSETUP()
{
    edk::DRUCKEREINRICHTUNG(context_, *PRINTER(), this);
}

void STANDARDSHELLWINDOW::setAboutBoxFactory(std::function<QWidget*(QWidget*)> factory)
{
    aboutFactory_ = std::move(factory);
}

void STANDARDSHELLWINDOW::HELPABOUTDIALOG()
{
    if (!aboutFactory_)
        return;
    menu_->disable(32031);
    QWidget* box = aboutFactory_(this);
    if (!box) {
        menu_->enable(32031);
        return;
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QObject::destroyed, this, [this] { menu_->enable(32031); });
    box->show();
}

// ---- child windows --------------------------------------------------------------------------

STANDARDSHELLWINDOW& STANDARDSHELLWINDOW::REGISTERCHILD(QWidget* window)
{
    std::erase_if(childWindows_, [](const QPointer<QWidget>& p) { return p.isNull(); });
    if (window && std::none_of(childWindows_.begin(), childWindows_.end(),
                               [window](const QPointer<QWidget>& p) { return p == window; }))
        childWindows_.emplace_back(window);
    return *this;
}

STANDARDSHELLWINDOW& STANDARDSHELLWINDOW::UNREGISTERCHILD(QWidget* window)
{
    std::erase_if(childWindows_,
                  [window](const QPointer<QWidget>& p) { return p.isNull() || p == window; });
    return *this;
}

bool STANDARDSHELLWINDOW::GETCHILD(const QString& name) const
{
    const QString wanted = name.toUpper();
    return std::any_of(childWindows_.begin(), childWindows_.end(), [&](const QPointer<QWidget>& p) {
        return p && p->objectName().toUpper() == wanted;
    });
}

QList<QWidget*> STANDARDSHELLWINDOW::childWindows() const
{
    QList<QWidget*> list;
    for (const auto& p : childWindows_)
        if (p)
            list.append(p);
    return list;
}

void STANDARDSHELLWINDOW::SENDTOCHILDREN(const QString& method)
{
    // Work on a copy: a window may leave the list (or close) while it receives the method.
    const std::vector<QPointer<QWidget>> snapshot = childWindows_;
    const QByteArray name = (method + QStringLiteral("()")).toLatin1();
    const QByteArray signature = QMetaObject::normalizedSignature(name.constData());
    for (const QPointer<QWidget>& window : snapshot) {
        if (!window)
            continue;
        const QMetaObject* mo = window->metaObject();
        const int index = mo->indexOfMethod(signature.constData());
        if (index < 0)
            continue;
        const QMetaMethod m = mo->method(index);
        if (m.methodType() == QMetaMethod::Signal || m.methodType() == QMetaMethod::Constructor)
            continue;
        m.invoke(window.data(), Qt::DirectConnection);
    }
}

void STANDARDSHELLWINDOW::kindMenueZeigen(QWidget* child)
{
    for (const QPointer<QMenu>& m : kindMenues_)
        if (m)
            menuBar()->removeAction(m->menuAction());
    kindMenues_.clear();
    if (kindLeiste_) {
        removeToolBar(kindLeiste_);
        kindLeiste_->hide();
    }
    kindLeiste_ = nullptr;
    auto* k = dynamic_cast<ChildMenu*>(child);
    if (!k)
        return;
    for (QMenu* m : k->childMenus()) {
        menuBar()->addMenu(m);
        kindMenues_ << m;
    }
    if (QToolBar* leiste = k->childToolBar()) {
        addToolBar(leiste);
        leiste->show();
        kindLeiste_ = leiste;
    }
}

bool STANDARDSHELLWINDOW::addMdiChild(QWidget* child, int showState)
{
    if (!child)
        return false;
    QMdiSubWindow* sub = client_->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (showState == 3)
        sub->showMaximized();
    else if (showState == 2)
        sub->showMinimized();
    else
        sub->show();
    return true;
}

// ---- shell services -------------------------------------------------------------------------

int STANDARDSHELLWINDOW::CALLEXPLORER(QWidget* owner, const QString& file, const QString& folder,
                                      const QString& verb, const QStringList& parameters, int)
{
    return shell::CALLEXPLORER(context_, owner, *opener_, context_.settings().TextProg.trimmed(),
                               context_.settings().TabellenProg.trimmed(), file, folder, verb,
                               parameters);
}

STANDARDSHELLWINDOW& STANDARDSHELLWINDOW::CALLMAILCLIENT(QWidget*, const QString& address)
{
    if (!opener_->openUrl(QUrl(QStringLiteral("mailto:") + address)))
        QApplication::beep();
    return *this;
}

void STANDARDSHELLWINDOW::setPrintWindowFactory(
    std::function<void(QWidget*, int, const QString&, bool)> f)
{
    printWindowFactory_ = std::move(f);
}

STANDARDSHELLWINDOW& STANDARDSHELLWINDOW::DRUCKEN(int recordNumber, const QString& period,
                                                  bool part2)
{
    if (printWindowFactory_)
        printWindowFactory_(this, recordNumber, period, part2);
    return *this;
}

// ---- end of the program ---------------------------------------------------------------------

void STANDARDSHELLWINDOW::FILEEXIT()
{
    close();
}

void STANDARDSHELLWINDOW::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->ignore();
        return;
    }
    closing_ = true;
    // The capture windows beside this one end first, with their questions about unsaved input:
    // ending the program never drops what was typed there unasked.
    const bool mayClose = closeChildWindows() && QUERYCLOSE();
    closing_ = false;
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

bool STANDARDSHELLWINDOW::closeChildWindows()
{
    const std::vector<QPointer<QWidget>> children = childWindows_;
    for (const QPointer<QWidget>& child : children)
        if (child && child->isVisible() && !child->close())
            return false;
    // The windows of the client area too (a table browser with edits, a preview).
    for (QMdiSubWindow* sub : client_->subWindowList(QMdiArea::StackingOrder))
        if (!sub->close())
            return false;
    return true;
}

bool STANDARDSHELLWINDOW::QUERYCLOSE()
{
    // The stamp of the candidates' table lets the next start notice changes made elsewhere.
    const edk::RegWerte userDate = tables::userDateValues(dataPath());
    const QDateTime now = edk::jetzt(); // the program's clock, as every other time stamp
    const QString lastSession = now.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    writeSettings({{QStringLiteral("LastSession"), lastSession},
                   {QStringLiteral("OriginX"), QString::number(x())},
                   {QStringLiteral("OriginY"), QString::number(y())},
                   {QStringLiteral("Breite"), QString::number(width())},
                   {QStringLiteral("Hoehe"), QString::number(height())},
                   {userDate[0].name, userDate[0].text},
                   {userDate[1].name, userDate[1].text}});

    if (endWithoutQuestions_)
        return true;

    if (dataSaved_) {
        if (context_.ui().askYesNo(
                this, kClosingCaption,
                QStringLiteral("Haben Sie bereits eine zusätzliche Daten-Sicherung\r\n"
                               "der von Ihnen geänderten Datenbanken erstellt ?\r\n\r\n"
                               "Möchten Sie diese Datensicherung jetzt ausführen ?"),
                ui::Reply::Yes))
            runCommand(28767);
        const QString install = installPath();
        // The copy names both paths and is not the default: the installation's data path may be
        // another data path with data of its own, which the copy never replaces.
        if (!install.isEmpty() && !samePath(dataPath(), install) &&
            context_.ui().askYesNo(
                this, kClosingCaption,
                QStringLiteral("Der Nutzer-Datenpfad\r\n") + QDir::toNativeSeparators(dataPath()) +
                    QStringLiteral("\r\nist nicht der Standard-Daten-Installationspfad\r\n") +
                    QDir::toNativeSeparators(install) +
                    QStringLiteral(
                        "\r\nZur Sicherheit sollten die aktuellen Prüflings- und Prüfer-Daten "
                        "auch in den Standard-Daten-Installationspfad auf Ihrem Rechner "
                        "übernommen werden. Enthält er Daten, die hier fehlen, wird nichts "
                        "übernommen.\r\n\r\n"
                        "Möchten Sie diese Datenübernahme (ohne Tabellen) jetzt ausführen ?"),
                ui::Reply::No)) {
            if (fileNoCase(install, QStringLiteral("Pruefung.DBF")).isEmpty()) {
                context_.ui().information(
                    this, QStringLiteral("Transfer"),
                    QStringLiteral("Kann den Standard-Daten-Installationspfad für die "
                                   "Daten-Kopie nicht erkennen!"));
            } else if (const Datenuebernahme u = copyTablesBack(context_, dataPath(), install);
                       !u.eigeneDaten.isEmpty()) {
                context_.ui().information(
                    this, QStringLiteral("Transfer"),
                    QStringLiteral("Der Standard-Daten-Installationspfad\r\n") +
                        QDir::toNativeSeparators(install) +
                        QStringLiteral("\r\nist ein anderer Datenpfad mit eigenen Daten:\r\n") +
                        u.eigeneDaten + QStringLiteral(".\r\nEs wurde nichts übernommen."));
            } else if (!u.fehler.isEmpty()) {
                context_.ui().error(
                    this, QStringLiteral("Transfer"),
                    QStringLiteral("Die Tabellen konnten nicht in den "
                                   "Standard-Daten-Installationspfad übernommen werden, es wurde "
                                   "nichts geändert:\r\n") +
                        u.fehler.join(QStringLiteral("\r\n")));
            } else if (!u.abweichend.isEmpty() || !u.ungueltig.isEmpty()) {
                QString text;
                if (!u.abweichend.isEmpty())
                    text = QStringLiteral("Im Standard-Daten-Installationspfad\r\n") +
                           QDir::toNativeSeparators(install) +
                           QStringLiteral("\r\nwurden seit dem Pfadwechsel Datensätze gespeichert "
                                          "(z. B. an einem anderen Arbeitsplatz), die hier anders "
                                          "stehen. Sie bleiben unverändert, ihre Tabellen wurden "
                                          "nicht übernommen:\r\n") +
                           u.abweichend.join(QStringLiteral("\r\n"));
                if (!u.ungueltig.isEmpty())
                    text += (text.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) +
                            QStringLiteral("Diese Datensätze enthalten Werte, die so nicht "
                                           "gespeichert werden (bitte hier korrigieren); ihre "
                                           "Tabellen wurden nicht übernommen:\r\n") +
                            u.ungueltig.join(QStringLiteral("\r\n"));
                context_.ui().information(this, QStringLiteral("Transfer"),
                                          text +
                                              (u.uebernommen.isEmpty()
                                                   ? QString()
                                                   : QStringLiteral("\r\n\r\nÜbernommen: ") +
                                                         u.uebernommen.join(QStringLiteral(", "))));
            }
        }
    }

    const bool result = context_.ui().askYesNo(
        this, kClosingCaption, QStringLiteral("Möchten Sie die Anwendung wirklich beenden ?"),
        ui::Reply::Yes);

    // Left-overs of the update check; only plain file names inside the temp path are erased.
    const QString temp = tempPath();
    if (!temp.isEmpty()) {
        const QString versionFile =
            QFileInfo(readSetting(QStringLiteral("DateiVersion"))).fileName();
        if (!versionFile.isEmpty())
            QFile::remove(QDir(temp).filePath(versionFile));
        QFile::remove(QDir(temp).filePath(QStringLiteral("Response.txt")));
    }
    return result;
}

// ---- menu commands --------------------------------------------------------------------------

QString STANDARDSHELLWINDOW::printProgramPath() const
{
    return QDir(programFolder()).filePath(programFileName(QStringLiteral("certdesk")));
}

bool STANDARDSHELLWINDOW::printProgramPresent() const
{
    return QFileInfo(printProgramPath()).isFile();
}

void STANDARDSHELLWINDOW::DRUCKNIEDERZEUG()
{
    const QString caption = QStringLiteral("Druckausgabe");
    // The menu greys the command without the print program; a command that comes anyway names
    // the file it looked for.
    if (!printProgramPresent()) {
        context_.ui().information(
            this, caption,
            QStringLiteral("Das Druckausgabe-Programm wurde nicht gefunden:\r\n") +
                QDir::toNativeSeparators(printProgramPath()));
        return;
    }
    context_.ui().information(
        this, caption,
        QStringLiteral("Das Torvex-Erfassungs-Programm wird für die Druckausgabe jetzt "
                       "automatisch beendet.\r\nStarten Sie es nach dem Drucken erneut."));
    // The print program refuses to start beside a registered examdesk: hand the registration
    // over first, and take it back when the start failed.
    HAUPTFENSTERABMELDEN();
    if (!opener_->startDetached(printProgramPath(), {}, programFolder())) {
        HAUPTFENSTERANMELDEN(windowTitle());
        // examdesk stays: ending it now would leave the user with neither program.
        context_.ui().information(
            this, caption,
            QStringLiteral("Das Druckausgabe-Programm konnte nicht gestartet werden !"));
        return;
    }
    endWithoutQuestions();
    FILEEXIT();
}

void STANDARDSHELLWINDOW::STARTHILFE()
{
    CALLEXPLORER(this, QDir(programFolder()).filePath(QStringLiteral("StarthilfeTorvex.PDF")));
}

void STANDARDSHELLWINDOW::HILFEMENUE()
{
    help_->showContents(this);
}

void STANDARDSHELLWINDOW::HILFEINDEX()
{
    help_->showIndex(this);
}

void STANDARDSHELLWINDOW::INTERNETURL()
{
    CALLEXPLORER(this, readSetting(QStringLiteral("URLKarno")) + QStringLiteral("index.htm"));
}

void STANDARDSHELLWINDOW::setTableWindowFactory(
    std::function<void(QWidget*, const QString&, bool)> factory)
{
    tableWindowFactory_ = std::move(factory);
}

void STANDARDSHELLWINDOW::FILEOPEN()
{
    bool readOnly = false;
    const QString file = context_.ui().openFileNameReadOnly(
        this, QStringLiteral("DBase/Foxpro-Datei auswählen"), tableOpenFolder_,
        QStringLiteral("DBase/Foxpro-Dateien (*.DBF *.dbf)"), &readOnly);
    if (file.isEmpty())
        return;
    DOOPENFILE(file, readOnly);
    tableOpenFolder_ = withSlash(QFileInfo(file).absolutePath());
}

void STANDARDSHELLWINDOW::DOOPENFILE(const QString& fileName, bool readOnly)
{
    if (fileName.size() >= 4 && fileName.right(4).toUpper() == QLatin1String(".DBF")) {
        if (tableWindowFactory_)
            tableWindowFactory_(this, fileName, readOnly);
        return;
    }
    context_.ui().information(this, QStringLiteral("Datei Öffnungs-Fehler"),
                              fileName + QStringLiteral(" ist keine DBF-Datei"));
}

// ---- window position ------------------------------------------------------------------------

std::optional<QPoint> correctedWindowPos(const QRect& frame, const QRect& screen)
{
    int left = frame.left();
    int top = frame.top();
    const int w = frame.width();
    const int h = frame.height();
    const int right = frame.left() + w;
    const int bottom = frame.top() + h;
    const int screenRight = screen.left() + screen.width();
    const int screenBottom = screen.top() + screen.height();
    bool moved = false;
    if (left < screen.left()) {
        left = screen.left();
        moved = true;
    }
    if (top < screen.top()) {
        top = screen.top();
        moved = true;
    }
    if (right > screenRight) {
        left = screenRight - w;
        moved = true;
    }
    if (bottom > screenBottom + h / 2) {
        top = screenBottom - h / 2;
        moved = true;
    }
    if (!moved)
        return std::nullopt;
    return QPoint(left, top);
}

void FENSTERPOSNEW(QWidget* window, bool windowLimitOff, bool force)
{
    if (!window || (windowLimitOff && !force))
        return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (const auto pos = correctedWindowPos(window->frameGeometry(), screen->virtualGeometry())) {
        window->move(*pos);
        window->update();
    }
}

void STANDARDSHELLWINDOW::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (isVisible())
        FENSTERPOSNEW(this, context_.settings().WndMove);
}

} // namespace edk::shell
