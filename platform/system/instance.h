// The list of the main windows of the programs running for this user, standing in for an
// enumeration of the desktop's top-level windows, and the claim that lets only one program of
// a family start.
//
// Each running program registers the caption of its main window as a small file in a private
// per-user folder (under XDG_RUNTIME_DIR, else /tmp/edk-windows-<uid>, mode 0700). The program
// holds an open-file-description write lock on its file while it runs; a file whose lock is gone
// (the program ended or crashed) is stale and is removed by the next reader. Listing, claiming
// and caption changes run under an exclusive lock of the folder, so two programs that start at
// the same moment see each other: the first claim registers, the second finds it.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace sys
{

struct TopWindow {
    qint64 handle = 0; // never 0 for a registered window
    QString caption;
};

// The registration folder; "" when it cannot be made private.
QString windowRegistryFolder();

// The registered main windows of running programs, oldest first.
std::vector<TopWindow> topLevelWindows();

// True when `caption` is not empty and contains one of `texts` exactly (case counts).
bool captionMatches(const QString& caption, const QStringList& texts);

class MainWindowRegistration
{
  public:
    ~MainWindowRegistration(); // unregisters
    MainWindowRegistration(const MainWindowRegistration&) = delete;
    MainWindowRegistration& operator=(const MainWindowRegistration&) = delete;

    qint64 handle() const { return handle_; }
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    // Registers `caption` unconditionally; null when the folder cannot be used.
    static std::unique_ptr<MainWindowRegistration> add(const QString& caption);

    struct Claim {
        std::vector<TopWindow> windows;                     // the list as the claim saw it
        std::unique_ptr<MainWindowRegistration> registered; // set when no window matched
        bool registryUsable = true;
    };
    // In one step under the folder lock: lists the windows and, when none but those of
    // `ignoreHandles` matches `searchTexts`, registers `caption`.
    static Claim claim(const QStringList& searchTexts, const QString& caption,
                       const std::vector<qint64>& ignoreHandles = {});

  private:
    MainWindowRegistration() = default;
    int fd_ = -1;
    qint64 handle_ = 0;
    QString path_;
    QString caption_;
};

} // namespace sys
