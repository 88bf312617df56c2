// What the plain classes behind the group configuration window work with: the run they belong
// to, the window that owns their message boxes, the message layer, the table engine and the data
// path. The window builds one from the run's values and hands it in; a test builds one from its
// own.
//
// Results for the window are field texts by field number (SLE<n>), which the window shows.
//
// Also the two trade-area lookups the window and its classes share (name and task-table folder
// of a trade-area code "1".."n" in the run's lists; empty for a code outside the installation's
// list).
#pragma once

#include "common/foundation/RunContext.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "platform/ui/ui.h"

#include <QString>
#include <map>

class QWidget;

namespace tables
{
class Engine;
}

namespace edk::groups
{

struct ConfigContext {
    edk::RunContext& run;
    QWidget* owner = nullptr;
    ui::Ui& ui;
    tables::Engine& engine;
    QString dataPath; // with a trailing '/'

    void tell(const QString& caption, const QString& text, QWidget* boxOwner) const
    {
        ui.box(boxOwner, ui::Kind::Information, caption, text, ui::Buttons::Ok, ui::Reply::Ok);
    }
    void tell(const QString& caption, const QString& text) const { tell(caption, text, owner); }
    void fail(const QString& caption, const QString& text) const
    {
        ui.box(owner, ui::Kind::Error, caption, text, ui::Buttons::Ok, ui::Reply::Ok);
    }
    // A Yes/No question; `defaultReply` is what Return answers (No where "Ja" overwrites).
    bool ask(const QString& caption, const QString& text, ui::Reply defaultReply,
             QWidget* boxOwner) const
    {
        return ui.box(boxOwner, ui::Kind::Question, caption, text, ui::Buttons::YesNo,
                      defaultReply) == ui::Reply::Yes;
    }
    bool ask(const QString& caption, const QString& text, ui::Reply defaultReply) const
    {
        return ask(caption, text, defaultReply, owner);
    }
};

// Field number -> text, for the window's fields SLE<n>.
using FieldTexts = std::map<int, QString>;

inline QString berufName(const edk::RunContext& run, const QString& code)
{
    const QStringList& liste = run.runTables().BERUFSLISTE;
    const int i = static_cast<int>(toDouble(code));
    return i >= 1 && i <= liste.size() ? liste.at(i - 1) : QString();
}

inline QString berufOrdner(const edk::RunContext& run, const QString& code)
{
    const QStringList& ordner = run.runTables().BERUFSORDNER;
    const int i = static_cast<int>(toDouble(code));
    return i >= 1 && i <= ordner.size() ? ordner.at(i - 1) : QString();
}

} // namespace edk::groups
